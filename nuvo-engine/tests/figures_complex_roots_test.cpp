#include "figures/complex_roots.h"

#include <gtest/gtest.h>

#include <cmath>

#include "figures/resolve.h"
#include "figures/sweep_samples.h"
#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::number_of;

// Both keys must be present for the figure to take a value as complex; a real root is written with
// im = 0.
Json complex_json(double re, double im) { return Json::object({{"re", Json::real(re)}, {"im", Json::real(im)}}); }

// The roots of z^2 - x z + 1 as the outputs path and variance: a conjugate
// pair on the unit circle for |x| < 2, two real roots beyond.
class FigureComplexRoots : public figures_fixture::FigureModel {
 protected:
  // The base set-up runs first, then its answer function is replaced. With x = 1, d = -0.75 and
  // the roots are 0.5 + 0.866i and 0.5 - 0.866i; with x = 3, d = 1.25 and they are 2.618 and
  // 0.382. At most one of im and spread is nonzero, so the two outputs keep their roles on both
  // sides of |x| = 2.
  void SetUp() override {
    FigureModel::SetUp();
    figures_fixture::answer = [this](const NativeInputs& inputs) -> NativeResult {
      const double x = number_of(inputs, "x", 0);
      solved_at_.push_back(x);
      const double d = x * x / 4 - 1;
      const double re = x / 2;
      const double im = d < 0 ? std::sqrt(-d) : 0;
      const double spread = d < 0 ? 0 : std::sqrt(d);
      return Solved{{{"forecast", Json::real(x)},
                     {"path", complex_json(re + spread, im)},
                     {"variance", complex_json(re - spread, -im)}},
                    0.0};
    };
  }

  // Asks for runs_left + 1 because plan_front spends one run on the entered inputs. That solve
  // also lands in solved_at_, so the record is cleared here and later holds only the solves of the
  // figure itself.
  PlanFront front_of(double x, std::uint64_t runs_left = 399) {
    std::optional<PlanFront> front =
        plan_front(model_, {"drift_forecast", {json_input("x", std::to_string(x))}, {}, runs_left + 1, {}}, {});
    EXPECT_TRUE(front.has_value());
    solved_at_.clear();
    return std::move(*front);
  }

  // A context of the given outputs alone.
  static PlanContext outputs_only(std::vector<OutputEntry> outputs) {
    PlanContext context;
    context.outputs = std::move(outputs);
    return context;
  }

  EvalBudget unused_budget() { return start_eval_budget(model_, "drift_forecast", {}, {}, {}); }

  // The x of each solve in the order asked, so a test can check the order of a sweep as well as
  // its length.
  std::vector<double> solved_at_;
};

TEST_F(FigureComplexRoots, MarkersOfAConjugatePair) {
  PlanFront front = front_of(1);
  const std::optional<FigureSpec> spec = complex_roots_figure(front.budget, front.context, nullptr);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->title, "The roots in the complex plane");
  EXPECT_EQ(spec->caption, "Your inputs give path = 0.5 + 0.866i, variance = 0.5 - 0.866i.");
  // With a null plan the dots come from the outputs already in the context, so nothing is solved
  // again.
  EXPECT_TRUE(solved_at_.empty());
  EXPECT_EQ(spec->body.find("<path"), std::string::npos);
  // The first label 8 pixels above its dot, the second 8 below its own.
  EXPECT_NE(spec->body.find("<circle class=\"nuvop-m\" cx=\"329.1\" cy=\"60.1\" r=\"6\"/>"
                            "<text class=\"nuvop-mt\" x=\"338.1\" y=\"52.1\">path = 0.5 + 0.866i</text>"
                            "<circle class=\"nuvop-m\" cx=\"329.1\" cy=\"261.9\" r=\"6\"/>"
                            "<text class=\"nuvop-mt\" x=\"338.1\" y=\"269.9\">variance = 0.5 - 0.866i</text>"),
            std::string::npos)
      << spec->body;
  EXPECT_NE(spec->body.find(">Real part<"), std::string::npos);
  EXPECT_NE(spec->body.find(">Imaginary part<"), std::string::npos);
  // Markers lie after the clip group.
  EXPECT_LT(spec->body.find("</g>"), spec->body.find("nuvop-m\""));
}

