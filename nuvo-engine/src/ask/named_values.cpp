/*
 * Reads the values a question gives by name and the lists it writes, and binds both to the inputs
 * of one procedure. Both entry points work on the same ReadingState: a token taken is flagged in
 * consumed, a value found goes to bound, and what cannot be used becomes a note or raises the
 * candidate's unread count. Named values are found by looking at three tokens at a time. Lists are
 * first collected from the tokens still unconsumed, and only then matched to the list inputs that
 * are still open, by nearby words or by order. Named values therefore have to be read first, or
 * their lists and numbers would be collected again.
 */
#include "ask/named_values.h"

#include <algorithm>
#include <string>

#include "ask/assignment.h"
#include "ask/values.h"
#include "py/str_methods.h"

namespace nuvo {
namespace {

// Bounds one run of numbers, the first included. A longer sequence is not lost: the scan in
// read_list_values goes on after the last number taken and starts another run there.
constexpr std::size_t kRunLimit = 2000;

bool is_symbol(const QuestionToken& token, std::string_view text) {
  return token.kind == TokenKind::Symbol && token.text == text;
}
bool is_word(const QuestionToken& token, std::string_view lower) {
  return token.kind == TokenKind::Word && token.lower == lower;
}

// Compares lower-cased symbols, so the caller must pass a lower-cased name. When two symbols
// differ only by case, the first one declared wins. The result points into the procedure's own
// inputs, and null means no such input.
const InputSpec* input_named(const Procedure& procedure, std::string_view name) {
  for (const InputSpec& input : procedure.inputs)
    if (lower_text(input.symbol) == name) return &input;
  return nullptr;
}

// A word value stands alone when the question ends or a clause ends after it.
bool word_value_ends(std::span<const QuestionToken> tokens, std::size_t next) {
  if (next >= tokens.size()) return true;
  const QuestionToken& token = tokens[next];
  // The size test matters because find would report a match at 0 for an empty text.
  if (token.text.size() == 1 && std::string_view("!,.;?").find(token.text) != std::string_view::npos) return true;
  return is_word(token, "and");
}

// The value of a named number for a scalar input, or none with a note.
std::optional<InputValue> named_number(ReadingState& state, const InputSpec& input, std::size_t at) {
  // Consumes only what follows the number (a unit or a percent sign); read_named_values flags the
  // number itself once a value comes back. On failure nothing is consumed, so a later reader may
  // still take the number.
  const QuestionToken& token = state.tokens[at];
  const std::optional<UnitReading> unit = read_unit_after(state.tokens, at);
  if (!kind_is_dimensionless(state.model, input.kind)) {
    const QuantityKind& kind = state.model.kinds.at(input.kind);
    // Equal dimensions are enough, the unit itself need not be a particular one. Number and unit
    // stay together as text, so no conversion happens here.
    if (unit && unit->unit.dims == kind.dims) {
      for (std::size_t k = 1; k <= unit->count; ++k) state.consumed[at + k] = true;
      return InputValue::text(token.text + " " + unit->text);
    }
    state.note(input.symbol + " needs a unit of its kind");
    return std::nullopt;
  }
  if (unit && !is_dimensionless(unit->unit)) {
    state.note(input.symbol + " is a pure number, but a unit is written after it");
    return std::nullopt;
  }
  // A percentage becomes a fraction: "phi = 70 %" binds 0.7. The sign is consumed along with it.
  if (at + 1 < state.tokens.size() && is_symbol(state.tokens[at + 1], "%")) {
    state.consumed[at + 1] = true;
    return number_input(token, token.value / 100.0);
  }
  // The exact reading is tried first for an integer input; when there is none, the token's
  // floating-point value is used as for other numbers.
  if (input.type == "integer")
    if (std::optional<InputValue> exact = exact_whole_number(token)) return exact;
  return number_input(token, token.value);
}

// The token's kind decides which input types can take it. An empty result leaves the tokens
// unconsumed, and only some of the refusals add a note.
std::optional<InputValue> named_value(ReadingState& state, const InputSpec& input, std::size_t at) {
  const QuestionToken& token = state.tokens[at];
  switch (token.kind) {
    case TokenKind::Number:
      if (!is_scalar_type(input.type)) return std::nullopt;
      return named_number(state, input, at);
    case TokenKind::Group: {
      if (input.type == "integer" || input.type == "number") return std::nullopt;
      std::optional<Json> list = parse_list_literal(token.text);
      if (!list) return std::nullopt;
      return InputValue::json(std::move(*list));
    }
    case TokenKind::Word:
      if (input.type != "choice" && input.type != "text") return std::nullopt;
      // Only a word followed by a clause end is a value: "fixed" in "mode = fixed, n = 3" is
      // taken, while "a" in "mode = a + b" starts an expression and gets a note instead.
      if (word_value_ends(state.tokens, at + 1)) return InputValue::text(token.text);
      state.note(input.symbol + " is written as an expression this reader does not read");
      return std::nullopt;
    case TokenKind::Symbol:
      return std::nullopt;
  }
  return std::nullopt;
}

// Depth along first elements: 1 for a flat (or empty) list, 2 for a list of
// lists, 3 beyond.
int list_depth(const Json& list) {
  int depth = 1;
  // Only the first element of each level is looked at, so [[1, 2], [3, 4]] has depth 2 and a list
  // that begins with a plain number has depth 1 whatever follows.
  const Json* first = list.item(0);
  while (first != nullptr && first->is_array()) {
    ++depth;
    first = first->item(0);
  }
  return depth;
}

// Requires the exact depth: a flat or empty list fits only a vector, a list of lists only a matrix
// or edges, and anything deeper fits no input.
bool list_fits(const InputSpec& input, const Json& list) {
  const int depth = list_depth(list);
  if (input.type == "vector") return depth == 1;
  return (input.type == "matrix" || input.type == "edges") && depth == 2;
}

// The positions of a run of numbers starting at `first`: each next number
// follows ",", "and" or ", and"; an "and" ends the run after its number,
// unless that number is followed by ",", which ends the run before the "and".
std::vector<std::size_t> number_run(const ReadingState& state, std::size_t first) {
  // In "1, 2 and 3" all three positions are returned. In "1, 2, 3 and 4, 5, 6" the 4 is followed
  // by a comma, so the run stops at 3 and the caller's scan later finds 4, 5, 6 as a second list.
  const auto& tokens = state.tokens;
  std::vector<std::size_t> run = {first};
  std::size_t at = first;
  while (run.size() < kRunLimit) {
    std::size_t next = at + 1;
    bool by_and = false;
    if (next < tokens.size() && is_symbol(tokens[next], ",")) {
      ++next;
      if (next < tokens.size() && is_word(tokens[next], "and")) {
        ++next;
        by_and = true;
      }
    } else if (next < tokens.size() && is_word(tokens[next], "and")) {
      ++next;
      by_and = true;
    } else {
      break;
    }
    // A number already consumed ends the run just as a missing one does, so a value bound by name
    // never slips into a list.
    if (next >= tokens.size() || tokens[next].kind != TokenKind::Number || state.consumed[next]) break;
    if (by_and) {
      if (next + 1 >= tokens.size() || !is_symbol(tokens[next + 1], ",")) run.push_back(next);
      break;
    }
    run.push_back(next);
    at = next;
  }
  return run;
}

// Fills state.lists in question order, each entry with the position of its first token, which
// place_lists_by_words needs to find the words before it.
void read_list_values(ReadingState& state, bool has_list_inputs) {
  const auto& tokens = state.tokens;
  const auto pair_groups = std::ranges::count_if(
      tokens, [](const QuestionToken& t) { return t.kind == TokenKind::Group && t.text.starts_with("("); });
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    if (state.consumed[p]) continue;
    const QuestionToken& token = tokens[p];
    if (token.kind == TokenKind::Group) {
      // The note does not stop the reading: the group is still parsed as a list below.
      if (token.text.starts_with("(") && pair_groups >= 2)
        state.note("points written as pairs are read only by a documented form");
      if (std::optional<Json> list = parse_list_literal(token.text))
        state.lists.push_back({p, InputValue::json(std::move(*list))});
      else
        state.note("a list that is not a list of numbers");
      // Consumed even when it could not be parsed, since the note already accounts for it.
      state.consumed[p] = true;
    } else if (token.kind == TokenKind::Number && has_list_inputs) {
      const std::vector<std::size_t> run = number_run(state, p);
      // Shorter runs are left unconsumed, so the two numbers of "between 2 and 5" stay available
      // as single values.
      if (run.size() < 3) continue;
      Json list = Json::array();
      for (std::size_t at : run) {
        list.push_back(number_entry(tokens[at]));
        state.consumed[at] = true;
      }
      state.lists.push_back({p, InputValue::json(std::move(list))});
      // Continues after the last number of the run; the loop's increment does the final step.
      p = run.back();
    }
  }
}

// Places the lists by the words before them; true when every list found its
// own input.
bool place_lists_by_words(ReadingState& state, const std::vector<const InputSpec*>& open) {
  // Rows follow state.lists and columns follow open, so the pairs of the assignment index straight
  // into both.
  ScoreMatrix scores;
  bool any_score = false;
  for (const ListValue& list : state.lists) {
    const std::vector<ContextWord> context = span_context_words(state.tokens, list.position, 0);
    ScoreRow row;
    for (const InputSpec* input : open) {
      // A list of the wrong shape scores zero however well the words agree, so words alone cannot
      // put a flat list on a matrix input.
      const float score = list_fits(*input, list.value.as_json())
                              ? weighted_overlap(context, input_word_set(*input), state.index.word_weights)
                              : 0.0f;
      any_score = any_score || score > 0.0f;
      row.push_back(score);
    }
    scores.push_back(std::move(row));
  }
  const Assignment assignment = assign_values(scores, 1.25f);
  // All or nothing: one unplaced list means none is bound, and place_lists_in_order can start with
  // every open input still free.
  if (assignment.open_rows.empty() && assignment.pairs.size() == state.lists.size()) {
    for (const auto& [row, column] : assignment.pairs)
      put_bound_value(state.bound, open[column]->symbol, state.lists[row].value);
    return true;
  }
  // Without a single matching word there was no hint to be unclear about, so the fallback to order
  // happens silently.
  if (any_score) state.note("which list is which is not clear from the words before them");
  return false;
}

// Places the lists in order: each takes the next open input that fits,
// passing over optional inputs that do not; a required input that does not
// fit stops the search.
void place_lists_in_order(ReadingState& state, const std::vector<const InputSpec*>& open) {
  // The cursor never moves back, so lists keep the order of the inputs. With an optional vector
  // before a required matrix, [[1, 2], [3, 4]] passes over the vector, binds the matrix and leaves
  // the cursor behind it.
  std::size_t cursor = 0;
  for (const ListValue& list : state.lists) {
    bool placed = false;
    for (std::size_t k = cursor; k < open.size(); ++k) {
      if (list_fits(*open[k], list.value.as_json())) {
        put_bound_value(state.bound, open[k]->symbol, list.value);
        cursor = k + 1;
        placed = true;
        break;
      }
      if (open[k]->required) {
        // The cursor stays on the required input so that the next list can still fill it; the
        // present list counts as unread.
        cursor = k;
        break;
      }
    }
    if (!placed) ++state.candidate.unread;
  }
}

}  // namespace

