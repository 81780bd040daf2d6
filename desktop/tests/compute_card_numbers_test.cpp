// The numbers of answer cards and their explanations, read back from the
// texts of real requests: each text names its value to the digits it shows,
// different values read differently, and typed values are quoted as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compute/bridge.h"
#include "compute/told_apart_numbers.h"
#include "data.h"
#include "explain.h"
#include "figures/plan.h"
#include "json.h"
#include "num/float_text.h"
#include "num/shown_numbers.h"

namespace qorven {
namespace {

using nuvo::Json;

// 98.6 + k 1e-6 for k = 0 .. 35, as typed.
std::string creeping_series() {
  std::string text;
  for (int k = 0; k < 36; ++k) text += (k > 0 ? ", " : "") + nuvo::format_significant(98.6 + k * 1e-6, 12);
  return text;
}

struct Request {
  const char* key;
  std::map<std::string, std::string> inputs;  // the rest keep the worked example
};

ComputeResult computed(const Request& request) {
  std::optional<CapabilityForm> form = build_capability_form(request.key);
  if (!form) ADD_FAILURE() << "no form for " << request.key;
  for (FormRow& row : form->rows)
    if (const auto typed = request.inputs.find(row.name); typed != request.inputs.end()) row.text = typed->second;
  ComputeResult result = compute_answer(model_registry()[0], *form);
  EXPECT_TRUE(result.answer.solved) << request.key << ": " << result.answer.message;
  return result;
}

ComputedAnswer solved(const Request& request) { return computed(request).answer; }

// The entries of a shown value: the items of "[a, b]", else the text itself.
std::vector<std::string> shown_entries(const std::string& text) {
  if (!text.starts_with('[')) return {text};
  std::vector<std::string> entries;
  const std::string inner = text.substr(1, text.size() - 2);
  for (std::size_t at = 0; at <= inner.size();) {
    const std::size_t comma = std::min(inner.find(", ", at), inner.size());
    entries.push_back(inner.substr(at, comma - at));
    at = comma + 2;
  }
  return entries;
}

// The values of a row holding a number or a list of numbers, from its
// every-digit text; none for other rows.
std::vector<double> row_values(const ValueRow& row) {
  const Json value = nuvo::parse_json(row.full_text).value_or(Json());
  std::vector<double> values;
  for (const Json& item : value.is_array() ? value.items() : nuvo::JsonArray{value})
    if (item.is_number()) values.push_back(*item.number_as_double());
  return values;
}

int significant_digits(const std::string& text) {
  const std::string mantissa = text.substr(0, text.find('e'));
  const std::size_t first = mantissa.find_first_not_of("-0.");
  return first == std::string::npos ? 1
                                    : static_cast<int>(std::ranges::count_if(
                                          mantissa.substr(first), [](char c) { return c >= '0' && c <= '9'; }));
}

// Text `shown` names v: it is v rounded to the digits it shows.
void expect_names(const std::string& shown, double v) {
  EXPECT_EQ(nuvo::format_significant(v, significant_digits(shown)), shown) << "for " << v;
}

// Whether the explanation is the standard template filled, and that names
// the output.
bool standard_explains(std::string_view key, const ComputedAnswer& answer, std::string_view output) {
  const Explain* templates = model_data(0).find_explain(key);
  if (templates == nullptr || !templates->standard || !answer.explanation) return false;
  const std::string& standard = *templates->standard;
  return answer.explanation->starts_with(standard.substr(0, standard.find('{'))) &&
         standard.find("{out:" + std::string(output) + "}") != std::string::npos;
}

TEST(CardNumbers, EveryNumberNamesItsValueAndReadsApart) {
  const std::string series = creeping_series();
  const std::vector<Request> requests = {
      {"kalman_filter_local_level", {{"x", series}, {"m0", "98.6"}, {"p0", "1"}, {"q", "1"}, {"r", "1e-6"}}},
      {"kalman_filter_local_level", {{"x", series}, {"m0", "98.6"}, {"p0", "1e-12"}, {"q", "1e-12"}, {"r", "1e-12"}}},
      {"kalman_step", {{"m", "98.6"}, {"p", "1"}, {"z", "98.600001"}, {"q", "1"}, {"r", "1"}}},
      {"simple_moving_average", {{"x", series}, {"k", "3"}}},
      {"holt_update", {{"l", "-1100"}, {"b", "0.01"}, {"y", "-1099.98"}, {"alpha", "0.5"}, {"beta", "0.3"}}},
      {"ar1_forecast", {{"mu", "123456789"}}},
      {"kalman_filter_local_level", {}},
      {"mann_kendall_test", {}},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.key);
    const ComputedAnswer answer = solved(request);
    std::map<double, std::string> listed;  // the entries of the lists, by value
    for (const ValueRow& row : answer.values) {
      const std::vector<double> values = row_values(row);
      const std::vector<std::string> entries = shown_entries(row.text);
      if (row.text.starts_with('[') && values.size() == entries.size())
        for (std::size_t i = 0; i < values.size(); ++i) listed.emplace(values[i], entries[i]);
    }
    for (const ValueRow& row : answer.values) {
      SCOPED_TRACE(row.name);
      const std::vector<double> values = row_values(row);
      const std::vector<std::string> entries = shown_entries(row.text);
      if (values.size() != entries.size()) continue;  // not numbers
      for (std::size_t i = 0; i < values.size(); ++i) {
        expect_names(entries[i], values[i]);
        for (std::size_t j = 0; j < i; ++j) {
          if (values[i] != values[j]) {
            EXPECT_NE(entries[i], entries[j]) << values[i] << " and " << values[j];
          }
        }
      }
      // A single output reads as the list entry it equals, and not as a
      // different number typed beside it.
      if (const auto entry = listed.find(values[0]); !row.text.starts_with('[') && entry != listed.end()) {
        EXPECT_EQ(row.text, entry->second);
      }
      for (const auto& [name, typed] : request.inputs) {
        const std::optional<double> input = nuvo::parse_float_text(typed);
        if (!row.text.starts_with('[') && input && *input != values[0]) {
          EXPECT_NE(nuvo::parse_float_text(row.text), input) << row.text << " beside " << name << " = " << typed;
        }
      }
      // "What this means" quotes the value as the card shows it.
      if (standard_explains(request.key, answer, row.name)) {
        EXPECT_NE(answer.explanation->find(row.text), std::string::npos) << *answer.explanation;
      }
    }
  }
}

TEST(CardNumbers, TypedNumbersAreQuotedAsTyped) {
  const std::vector<std::pair<Request, std::string>> cases = {
      {{"kalman_step", {{"m", "98.6"}, {"z", "98.600001"}}}, "the new measurement 98.600001,"},
      {{"holt_update", {{"y", "-1099.98"}, {"l", "-1100"}}}, "The new observation -1099.98 is blended"},
      {{"ar1_forecast", {{"x", "58.123456789"}, {"mu", "123456789"}}},
       "last value 58.123456789 toward the mean 123456789"},
      // Written as typed, whatever digits a rule would give the double.
      {{"kalman_step", {{"q", "0.50"}, {"r", "1e-6"}}}, "process variance 0.50, which"},
      {{"kalman_step", {{"z", "1e16"}}}, "the new measurement 1e16,"},
      {{"kalman_step", {{"z", "1.0000000000000002E16"}}}, "the new measurement 1.0000000000000002E16,"},
      {{"kalman_step", {{"z", "+.1"}}}, "the new measurement +.1,"},
  };
  for (const auto& [request, quoted] : cases) {
    const ComputedAnswer answer = solved(request);
    ASSERT_TRUE(answer.explanation.has_value()) << request.key;
    EXPECT_NE(answer.explanation->find(quoted), std::string::npos) << *answer.explanation;
  }
}

TEST(CardNumbers, ToldApartOutputs) {
  struct Case {
    const char* outputs;  // a list of output values
    std::vector<double> typed;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"[98.6000001]", {}, "[98.6]"},
      {"[98.6000001]", {98.6, 1.0}, "[98.6000001]"},
      {"[98.6000001]", {98.6000001}, "[98.6]"},
      {"[[98.6, 98.6000001, 98.6]]", {}, "[[98.6, 98.6000001, 98.6]]"},
      {"[[3, 3.0000001, 123456789012]]", {}, "[[3, 3.0000001, 123456789012]]"},
      // Apart at 4 digits but not at 6: the card adds to its 6 the digits
      // that part them.
      {"[[1.0004999, 1.0005001]]", {}, "[[1.0004999, 1.0005001]]"},
      // Values that agree to 12 digits read the same; whole doubles past 12
      // digits are written in exponent form.
      {"[[0.8, 0.7999999999999998], 4890000000000002.0]", {}, "[[0.8, 0.8], 4.89e+15]"},
      {"[[[0.1, 0.1000001], [2.5], 7.50000001]]", {7.5}, "[[[0.1, 0.1000001], [2.5], 7.50000001]]"},
      // A single number reads as the entry it equals; other outputs are
      // other quantities, told apart from the typed inputs only.
      {"[5.123456789, [2.0000001, 2.00000011, 5.123456789]]", {}, "[5.12345679, [2.0000001, 2.00000011, 5.12345679]]"},
      {"[2.00000012, 0.6666666666666666, 0.6666666666666667]", {2.0}, "[2.0000001, 0.666667, 0.666667]"},
      {R"([{"re": 98.6000001, "im": 0}, "98.6000001", true])", {98.6}, "[98.6 + 0i, 98.6000001, yes]"},
  };
  for (const Case& c : cases) {
    const Json outputs = *nuvo::parse_json(c.outputs);
    std::vector<const Json*> values;
    for (const Json& output : outputs.items()) values.push_back(&output);
    const std::vector<std::optional<Json>> told = told_apart_outputs(values, c.typed);
    Json shown = Json::array();
    for (std::size_t i = 0; i < values.size(); ++i) shown.push_back(told[i] ? *told[i] : *values[i]);
    EXPECT_EQ(nuvo::format_value_text(shown), c.shown) << c.outputs;
  }

}