// A complex output needs an object with both re and im; a plain number or a word gives no figure.
// An imaginary part of 0 is left out of the caption, so 2 + 0i reads as 2. The last case spans
// 2e308, which overflows a double to infinity, so no scale can place the dots.
TEST_F(FigureComplexRoots, OutputsAndTheirTexts) {
  struct Case {
    const char* what;
    std::vector<OutputEntry> outputs;
    std::optional<std::string> caption;  // none: no figure
  };
  const std::vector<Case> cases = {
      {"a real value", {{"root", "", "", complex_json(2, 0)}}, "Your inputs give root = 2."},
      {"parts that are not numbers",
       {{"root", "", "", *parse_json(R"({"re": null, "im": 1})")}},
       "Your inputs give ."},
      {"an object with re alone", {{"root", "", "", *parse_json(R"({"re": 1})")}}, std::nullopt},
      {"a plain number", {{"root", "", "", Json::real(2)}}, std::nullopt},
      {"the word complex", {{"roots", "", "", Json::string("complex")}}, std::nullopt},
      {"roots too far apart to place on doubles",
       {{"a", "", "", complex_json(1e308, 0)}, {"b", "", "", complex_json(-1e308, 0)}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    EvalBudget budget = unused_budget();
    const std::optional<FigureSpec> spec = complex_roots_figure(budget, outputs_only(c.outputs), nullptr);
    // Must stop the test on a mismatch, because the caption is dereferenced below on the strength
    // of spec having a value.
    ASSERT_EQ(spec.has_value(), c.caption.has_value()) << c.what;
    if (spec) {
      EXPECT_EQ(spec->caption, *c.caption) << c.what;
    }
  }
}

TEST_F(FigureComplexRoots, UnitCircleWhenAnOutputSpeaksOfARadius) {
  for (const OutputEntry& radius : {OutputEntry{"modulus", "", "the largest root radius", Json::real(1)},
                                    OutputEntry{"radius", "", "", Json::real(1)}}) {
    EvalBudget budget = unused_budget();
    const PlanContext context = outputs_only({{"path", "", "", complex_json(0.5, std::sqrt(0.75))},
                                              {"variance", "", "", complex_json(0.5, -std::sqrt(0.75))},
                                              radius});
    const std::optional<FigureSpec> spec = complex_roots_figure(budget, context, nullptr);
    ASSERT_TRUE(spec.has_value());
    // The window holds the whole circle: 1.16 high above and below the origin.
    EXPECT_NE(spec->body.find("<circle class=\"nuvop-c4\" stroke-dasharray=\"5 4\" cx=\"300.0\" cy=\"161.0\""
                              " r=\"100.9\"/>"),
              std::string::npos)
        << spec->body;
    EXPECT_EQ(spec->caption,
              "Your inputs give path = 0.5 + 0.866i, variance = 0.5 - 0.866i. Dashed: the unit circle.");
  }
}

// The range 0.25 to 1.75 stays below |x| = 2, so both traces are curves of a conjugate pair. With
// 399 runs left the budget does not cut the sweep, and each sample costs one solve.
TEST_F(FigureComplexRoots, TracesAsTheInputVaries) {
  PlanFront front = front_of(1);
  const SweepPlan plan = front.plans[0];
  const std::optional<FigureSpec> spec = complex_roots_figure(front.budget, front.context, &plan);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->title, "The roots in the complex plane as x varies");
  EXPECT_EQ(spec->caption,
            "Your inputs give path = 0.5 + 0.866i, variance = 0.5 - 0.866i. The lines trace each root as x runs"
            " from 0.25 to 1.75 (the other inputs as entered).");
  EXPECT_EQ(solved_at_.size(), sweep_samples(plan, 31).size());
  EXPECT_NE(spec->body.find("<path class=\"nuvop-c\" d=\"M"), std::string::npos);
  EXPECT_NE(spec->body.find("<path class=\"nuvop-c2\" d=\"M"), std::string::npos);
  // The first path comes before the group closes, so the traces are clipped to the plot while the
  // markers are not.
  EXPECT_LT(spec->body.find("<path"), spec->body.find("</g>"));
}

// The figure asks for at most 31 samples and for fewer when runs are short: 30 with 100 runs left,
// all 5 with 5. sweep_samples may return one more than asked, for the user's own value, hence the
// min with the runs.
TEST_F(FigureComplexRoots, SamplesFollowTheRunsLeft) {
  struct Case {
    std::uint64_t runs;
    std::size_t asked;
  };
  for (const Case c : {Case{100, 30}, Case{200, 31}, Case{5, 5}, Case{2, 2}}) {
    PlanFront front = front_of(1, c.runs);
    const SweepPlan plan = front.plans[0];
    // Confirms that front_of left exactly the runs of the case; otherwise the counts below would
    // test another budget.
    ASSERT_EQ(run_allowance(front.budget), c.runs);
    complex_roots_figure(front.budget, front.context, &plan);
    EXPECT_EQ(solved_at_.size(), std::min<std::size_t>(c.runs, sweep_samples(plan, c.asked).size())) << c.runs;
  }
}

// Three runs cannot cover seven samples, so the first, middle and last are taken: 0.5, 1.25 and
// 2.5. The two ends are solved before the middle, which keeps the full range even if the budget
// ends early. These values are exact in binary, so comparing doubles for equality works.
TEST_F(FigureComplexRoots, ASweepCutShortStillSpansTheRange) {
  PlanFront front = front_of(1, 3);
  SweepPlan plan = front.plans[0];
  plan.explicit_samples = std::vector<double>{0.5, 0.75, 1, 1.25, 1.5, 1.75, 2.5};
  const std::optional<FigureSpec> spec = complex_roots_figure(front.budget, front.context, &plan);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(solved_at_, (std::vector<double>{0.5, 2.5, 1.25}));
}

}  // namespace
}  // namespace nuvo
