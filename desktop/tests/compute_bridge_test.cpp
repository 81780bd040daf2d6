/*
 * Follows a form through the bridge: into the engine's request, through the solve, and out as card
 * data plus the solved request that the figure planner takes over. The request test compares built
 * requests with ones read from JSON text and solves nothing. The other tests start from a
 * capability's form, change some inputs and run the real computation, checking values, wording,
 * failures and peak memory.
 */
#include "compute/bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compute/request.h"
#include "data.h"
#include "heap_budget.h"
#include "json.h"
#include "lib.h"

namespace qorven {
namespace {

// Relies on the time series model being first in the registry; the capability keys solved in these
// tests are looked up under this entry.
const ModelEntry& time_series_entry() { return model_registry()[0]; }

// A missing form is reported and replaced by an empty one, which has no rows to look up.
CapabilityForm ar1_form() {
  std::optional<CapabilityForm> form = build_capability_form("ar1_forecast");
  if (!form) ADD_FAILURE() << "no form for ar1_forecast";
  return form.value_or(CapabilityForm{});
}

// The name must be in the form, since a miss would dereference the end iterator. The reference
// points into form.rows and is valid until that vector reallocates or is replaced.
FormRow& row_named(CapabilityForm& form, std::string_view name) {
  return *std::ranges::find(form.rows, name, &FormRow::name);
}

// ---------------------------------------------------------------- request

FormRow typed_row(std::string name, std::string unit_hint, std::string text, std::string unit) {
  FormRow row;
  row.name = std::move(name);
  row.unit_hint = std::move(unit_hint);
  row.text = std::move(text);
  row.unit = std::move(unit);
  return row;
}

// One row per rule for units and blanks. Row d is trimmed and joined with its unit to "5 km", and
// e has a blank unit and is sent as "6". Row n has the hint "1" and list has no hint, so their
// units are dropped, while 007 keeps its zeros. The row blank holds a space, a tab and a no-break
// space, which together count as empty, so it is not sent.
CapabilityForm length_form() {
  CapabilityForm form;
  form.key = "walk";
  form.rows = {typed_row("d", "m", " 5 ", " km "), typed_row("e", "m", "6", "  "), typed_row("n", "1", "007", "kg"),
               typed_row("blank", "", " \t\u00a0", ""), typed_row("list", "", "1, 2, 3", "s")};
  return form;
}

TEST(ComputeRequest, FormsToRequests) {
  CapabilityForm empty = ar1_form();
  // Cleared rows are left out of the request, not filled again from the worked example.
  for (FormRow& row : empty.rows) row.text.clear();
  CapabilityForm formula = length_form();
  formula.target = "d";  // the asked quantity is not sent, even with a value

  struct Case {
    const char* what;
    CapabilityForm form;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"worked example", ar1_form(),
       R"({"key":"ar1_forecast","inputs":{"x":"58","phi":"0.7","mu":"50","h":"3"},"target":null})"},
      {"all rows empty", empty, R"({"key":"ar1_forecast","inputs":{},"target":null})"},
      {"units and blanks", length_form(),
       R"({"key":"walk","inputs":{"d":"5 km","e":"6","n":"007","list":"1, 2, 3"},"target":null})"},
      {"target", formula, R"({"key":"walk","inputs":{"e":"6","n":"007","list":"1, 2, 3"},"target":"d"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The engine's request of the form is the one its reader makes of the text.
    const std::expected<nuvo::Json, nuvo::JsonError> object = nuvo::parse_json(c.text);
    ASSERT_TRUE(object.has_value());
    const std::expected<nuvo::Request, std::string> read = nuvo::read_request(*object);
    ASSERT_TRUE(read.has_value());
    const nuvo::Request built = engine_request(c.form);
    EXPECT_EQ(built.key, read->key);
    EXPECT_EQ(built.target, read->target);
    // Inputs are compared by position, so the request must keep the order of the form's rows.
    ASSERT_EQ(built.inputs.size(), read->inputs.size());
    for (std::size_t i = 0; i < built.inputs.size(); ++i) {
      EXPECT_EQ(built.inputs[i].name, read->inputs[i].name);
      EXPECT_EQ(built.inputs[i].value, read->inputs[i].value);
    }
  }
}

// ------------------------------------------------------------ pasted series

// A pasted series is held once more while it is solved, in the engine's
// request, and the figure request takes that copy over; the explanation
// copies only the inputs its sentences name. The same values written with
// more digits show it: the peak grows by the longer text once.
TEST(ComputeBridge, APastedSeriesIsCopiedOnceIntoTheRequest) {
  const auto peak_with_zeros = [](std::size_t zeros) {
    CapabilityForm form = build_capability_form("simple_moving_average").value_or(CapabilityForm{});
    FormRow& x = row_named(form, "x");
    x.text.clear();
    // The added zeros lengthen the text without changing a value. Both runs therefore solve the
    // same numbers, and the solver's own memory largely cancels out when the peaks are subtracted.
    for (int t = 0; t < 200'000; ++t) x.text += std::to_string(1000 + t % 89) + ".125" + std::string(zeros, '0') + ", ";
    // Closes the list after the last comma, which makes 200,001 values.
    x.text += "7";
    // Opened after the text is built, so the long string's construction is not part of what is
    // measured. The budget is 1 GiB.
    const nuvo::HeapBudgetScope scope(std::uint64_t{1} << 30);
    const ComputeResult result = compute_answer(time_series_entry(), form);
    EXPECT_TRUE(result.solved.has_value());
    return std::pair{scope.peak_bytes(), static_cast<std::int64_t>(x.text.size())};
  };
  const auto [short_peak, short_text] = peak_with_zeros(0);
  const auto [long_peak, long_text] = peak_with_zeros(40);
  // The longer text has 200,000 times 40, or 8,000,000, more characters, so the peak may grow by
  // less than 10,000,000 bytes. One copy fits with a quarter to spare; a second copy held at the
  // same time would add about 16,000,000 and fail.
  EXPECT_LT(long_peak - short_peak, (long_text - short_text) * 5 / 4);
}

// ---------------------------------------------------------- whole bridge

TEST(ComputeBridge, WorkedExampleEndToEnd) {
  CapabilityForm form = ar1_form();
  // The worked example leaves sigma2 empty. With it filled, the variance and both limits are
  // computed besides the forecast.
  row_named(form, "sigma2").text = "4";
  const ComputeResult result = compute_answer(time_series_entry(), form);
  // The solved request and its solve go on to the figure planner.
  ASSERT_TRUE(result.solved.has_value());
  const nuvo::FigureRequest& request = result.solved->request;
  EXPECT_EQ(request.key, "ar1_forecast");
  EXPECT_FALSE(request.target.has_value());
  std::vector<std::pair<std::string, std::string>> sent;
  for (const nuvo::NamedInput& input : request.inputs) sent.emplace_back(input.name, input.value.as_text());
  // The inputs arrive in the order of the form's rows, with sigma2 last, and as the typed texts.
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                      {"x", "58"}, {"phi", "0.7"}, {"mu", "50"}, {"h", "3"}, {"sigma2", "4"}}));
  EXPECT_EQ(result.solved->solve.answer.outcome, "SOLVED");
  EXPECT_GT(result.solved->solve.steps, 0u);
  const ComputedAnswer& answer = result.answer;
  EXPECT_EQ(answer.outcome, "SOLVED");
  EXPECT_TRUE(answer.solved);
  EXPECT_EQ(answer.message, "");
  EXPECT_GE(answer.elapsed_ms, 0.0);
  EXPECT_EQ(answer.heading, "AR(1) forecast towards the mean: closed forms of the AR(1) recursion");
  EXPECT_EQ(answer.assumptions,
            (std::vector<std::string>{"|phi| < 1", "known parameters", "normal innovations for the interval"}));

