/*
 * Places the single numbers that are still unread on the procedure's open scalar inputs. Each
 * number is gathered with its unit and the words around it, scored against each open input, and
 * assigned where the words agree. One leftover number may then fill one leftover required input
 * under strict conditions. Placed numbers are bound with their unit or percentage taken into
 * account, and those without an input raise the unread count. It relies on the consumed flags and
 * bound values in ReadingState, so named values and lists have to be read before it.
 */
#include "ask/place_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ask/assignment.h"
#include "ask/values.h"
#include "panic.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {
namespace {

// One number of the question as the placement sees it.
struct StatedNumber {
  std::size_t position;
  bool percent;
  std::optional<UnitReading> unit;
  std::vector<ContextWord> context;
};

// Also false for an infinity or a NaN, because the difference is then NaN.
bool is_whole(double value) { return value - std::trunc(value) == 0.0; }

// A bare number fits only a dimensionless input; a dimensioned one needs a unit of equal
// dimensions. placed_value depends on this when it reads the unit.
bool unit_fits_kind(const Model& model, const InputSpec& input, const StatedNumber& number) {
  if (kind_is_dimensionless(model, input.kind)) return !number.unit || is_dimensionless(number.unit->unit);
  return number.unit && number.unit->unit.dims == model.kinds.at(input.kind).dims;
}

std::vector<StatedNumber> stated_numbers(const ReadingState& state) {
  const auto& tokens = state.tokens;
  std::vector<StatedNumber> numbers;
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    if (tokens[p].kind != TokenKind::Number || state.consumed[p]) continue;
    // A number after "^" is an exponent, so it is neither placed nor counted as unread.
    if (p > 0 && tokens[p - 1].text == "^") continue;
    StatedNumber number{p, p + 1 < tokens.size() && tokens[p + 1].text == "%", read_unit_after(tokens, p), {}};
    // The number of tokens after the number that belong to it, so the context is taken around the
    // whole quantity. A percent sign takes precedence over a unit.
    const std::size_t span = number.percent ? 1 : number.unit ? number.unit->count : 0;
    number.context = span_context_words(tokens, p, span);
    numbers.push_back(std::move(number));
  }
  return numbers;
}

// The meaning names nothing specific: its words other than list nouns have
// at most one character.
bool meaning_is_generic(std::string_view meaning) {
  // An empty meaning is generic too. One longer word that is no list noun is enough to make it
  // specific.
  for (const std::string& word : normalized_words(meaning))
    if (!is_one_of(word, LIST_NOUNS) && count_chars(word) > 1) return false;
  return true;
}

bool context_names_an_output(const ReadingState& state, const StatedNumber& number) {
  // Any overlap at all counts here, however small, since the caller is about to place the number
  // without support from its words.
  for (const OutputSpec& output : state.procedure.outputs)
    if (weighted_overlap(number.context, word_set(normalized_words(output.meaning)), state.index.word_weights) > 0.0f)
      return true;
  return false;
}

// The one leftover number may fill the one leftover required input when
// nothing around it speaks for another input or for an output.
void place_leftover(const ReadingState& state, const std::vector<StatedNumber>& numbers,
                    const std::vector<const InputSpec*>& open, const ScoreMatrix& scores, Assignment& assignment) {
  if (assignment.open_rows.size() != 1) return;
  std::optional<std::size_t> required;
  // Optional inputs are ignored, but a second open required input makes the choice a guess and
  // ends the attempt.
  for (std::size_t column : assignment.open_columns) {
    if (!open[column]->required) continue;
    if (required) return;
    required = column;
  }
  if (!required) return;
  const std::size_t row = assignment.open_rows.front();
  const StatedNumber& number = numbers[row];
  const InputSpec& input = *open[*required];
  const double value = state.tokens[number.position].value;
  // Each condition rules out a sign that the number is meant for something else: a word pointing
  // to any open input, a dimension, a fraction for an integer, a specific meaning that the
  // question does not mention, or a word describing an output.
  const bool fits = std::ranges::all_of(scores[row], [](float s) { return s == 0.0f; }) &&
                    kind_is_dimensionless(state.model, input.kind) && (input.type != "integer" || is_whole(value)) &&
                    (!number.unit || is_dimensionless(number.unit->unit)) && meaning_is_generic(input.meaning) &&
                    !context_names_an_output(state, number);
  if (!fits) return;
  // Added as an ordinary pair, so the result check and the binding treat it like the others.
  // Clearing the open rows keeps it out of the unread count.
  assignment.pairs.emplace_back(row, *required);
  assignment.open_rows.clear();
}