// Looks for a word, "=" or ":", and a value at i, i + 1 and i + 2, so "phi = 0.7" is found with i
// at "phi".
void read_named_values(ReadingState& state) {
  const auto& tokens = state.tokens;
  if (tokens.size() < 3) return;
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Word || !(is_symbol(tokens[i + 1], "=") || is_symbol(tokens[i + 1], ":")))
      continue;
    // A value set aside as unreadable is already counted.
    if (state.consumed[i + 2]) continue;
    const std::string& name = tokens[i].lower;
    const InputSpec* input = input_named(state.procedure, name);
    if (input == nullptr) {
      const TokenKind kind = tokens[i + 2].kind;
      // The symbol belongs to some other capability of the model. Consuming the value keeps it
      // from being placed on one of this procedure's inputs, and the unread count records that the
      // question says more than this reading uses.
      if (state.index.input_symbols.contains(name) && (kind == TokenKind::Number || kind == TokenKind::Group)) {
        state.consumed[i + 2] = true;
        ++state.candidate.unread;
      }
      continue;
    }
    std::optional<InputValue> value = named_value(state, *input, i + 2);
    if (!value) continue;
    if (state.bound.contains(input->symbol)) state.note(input->symbol + " is given twice");
    put_bound_value(state.bound, input->symbol, std::move(*value));
    // Name, sign and value go together, which keeps read_lists from collecting the same value a
    // second time.
    state.consumed[i] = state.consumed[i + 1] = state.consumed[i + 2] = true;
  }
}

void read_lists(ReadingState& state) {
  const bool has_list_inputs =
      std::ranges::any_of(state.procedure.inputs, [](const InputSpec& input) { return is_list_type(input.type); });
  read_list_values(state, has_list_inputs);
  // Worked out from what is bound so far, so an input already given by name does not compete for a
  // list.
  const std::vector<const InputSpec*> open = next_open_list_input(state.procedure, state.bound);
  // Words can only help to choose when there are at least two lists and two inputs. If they do not
  // settle every list, placement by order takes over.
  if (state.lists.size() >= 2 && open.size() >= 2 && place_lists_by_words(state, open)) return;
  place_lists_in_order(state, open);
}

}  // namespace nuvo