  struct Row {
    std::string name, meaning, text, full_text;
  };
  // With h = 3, phi^h is 0.343, so the forecast is 50 + 0.343 * 8 = 52.744. The variance is 4 * (1
  // - 0.117649) / 0.51 = 6.9204, and the limits lie 1.96 standard deviations, about 5.156, to
  // either side. The card's text is shortened, so 47.5879907271 reads 47.588 and 57.9000092729
  // reads 57.9.
  const std::vector<Row> rows = {
      {"forecast", "mu + phi^h (x_n - mu)", "52.744", "52.744"},
      {"variance", "sigma^2 (1 - phi^(2h)) / (1 - phi^2)", "6.9204", "6.9204"},
      {"lower", "lower 95 % limit", "47.588", "47.5879907271"},
      {"upper", "upper 95 % limit", "57.9", "57.9000092729"},
  };
  ASSERT_EQ(answer.values.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(answer.values[i].name, rows[i].name);
    EXPECT_EQ(answer.values[i].meaning, rows[i].meaning);
    EXPECT_EQ(answer.values[i].text, rows[i].text);
    EXPECT_EQ(answer.values[i].full_text, rows[i].full_text);
    EXPECT_EQ(answer.values[i].unit, "");
  }
  ASSERT_TRUE(answer.explanation.has_value());
  // The sentence quotes outputs in the card's short form, 47.588 and not 47.5879907271, and inputs
  // as they were typed.
  EXPECT_EQ(*answer.explanation,
            "This calculation produces an h-step ahead forecast for a stationary AR(1) process, where the value "
            "52.744 represents the expected level given the last observation 58 and coefficient 0.7. The result "
            "indicates how strongly the series reverts to its long-term mean 50; as the horizon 3 increases, the "
            "influence of the current state diminishes. If the innovation variance 4 is provided, the system also "
            "computes the uncertainty via the variance 6.9204, yielding a 95 percent prediction interval bounded by "
            "47.588 and 57.9. This interval reflects the accumulated noise over the forecast period, ensuring that "
            "the true future value falls within these limits under normal error assumptions.");
}