// Notes a placement whose words fit an output better than the input.
void check_result_words(ReadingState& state, const StatedNumber& number, const InputSpec& input) {
  // Only a strictly better output gives a note, so a tie stays silent. The placement itself is
  // kept, and one note is enough.
  const float own = weighted_overlap(number.context, input_word_set(input), state.index.word_weights);
  for (const OutputSpec& output : state.procedure.outputs) {
    const TextSet words = meaning_word_set(output.meaning, output.symbol);
    if (weighted_overlap(number.context, words, state.index.word_weights) > own) {
      state.note("the words before " + state.tokens[number.position].text + " describe a result, not " + input.symbol);
      return;
    }
  }
}

InputValue placed_value(const ReadingState& state, const StatedNumber& number, const InputSpec& input) {
  const QuestionToken& token = state.tokens[number.position];
  if (!kind_is_dimensionless(state.model, input.kind)) {
    if (!number.unit) panic("a number placed on a dimensioned input has a unit");
    return InputValue::text(token.text + " " + number.unit->text);
  }
  // "70 %" becomes 0.7, but stays 70 for an input whose meaning speaks of percent, as that input
  // already expects the larger figure.
  if (number.percent && lower_text(input.meaning).find("percent") == std::string::npos)
    return number_input(token, token.value / 100.0);
  if (input.type == "integer") {
    // Only whole numbers reach an integer input; within 2^53 the double is exact.
    if (std::optional<InputValue> exact = exact_whole_number(token)) return *exact;
    return InputValue::integer(static_cast<std::int64_t>(token.value));
  }
  return number_input(token, token.value);
}

}  // namespace

void place_numbers(ReadingState& state) {
  const std::vector<StatedNumber> numbers = stated_numbers(state);
  const std::vector<const InputSpec*> open = next_open_scalar_input(state.procedure, state.bound);
  ScoreMatrix scores;
  for (const StatedNumber& number : numbers) {
    const double value = state.tokens[number.position].value;
    ScoreRow row;
    for (const InputSpec* input : open) {
      // A number that the input cannot take scores zero, however well the words agree. An integer
      // input refuses percentages as well, because 5 % would turn into 0.05.
      const bool takes = unit_fits_kind(state.model, *input, number) &&
                         (input->type != "integer" || (is_whole(value) && !number.percent));
      row.push_back(takes ? weighted_overlap(number.context, input_word_set(*input), state.index.word_weights) : 0.0f);
    }
    scores.push_back(std::move(row));
  }
  Assignment assignment = assign_values(scores, 1.5f);
  if (!open.empty()) place_leftover(state, numbers, open, scores, assignment);
  // All notes are made before the first value is bound; the assignment is final by now, so neither
  // loop changes which number goes where.
  for (const auto& [row, column] : assignment.pairs) check_result_words(state, numbers[row], *open[column]);
  for (const auto& [row, column] : assignment.pairs)
    put_bound_value(state.bound, open[column]->symbol, placed_value(state, numbers[row], *open[column]));
  // Numbers that found no input count against this candidate as parts of the question it does not
  // explain.
  state.candidate.unread += assignment.open_rows.size();
}

}  // namespace nuvo
