// Every procedure's first solved documented form, with one input at a time
// replaced by a degenerate or extreme value: a constant series, an exact
// straight line, the series scaled by 1e200 or 1e-200, alternating +-1e308,
// or a number of 1e200, -1e200, 1e308 or 1e-300. Whatever such finite input
// does to the arithmetic, the answer is a solution with finite values or a
// refusal in a sentence, never an internal error.
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "procedure_test_support.h"

namespace time_series {
namespace {

using namespace testing;

std::string number_text(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string list_text(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ", ") + number_text(values[i]);
  return text + "]";
}

// The numbers of a documented list input ("[4, 6, 5]").
std::vector<double> list_values(const std::string& text) {
  const auto parsed = parse_json(text);
  std::vector<double> values;
  for (const Json& item : parsed->items()) values.push_back(*item.number_as_double());
  return values;
}

using Perturbation = std::pair<std::string, std::function<std::vector<double>(const std::vector<double>&)>>;

const std::vector<Perturbation>& list_perturbations() {
  static const std::vector<Perturbation> perturbations = {
      {"constant", [](const std::vector<double>& x) { return std::vector<double>(x.size(), 5.0); }},
      {"straight line",
       [](const std::vector<double>& x) {
         std::vector<double> line;
         for (std::size_t i = 0; i < x.size(); ++i) line.push_back(3.0 + 2.0 * static_cast<double>(i));
         return line;
       }},
      {"times 1e200",
       [](std::vector<double> x) {
         for (double& v : x) v *= 1e200;
         return x;
       }},
      {"times 1e-200",
       [](std::vector<double> x) {
         for (double& v : x) v *= 1e-200;
         return x;
       }},
      {"alternating 1e308",
       [](std::vector<double> x) {
         for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 2 == 0 ? 1e308 : -1e308;
         return x;
       }},
  };
  return perturbations;
}

const std::vector<std::string> kNumbers = {"1e200", "-1e200", "1e308", "1e-300"};

// The first solved documented form of each procedure.
std::map<std::string, const Json*> first_solved_forms() {
  std::map<std::string, const Json*> forms;
  for (const Json& form : model().forms) {
    const Json* key = form.find("key");
    const Json* outcome = form.find("outcome");
    if (key == nullptr || outcome == nullptr || outcome->as_string() != kSolved) continue;
    forms.emplace(key->as_string(), &form);
  }
  return forms;
}

// The inputs of a form as request texts, `symbol` replaced by `text`.
Json replaced(const Json& inputs, const std::string& symbol, const std::string& text) {
  Json request = Json::object();
  for (const auto& [name, value] : inputs.members())
    request.add(name, Json::string(name == symbol ? text : value.is_string() ? value.as_string() : json_text(value)));
  return request;
}

bool all_finite(const Json& value) {
  if (value.is_number()) return std::isfinite(*value.number_as_double());
  if (value.is_array()) {
    for (const Json& item : value.items())
      if (!all_finite(item)) return false;
  }
  return true;
}

// A finite solution, or a refusal that reads as a sentence: "<what>: <rule>."
void expect_sound(const SolveResult& answer, const std::string& where) {
  EXPECT_NE(answer.outcome, kInternalError) << where << ": " << answer.message;
  if (answer.outcome == kSolved) {
    for (const ValueRow& row : answer.values) EXPECT_TRUE(all_finite(row.value)) << where << ": " << row.name;
    return;
  }
  const std::size_t colon = answer.message.find(": ");
  ASSERT_NE(colon, std::string::npos) << where << ": " << answer.message;
  EXPECT_GT(answer.message.size(), colon + 3) << where << ": " << answer.message;
  EXPECT_EQ(answer.message.back(), '.') << where << ": " << answer.message;
}

TEST(ExtremeInputs, EveryProcedureSolvesOrRefusesInASentence) {
  const std::map<std::string, const Json*> forms = first_solved_forms();
  std::set<std::string> keys;
  for (const KeyRow& row : key_rows()) keys.insert(std::string(row.key));
  for (const std::string& key : keys) EXPECT_TRUE(forms.contains(key)) << "no solved documented form: " << key;

  for (const auto& [key, form] : forms) {
    const Json& inputs = *form->find("inputs");
    for (const auto& [symbol, value] : inputs.members()) {
      if (value.is_number()) {
        for (const std::string& number : kNumbers)
          expect_sound(answer_of(key, replaced(inputs, symbol, number)), key + " " + symbol + "=" + number);
      } else if (value.as_string().starts_with("[")) {
        const std::vector<double> original = list_values(value.as_string());
        for (const auto& [name, perturb] : list_perturbations())
          expect_sound(answer_of(key, replaced(inputs, symbol, list_text(perturb(original)))),
                       key + " " + symbol + " " + name);
      }
    }
  }
}

// The two answers that were wrong rather than refused.
TEST(ExtremeInputs, NonFiniteIntermediatesGiveNoWrongAnswer) {
  expect_answers({
      // inf - inf made the discriminant NaN, and NaN read as complex roots;
      // the roots come from the coefficients scaled by a power of two.
      {"ma2_invertibility", R"({"theta1": "1e200", "theta2": "1e308"})",
       R"(SOLVED [["invertible","no",""],["max_modulus",1e+200,""],["roots","real",""]])"},
      // An exact line leaves a long-run variance of rounding noise only.
      {"kpss_test", R"({"x": "0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8", "nlags": 2, "regression": "ct"})",
       "INVALID_INPUT KPSS stationarity statistic: the series is an exact straight line, so the regression leaves no "
       "residual variance to test."},
  });
}

}  // namespace
}  // namespace time_series