// The sentence the computation adds on outputs its climb leaves loose (here
// the first estimate, whose exact value lies so near the midpoint of 0 and
// -5e-324 that 4,096 bits do not tell its side) follows the procedure's
// assumptions, which the card shows.
TEST(ComputeBridge, TheComputationsOwnAssumptionReachesTheCard) {
  std::optional<CapabilityForm> form = build_capability_form("kalman_filter_local_level");
  ASSERT_TRUE(form.has_value());
  // The inputs sit at both ends of the double range: 1.7e+308 is close to the largest finite value
  // and 5e-324 is the smallest positive one. Milder inputs would not bring out the extra sentence.
  for (const auto& [name, text] : {std::pair{"x", "-1.7e+308, -6.527658483616817e-25"}, {"q", "1.7e+308"},
                                   {"r", "1.7e+308"}, {"m0", "1.7e+308"}, {"p0", "5e-324"}})
    row_named(*form, name).text = text;
  const ComputedAnswer answer = compute_answer(time_series_entry(), *form).answer;
  ASSERT_TRUE(answer.solved) << answer.message;
  // The position matters as well as the text: the computation's sentence comes last in the list.
  ASSERT_EQ(answer.assumptions.size(), 3u);
  EXPECT_EQ(answer.assumptions.back(),
            "as 12 significant digits would take more than the program's most precision (4,096 bits), "
            "the filtered estimates can be trusted only to within 1e-323");
}

TEST(ComputeBridge, AnswersThatAreNotSolvedKeepOnlyTheirSentence) {
  CapabilityForm form = ar1_form();
  // The forecast assumes |phi| < 1, so 1.3 is refused as input.
  row_named(form, "phi").text = "1.3";
  const ComputeResult invalid_result = compute_answer(time_series_entry(), form);
  // Without a solved request there is nothing for the figure planner to draw from.
  EXPECT_FALSE(invalid_result.solved.has_value());
  const ComputedAnswer& invalid = invalid_result.answer;
  EXPECT_EQ(invalid.outcome, "INVALID_INPUT");
  EXPECT_FALSE(invalid.solved);
  EXPECT_FALSE(invalid.message.empty());
  EXPECT_TRUE(invalid.values.empty());
  EXPECT_EQ(invalid.heading, "");
  EXPECT_TRUE(invalid.assumptions.empty());
  EXPECT_FALSE(invalid.explanation.has_value());

  // An unknown key comes back as an ordinary answer with an outcome and a message, not as an
  // exception.
  form.key = "no_such_capability";
  const ComputedAnswer unknown = compute_answer(time_series_entry(), form).answer;
  EXPECT_EQ(unknown.outcome, "INVALID_INPUT");
  EXPECT_FALSE(unknown.message.empty());
}

}  // namespace
}  // namespace qorven