// The number texts after each "name = " in a figure's texts.
std::vector<std::string> named_texts(const std::string& text, const std::string& name) {
  std::vector<std::string> found;
  const std::string opening = name + " = ";
  for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) != 0 || text[at - 1] == '_')) continue;
    std::size_t end = at + opening.size();
    while (end < text.size() && std::string_view("0123456789.-+e").find(text[end]) != std::string_view::npos) ++end;
    std::string number = text.substr(at + opening.size(), end - at - opening.size());
    while (!number.empty() && (number.back() == '.' || number.back() == 'e')) number.pop_back();
    if (nuvo::parse_float_text(number)) found.push_back(number);
  }
  return found;
}

// Whether a figure's text is the card's text at the figure's digits: both
// are the value at their digits, in the same form.
bool reads_alike(const std::string& figure, const std::string& card, double value) {
  return nuvo::number_text(value, significant_digits(figure)) == figure &&
         nuvo::number_text(value, significant_digits(card)) == card &&
         (figure.find('e') == std::string::npos) == (card.find('e') == std::string::npos);
}

TEST(CardNumbers, FiguresReadTheirValuesAsTheCardDoes) {
  std::string near_1100;
  for (int t = 0; t < 36; ++t) near_1100 += (t > 0 ? ", " : "") + nuvo::format_significant(-1100 + 0.01 * t, 8);
  const std::vector<Request> requests = {
      {"kalman_update", {{"m", "10"}, {"p", "4"}, {"z", "12"}, {"r", "1"}}},
      {"simple_moving_average", {{"x", "1e-11, 1.2e-11, 1.4e-11, 1.3e-11, 1.5e-11"}, {"k", "3"}}},
      {"ar_forecast", {{"x", "1e16, 1.1e16, 1.2e16"}, {"phi", "0.5, 0.2"}, {"c", "1"}, {"h", "3"}}},
      {"arima_p10_forecast", {{"x", near_1100}, {"phi", "0.4"}, {"h", "3"}}},
      {"kalman_step", {{"m", "98.6"}, {"p", "1"}, {"z", "98.600001"}, {"q", "1"}, {"r", "1"}}},
      {"holt_update", {{"l", "-1100"}, {"b", "0.01"}, {"y", "-1099.98"}, {"alpha", "0.5"}, {"beta", "0.3"}}},
      {"ar1_forecast", {{"mu", "123456789"}}},
      {"mean_forecast_error", {{"y", "1.2e16, 1.21e16, 1.22e16, 1.23e16"}, {"f", "1.2e16, 1.22e16, 1.23e16, 1.25e16"}}},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.key);
    ComputeResult result = computed(request);
    ASSERT_TRUE(result.solved);
    const std::vector<nuvo::Figure> figures =
        nuvo::plan_figure(model_accessor(model_registry()[0])(), result.solved->request, result.solved->solve);
    EXPECT_FALSE(figures.empty());
    std::size_t compared = 0;
    for (const nuvo::Figure& figure : figures) {
      for (const ValueRow& row : result.answer.values) {
        const std::vector<double> values = row_values(row);
        if (row.text.starts_with('[') || values.size() != 1 || !nuvo::parse_float_text(row.text)) continue;
        for (const std::string& text : {figure.svg, figure.caption}) {
          for (const std::string& shown : named_texts(text, row.name)) {
            ++compared;
            EXPECT_TRUE(reads_alike(shown, row.text, values[0])) << figure.slug << ": " << row.name << " = " << shown
                                                      << " in the figure, " << row.text << " on the card";
            EXPECT_LE(significant_digits(shown), nuvo::kMostShownDigits) << shown;
          }
        }
      }
    }
    EXPECT_GT(compared, 0u);
  }
}

// Where 6 significant digits already tell the values apart, the texts are the
// ones they always were.
TEST(CardNumbers, ValuesApartAtSixDigitsKeepTheirTexts) {
  for (const char* key : {"kalman_filter_local_level", "simple_moving_average", "holt_winters_additive", "psi_weights",
                          "mann_kendall_test", "ar1_forecast"}) {
    SCOPED_TRACE(key);
    for (const ValueRow& row : solved({key, {}}).values)
      EXPECT_EQ(row.text, nuvo::format_value_text(nuvo::parse_json(row.full_text).value_or(Json())).value_or("none"))
          << row.name;
  }
}

}  // namespace
}  // namespace qorven
