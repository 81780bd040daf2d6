/*
 * Builds three kinds of figure from a solved answer: bars comparing the choices of one input, a
 * heat map of a matrix output, and bars showing how far letters moved between a text input and a
 * text output. Only the choice bars solve again and so draw on the budget; the other two read the
 * outputs already in the context. A builder returns nothing when its data does not suit the
 * figure, and the caller then goes on to other kinds.
 */
#include "figures/choice_figures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "figures/bars.h"
#include "figures/count_texts.h"
#include "figures/labels.h"
#include "figures/resolve.h"
#include "py/str_methods.h"
#include "figures/vector_output.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kLeastChoices = 2;
constexpr std::size_t kMostChoices = 12;
constexpr std::size_t kLeastLetters = 2;
constexpr std::size_t kMostLetters = 400;
// Texts of up to kMostLetters letters are accepted, but only this many get a bar. The caption of
// letter_shifts spells the number out, so the two must change together.
constexpr std::size_t kMostShiftBars = 40;

std::string ascii_letters(std::string_view text) {
  std::string letters;
  for (const char c : text) {
    if (is_ascii_letter(c)) letters.push_back(c);
  }
  return letters;
}

// The first text output with exactly as many letters as the input.
const OutputEntry* output_with_letters(std::span<const OutputEntry> outputs, std::size_t count, std::string& letters) {
  for (const OutputEntry& output : outputs) {
    if (!output.value.is_string()) continue;
    // Overwritten for each text output tried, so letters belongs to the result only when a match
    // is returned.
    letters = ascii_letters(output.value.as_string());
    if (letters.size() == count) return &output;
  }
  return nullptr;
}

FigureSpec letter_shifts(const PlanContext& context, const NamedInput& input, const std::string& in,
                         const OutputEntry& output, const std::string& out) {
  std::vector<std::string> labels;
  BarSeries shifts;
  // Both strings are indexed by the same i, so out must be at least as long as in;
  // letter_shift_figure ensures this by matching the letter counts.
  for (std::size_t i = 0; i < in.size() && i < kMostShiftBars; ++i) {
    labels.push_back(std::string{in[i], out[i]});
    // Case is ignored, and adding 26 keeps a backward step from going negative: Z to C is 67 - 90
    // + 26 = 3, and A to D is 29 % 26 = 3.
    shifts.values.push_back(static_cast<double>((ascii_upper(out[i]) - ascii_upper(in[i]) + 26) % 26));
  }
  FigureSpec spec;
  spec.title = "How far each letter of " + input.name + " moves";
  spec.body = draw_bar_chart(labels, {shifts}, {}, "Letter (in, out)", "Shift in the alphabet", context.headline);
  spec.caption = "For each letter of " + input.name + " and the same position of " + output.name +
                 ": how many places along the alphabet (A to Z, wrapping round) it moved" +
                 (in.size() > kMostShiftBars ? " (first 40 letters)" : "") + ".";
  return spec;
}

}  // namespace

bool choice_figure_wanted(const InputDescription& description, std::uint64_t runs) {
  // The user's own choice is already solved, so 12 choices need 11 runs. The lower bound is tested
  // before n - 1 is computed, which keeps the unsigned subtraction from wrapping.
  const std::size_t n = description.choices.size();
  return (description.type == "choice" || description.type == "boolean") && n >= kLeastChoices && n <= kMostChoices &&
         runs >= n - 1;
}

std::optional<FigureSpec> choice_figure(EvalBudget& budget, const PlanContext& context, const NamedInput& input,
                                        const InputDescription& description) {
  if (context.series.empty()) return std::nullopt;
  const SeriesSelector& selector = context.series.front();
  // Trimmed and in lower case, so that " Yes " matches the choice "yes". Input without text
  // becomes empty.
  const std::string user_choice = lower_text(trim_white_space(input_value_text(input.value).value_or("")));

  const std::vector<std::string>& choices = description.choices;
  std::vector<std::optional<double>> values;
  std::vector<std::size_t> marked;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (lower_text(choices[i]) == user_choice) {
      // Read from the given answer, which saves a solve. If no choice matches the input, every
      // choice is solved and no bar is marked.
      values.push_back(series_value(context.outputs, selector));
      marked = {i};
      continue;
    }
    // One slot is added per choice even when it has no value, because the labels, the marked index
    // and the caption texts all go by position.
    values.push_back(
        solved_series_value(budget, inputs_with_text(context.request_inputs, input.name, choices[i]), selector));
  }
  std::vector<double> present;
  for (const std::optional<double>& v : values) {
    if (v) present.push_back(*v);
  }
  // Bars that do not differ would tell nothing, so there is no figure, though the runs made for it
  // stay spent.
  if (!values_vary(present)) return std::nullopt;

  const std::string y_title = series_axis_label(context.outputs, selector);
  const std::string& meaning = description.meaning;
  FigureSpec spec;
  spec.title = strip_trailing_parenthetical(y_title) + " for each choice of " + lowercase_leading_word(meaning);
  spec.body =
      draw_bar_chart(choices, {BarSeries{"", values}}, marked, capitalize_first(meaning), y_title, context.headline);
  spec.caption = capitalize_first(strip_trailing_parenthetical(y_title)) + " for every choice of " + input.name +
                 ", every other input as you entered it (highlighted: your choice). " +
                 join_texts(value_list_texts(choices, values), "; ") + ".";
  return spec;
}

FigureSpec matrix_figure(const PlanContext& context, const OutputEntry& output, const NumberMatrix& matrix) {
  const std::size_t rows = matrix.size();
  const std::size_t columns = matrix.empty() ? 0 : matrix.front().size();
  const std::string name =
      computed_title(output.meaning.empty() ? output.name : output.meaning);
  FigureSpec spec;
  spec.title = name + " (" + count_text(rows) + " x " + count_text(columns) + ")";
  spec.body = draw_heat_map(matrix, numbered_labels(rows), numbered_labels(columns), context.headline);
  spec.caption = "Each cell is one entry of " + output.name + " for your inputs (row by row; shade by size and sign).";
  return spec;
}

std::optional<FigureSpec> matrix_output_figure(const PlanContext& context) {
  for (const OutputEntry& output : context.outputs) {
    // Matches anywhere in the name, so both "edges" and "edge_list" are passed over.
    if (output.name.find("edge") != std::string::npos) continue;
    const std::optional<NumberMatrix> matrix = json_number_matrix(output.value);
    // A 1 x 1 matrix is just one number and is skipped; 1 x 2 is enough. The first output that
    // qualifies is drawn and later ones are not looked at.
    if (matrix && matrix->size() * matrix->front().size() > 1) return matrix_figure(context, output, *matrix);
  }
  return std::nullopt;
}

std::optional<FigureSpec> letter_shift_figure(const PlanContext& context) {
  for (const NamedInput& input : context.request_inputs) {
    const InputDescription* description = find_description(context.inputs, input.name);
    if (description == nullptr || description->type != "text") continue;
    const std::optional<std::string> text = input_value_text(input.value);
    // Input without text ends the search, whereas an unsuitable letter count or no matching output
    // moves on to the next input.
    if (!text) return std::nullopt;
    const std::string in = ascii_letters(*text);
    if (in.size() < kLeastLetters || in.size() > kMostLetters) continue;
    std::string out;
    if (const OutputEntry* output = output_with_letters(context.outputs, in.size(), out))
      return letter_shifts(context, input, in, *output, out);
  }
  return std::nullopt;
}

}  // namespace nuvo
