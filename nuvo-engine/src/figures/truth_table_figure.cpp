/*
 * Finds boolean data in the text inputs and builds a table by solving again with changed text, one
 * solve per row. An assignment list takes precedence: its value words are rewritten for each row,
 * and the row the user typed reuses the answer already at hand. Otherwise up to three formulas are
 * probed with constant truth texts, and then their variables are replaced row by row. Both modes
 * share one row numbering, with the first variable as the most significant bit, which the cells,
 * the ring and the captions rely on. Solves draw on one budget, so the number of rows is checked
 * against the runs left before the first solve.
 */
#include "figures/truth_table_figure.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figures/assignments.h"
#include "figures/count_texts.h"
#include "figures/labels.h"
#include "figures/resolve.h"
#include "figures/sweep_ranges.h"
#include "figures/text_inputs.h"
#include "figures/truth_table_drawing.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

// Once this many formulas are found, later text inputs are not scanned, so their variables do not
// add rows.
constexpr std::size_t kMostFormulaInputs = 3;
// Five variables would need 32 rows; from there on the figure is a map, which shows a single
// column.
constexpr std::size_t kMostTableVariables = 4;
// The length limits shorten titles and the quoted input; the captions still list every variable in
// full.
constexpr std::size_t kAssignmentTitleLength = 40;
constexpr std::size_t kAssignmentTextLength = 40;
constexpr std::size_t kFormulaTitleLength = 30;

// A truth value as 1 or 0, a number as itself when finite; nothing else.
std::optional<double> truth_value(const Json& value) {
  // Booleans become 1 and 0, so that boolean and numeric answers share the same cells and
  // comparisons.
  if (value.is_bool()) return value.as_bool() ? 1.0 : 0.0;
  return json_finite_number(value);
}

// The value of the first output with the name.
std::optional<double> output_value(std::span<const OutputEntry> outputs, std::string_view name) {
  // With duplicate names the first output wins, and a missing name gives nothing, just like a
  // value that is neither boolean nor a finite number.
  const auto output = std::ranges::find(outputs, name, &OutputEntry::name);
  return output != outputs.end() ? truth_value(output->value) : std::nullopt;
}

// One re-solve, read at the named output; nothing when it was refused or failed.
std::optional<double> solved_value(EvalBudget& budget, std::span<const NamedInput> inputs, std::string_view name) {
  // Each call is one solve against the budget. The result is a plain number, so nothing refers to
  // the answer after the return.
  const std::optional<SolveResult> answer = eval_with_budget(budget, inputs);
  if (!answer) return std::nullopt;
  return output_value(answer_outputs(*budget.model, budget.key, *answer), name);
}

// Keeps a computed 0 apart from a missing value: the first has has_value set, the second does not.
TruthCell cell_of(std::optional<double> value) { return value ? TruthCell{true, *value} : TruthCell{}; }

// The truth values of row r over n variables, the first variable the most
// significant bit.
std::vector<bool> row_bits(std::size_t n, std::size_t r) {
  std::vector<bool> bits;
  // For n = 3 and r = 6 (binary 110) the shifts are 2, 1 and 0, giving true, true, false. Ring
  // rows and the user's row are built in the same order, so a change here must be made there too.
  for (std::size_t i = 0; i < n; ++i) bits.push_back(((r >> (n - 1 - i)) & 1) != 0);
  return bits;
}

// The cells with a value other than 0.
std::size_t nonzero_cells(const std::vector<TruthCell>& cells) {
  // A cell without a value is not counted, although the captions set this count against the full
  // number of rows.
  return static_cast<std::size_t>(
      std::ranges::count_if(cells, [](const TruthCell& cell) { return cell.has_value && cell.value != 0; }));
}

// A table for up to four variables, else a Karnaugh map of the last column.
std::string truth_body(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                       std::optional<std::size_t> ring, std::string_view note) {
  // The map branch reads columns.back(), so columns must not be empty. Callers put the column that
  // matters most last, because a map shows only that one.
  if (variables.size() <= kMostTableVariables) return draw_truth_table(variables, columns, ring, note);
  return draw_karnaugh_map(variables, columns.back().cells, ring, note);
}

// The output to tabulate in assignment mode: the primary output when it has
// a value, else the first output that has one.
const OutputEntry* preferred_output(std::span<const OutputEntry> outputs, std::string_view primary) {
  // The pointer returned refers into outputs and is valid only as long as they are. An output that
  // is returned has a truth value, which assignment_table relies on when it dereferences without a
  // check.
  const auto named = std::ranges::find(outputs, primary, &OutputEntry::name);
  if (named != outputs.end() && truth_value(named->value)) return &*named;
  // Reached when the primary output is absent or is, for example, a list or a text.
  const auto valued =
      std::ranges::find_if(outputs, [](const OutputEntry& output) { return truth_value(output.value).has_value(); });
  return valued != outputs.end() ? &*valued : nullptr;
}

// ---------------------------------------------------------- assignment mode

// A truth value written the way the user wrote the value word: a digit, t or
// f, or true or false, in the word's capitals.
std::string written_bit(std::string_view word, bool bit) {
  // Digits are settled first, since they have no case; the rest is decided on the lower-case form.
  if (word == "0" || word == "1") return bit ? "1" : "0";
  const std::string lower = ascii_lower(word);
  const std::string form = lower == "t" || lower == "f" ? (bit ? "t" : "f") : (bit ? "true" : "false");
  // "T" becomes "F" and "TRUE" becomes "FALSE" here, while "True" falls through to the next line
  // and becomes "False". An empty word also returns here, because all_of holds for an empty range,
  // so front() is never called on it.
  if (std::ranges::all_of(word, is_ascii_upper)) return ascii_upper(form);
  if (is_ascii_upper(word.front())) return capitalize_first(form);
  return form;
}

// The list with each value word replaced by the row's truth value.
std::string assignment_row_text(std::string_view text, const std::vector<Assignment>& assignments,
                                const std::vector<bool>& bits) {
  // Copies the text between the value words unchanged, so names, separators and spacing stay as
  // typed. For "a = 1, b = 0" and bits false, true it appends "a = ", "0", ", b = ", "1". The
  // assignments must be in text order without overlap, because at only moves forward, and bits
  // needs one entry per assignment.
  std::string out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const Assignment& assignment = assignments[i];
    const std::string_view word = text.substr(assignment.value_start, assignment.value_end - assignment.value_start);
    out.append(text.substr(at, assignment.value_start - at));
    out.append(written_bit(word, bits[i]));
    at = assignment.value_end;
  }
  // Whatever follows the last value word is kept as well; with no assignments this is the whole
  // text.
  out.append(text.substr(at));
  return out;
}

// Tabulates the preferred output over all 2^n combinations of the assigned names. The variables
// keep the order of the list, so the first name typed is the most significant bit.
std::optional<FigureSpec> assignment_table(EvalBudget& budget, const PlanContext& context, const TextInput& input,
                                           const std::vector<Assignment>& assignments, const OutputEntry& preferred) {
  std::vector<std::string> variables;
  for (const Assignment& assignment : assignments) variables.push_back(assignment.name);
  const std::size_t n = variables.size();
  const std::size_t rows = std::size_t{1} << n;
  // The user's own row needs no solve, hence the + 1: four rows can be filled with three runs.
  // Giving up here keeps a table that cannot be completed from spending any run.
  if (run_allowance(budget) + 1 < rows) return std::nullopt;

  std::size_t user_row = 0;
  for (const Assignment& assignment : assignments) {
    const std::string word = ascii_lower(std::string_view(input.text).substr(
        assignment.value_start, assignment.value_end - assignment.value_start));
    // Shifts in one bit per assignment, first name first, which is the inverse of row_bits: "a =
    // 1, b = 0" gives 1, then binary 10, so row 2. A word other than true, 1 or t in any case
    // counts as false.
    user_row = user_row << 1 | (word == "true" || word == "1" || word == "t" ? 1 : 0);
  }
  // Dereferenced without a check, so preferred must come from preferred_output, which returns only
  // outputs that have a truth value.
  const double user_value = *truth_value(preferred.value);

  TruthColumn column{preferred.name, {}};
  for (std::size_t r = 0; r < rows; ++r) {
    // Uses the answer the user already has, so the ringed cell agrees with it and costs no run.
    if (r == user_row) {
      column.cells.push_back({true, user_value});
      continue;
    }
    const std::string row_text = assignment_row_text(input.text, assignments, row_bits(n, r));
    // A refused or failed solve leaves a missing cell, and the loop goes on with the next row.
    column.cells.push_back(cell_of(
        solved_value(budget, inputs_with_text(context.request_inputs, input.name, row_text), preferred.name)));
  }
  // The user's row always has a value, so this asks for at least one successful solve besides it.
  if (std::ranges::count_if(column.cells, &TruthCell::has_value) < 2) return std::nullopt;

  const bool map = n > kMostTableVariables;
  const std::string variable_list = join_texts(variables, ", ");
  const std::string label =
      capitalize_first(strip_trailing_parenthetical(output_label(context.outputs, preferred.name)));
  const std::size_t k = nonzero_cells(column.cells);
  FigureSpec spec;
  spec.title = "Truth table: " + preferred.name + " for every value of " +
               truncate_text(variable_list, kAssignmentTitleLength);
  // The single column is the last one too, so it is drawn whether the body is a table or a map.
  spec.body = truth_body(variables, {column}, user_row, context.headline);
  spec.caption = label + " for each of the " + count_text(rows) + " assignments of 0 and 1 to " + variable_list +
                 (map ? " (cells ordered as a Karnaugh map)" : "") + ", each computed with that assignment as " +
                 input.name + " and your other inputs as entered; " + count_text(k) + " of " + count_text(rows) +
                 " give a nonzero value. " + (map ? "Ringed cell" : "Ringed row") + ": your " + input.name + " (" +
                 truncate_text(input.text, kAssignmentTextLength) + ") gives " + preferred.name + " = " +
                 number_text(user_value, kFigureDigits) + ".";
  return spec;
}

// ------------------------------------------------------------- formula mode

struct FormulaInput {
  // The offsets in uses count into text, so the two must be kept together and unchanged;
  // substitute_values cuts the text by them.
  std::string name;
  std::string text;
  std::vector<VariableUse> uses;
};

// The first three text inputs that read as boolean formulas.
std::vector<FormulaInput> formula_inputs(const std::vector<TextInput>& texts) {
  std::vector<FormulaInput> formulas;
  for (const TextInput& input : texts) {
    if (formulas.size() == kMostFormulaInputs) break;
    // A text that does not scan as a formula is skipped and does not count towards the limit.
    if (std::optional<FormulaScan> scan = scan_formula(input.text))
      formulas.push_back({input.name, input.text, std::move(scan->uses)});
  }
  return formulas;
}

// The variables of all formulas, ascending by bytes, each once.
std::vector<std::string> formula_variables(const std::vector<FormulaInput>& formulas) {
  std::vector<std::string> variables;
  for (const FormulaInput& formula : formulas)
    for (const VariableUse& use : formula.uses) variables.push_back(use.name);
  // Sorting puts equal names side by side, which unique needs in order to drop every repeat. It
  // also fixes the bit order: for "b & a" the variable a is the most significant bit, whichever
  // comes first in the text.
  std::ranges::sort(variables);
  const auto [first, last] = std::ranges::unique(variables);
  variables.erase(first, last);
  return variables;
}

// The inputs with every formula replaced by the same text.
std::vector<NamedInput> inputs_with_constant(std::span<const NamedInput> inputs,
                                             const std::vector<FormulaInput>& formulas, std::string_view text) {
  std::vector<NamedInput> changed(inputs.begin(), inputs.end());
  // Each pass starts from the result of the last one, so all formulas end up changed; with no
  // formulas the inputs come back as they were.
  for (const FormulaInput& formula : formulas) changed = inputs_with_text(changed, formula.name, std::string(text));
  return changed;
}

// The formula with every use of a variable replaced by the row's truth value
// for it (false for a name that is not among the variables).
std::string substitute_values(const FormulaInput& formula, const std::vector<std::string>& variables,
                              const std::vector<bool>& bits, std::string_view true_text,
                              std::string_view false_text) {
  // Replaces by offset and not by searching, so a variable whose name occurs inside another word
  // is not touched there. "a & b" over a and b in row 2 becomes "1 & 0" with the texts 1 and 0.
  // The uses must be in text order.
  std::string out;
  std::size_t at = 0;
  for (const VariableUse& use : formula.uses) {
    const auto variable = std::ranges::find(variables, use.name);
    // The test against end() comes first, so bits is not indexed for an unknown name.
    const bool bit = variable != variables.end() && bits.at(static_cast<std::size_t>(variable - variables.begin()));
    out.append(std::string_view(formula.text).substr(at, use.start - at));
    out.append(bit ? true_text : false_text);
    at = use.end;
  }
  out.append(std::string_view(formula.text).substr(at));
  return out;
}

// The texts the capability reads as true and false, and the answer with
// every formula true; nothing when it takes neither 1 nor true.
struct TruthTexts {
  // Views of string literals, so they stay valid when the struct is copied and returned.
  std::string_view true_text;
  std::string_view false_text;
  double all_true = 0;
};

// Solves with every formula set to the candidate's true text and keeps the first pair that yields
// a value for the output. This takes one run when 1 is accepted and two when it is not.
std::optional<TruthTexts> truth_texts(EvalBudget& budget, const PlanContext& context,
                                      const std::vector<FormulaInput>& formulas, std::string_view output) {
  for (const TruthTexts candidate : {TruthTexts{"1", "0", 0}, TruthTexts{"true", "false", 0}}) {
    const std::optional<double> value =
        solved_value(budget, inputs_with_constant(context.request_inputs, formulas, candidate.true_text), output);
    // Tests whether a value exists, not whether it is true: an answer of 0 is accepted and becomes
    // the reference for later comparisons.
    if (value) return TruthTexts{candidate.true_text, candidate.false_text, *value};
  }
  return std::nullopt;
}

// The formulas whose value the answer depends on: set to false, the answer
// changes. A formula is tested only while the runs left can still cover its
// column, the columns before it and the answer column.
std::vector<std::size_t> live_formulas(EvalBudget& budget, const std::vector<FormulaInput>& formulas,
                                       std::span<const NamedInput> base, const TruthTexts& texts,
                                       std::string_view output, std::size_t rows) {
  // Holds indexes into formulas in ascending order, which becomes the order of the columns.
  std::vector<std::size_t> live;
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const std::uint64_t allowance = run_allowance(budget);
    // Sets aside the run the test itself takes; the check for 0 keeps the unsigned subtraction
    // from wrapping around.
    const std::uint64_t runs = allowance > 0 ? allowance - 1 : 0;
    // The 2 stands for this formula's column and the answer column. With 4 rows and no live
    // formula yet, 8 runs must remain after the test, so an allowance of 9 is the least that
    // passes.
    if (runs < (live.size() + 2) * rows) continue;
    const std::optional<double> value =
        solved_value(budget, inputs_with_text(base, formulas[i].name, std::string(texts.false_text)), output);
    // A test without a value leaves the formula out, since its cells could not be read from the
    // answer.
    if (value && *value != texts.all_true) live.push_back(i);
  }
  return live;
}

// The first object output that reads as an assignment of the variables, and
// its row; nothing when no output does.
struct Ring {
  std::string output;
  // Numbered like row_bits over the same variables, so it can be handed to the drawing directly.
  std::size_t row = 0;
};

// Reads an output such as a satisfying assignment. Every member must be named after a variable and
// hold a boolean or a finite number; one other member rules out the whole object.
std::optional<Ring> assignment_in_answer(std::span<const OutputEntry> outputs,
                                         const std::vector<std::string>& variables) {
  for (const OutputEntry& output : outputs) {
    if (!output.value.is_object()) continue;
    const JsonObject& members = output.value.members();
    // An empty object would pass the all_of test below and put a ring around row 0, so it is
    // excluded here.
    if (members.empty() || members.size() > variables.size()) continue;
    const bool readable = std::ranges::all_of(members, [&](const JsonMember& member) {
      return std::ranges::find(variables, member.key) != variables.end() &&
             (member.value.is_bool() || json_finite_number(member.value));
    });
    if (!readable) continue;
    std::size_t row = 0;
    for (const std::string& variable : variables) {
      const Json* value = output.value.find(variable);
      // A variable the object leaves out counts as false, and any nonzero number as true. With
      // variables a, b, c and the members a = true, c = 1 the row is binary 101, so 5. The
      // dereference relies on the check above.
      row = row << 1 | (value != nullptr && *truth_value(*value) != 0 ? 1 : 0);
    }
    return Ring{output.name, row};
  }
  return std::nullopt;
}

// "a = 1, b = 0" for each variable and its truth value in the row.
std::string assignment_list(const std::vector<std::string>& variables, std::size_t row) {
  const std::vector<bool> bits = row_bits(variables.size(), row);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < variables.size(); ++i) texts.push_back(variables[i] + " = " + (bits[i] ? "1" : "0"));
  return join_texts(texts, ", ");
}

// Builds one column per live formula, read through the answer, and normally a last column with the
// answer itself. Needs a boolean output and between one and six variables in total.
std::optional<FigureSpec> formula_table(EvalBudget& budget, const PlanContext& context,
                                        const std::vector<TextInput>& texts) {
  const auto is_truth = [](const OutputEntry& output) { return output.value.is_bool(); };
  const auto primary = std::ranges::find(context.outputs, context.primary, &OutputEntry::name);
  // The primary output is taken only when it is boolean, else the first boolean one; numeric
  // outputs are not considered in this mode.
  const auto tabulated = primary != context.outputs.end() && is_truth(*primary)
                             ? primary
                             : std::ranges::find_if(context.outputs, is_truth);
  if (tabulated == context.outputs.end()) return std::nullopt;
  const std::string& output = tabulated->name;

  const std::vector<FormulaInput> formulas = formula_inputs(texts);
  if (formulas.empty()) return std::nullopt;
  const std::vector<std::string> variables = formula_variables(formulas);
  const std::size_t n = variables.size();
  // Tested before the shift, which also keeps the number of rows at 64 or less.
  if (n > kMostTruthVariables) return std::nullopt;
  const std::size_t rows = std::size_t{1} << n;
  // The least that is useful: one run to find the truth texts and one per row of a single column.
  if (run_allowance(budget) < rows + 1) return std::nullopt;

  const std::optional<TruthTexts> truth = truth_texts(budget, context, formulas, output);
  if (!truth) return std::nullopt;
  // The common starting point of the formula columns: with all other formulas true, a change in
  // the answer can be put down to the one being varied.
  const std::vector<NamedInput> base = inputs_with_constant(context.request_inputs, formulas, truth->true_text);
  const std::vector<std::size_t> live = live_formulas(budget, formulas, base, *truth, output, rows);

  std::vector<TruthColumn> columns;
  for (const std::size_t i : live) {
    const FormulaInput& formula = formulas[i];
    TruthColumn column{formula.name, {}};
    for (std::size_t r = 0; r < rows; ++r) {
      const std::string row_text =
          substitute_values(formula, variables, row_bits(n, r), truth->true_text, truth->false_text);
      const std::optional<double> value = solved_value(budget, inputs_with_text(base, formula.name, row_text), output);
      // The cell is the formula's truth, not the answer's. If the output is false when all
      // formulas are true, all_true is 0, and a row that answers 0 is marked 1. This works because
      // a live formula is known to change the answer when it is false.
      column.cells.push_back(value ? TruthCell{true, *value == truth->all_true ? 1.0 : 0.0} : TruthCell{});
    }
    columns.push_back(std::move(column));
  }
  // A single live formula needs no answer column: its own column already came from the same
  // solves. In every other case the answer column is added, so columns is never empty and back()
  // can be used below.
  if (formulas.size() != 1 || live.size() != 1) {
    TruthColumn column{output, {}};
    for (std::size_t r = 0; r < rows; ++r) {
      // Starts from the inputs as entered and gives all formulas the bits of the same row, so a
      // variable shared by two formulas has one value in both.
      std::vector<NamedInput> inputs = context.request_inputs;
      for (const FormulaInput& formula : formulas)
        inputs = inputs_with_text(
            inputs, formula.name,
            substitute_values(formula, variables, row_bits(n, r), truth->true_text, truth->false_text));
      column.cells.push_back(cell_of(solved_value(budget, inputs, output)));
    }
    columns.push_back(std::move(column));
  }
  // One column with two values is enough; the others may be full of missing cells.
  const bool two_values = std::ranges::any_of(columns, [](const TruthColumn& column) {
    return std::ranges::count_if(column.cells, &TruthCell::has_value) >= 2;
  });
  if (!two_values) return std::nullopt;

  const std::optional<Ring> ring = assignment_in_answer(context.outputs, variables);
  // Counts the last column, which is the answer or, for a single live formula, the formula itself;
  // the caption below makes the same distinction.
  const std::size_t k = nonzero_cells(columns.back().cells);
  const bool map = n > kMostTableVariables;
  std::vector<std::string> formula_names;
  for (const FormulaInput& formula : formulas) formula_names.push_back(formula.name);
  std::vector<std::string> formula_columns;
  for (const TruthColumn& column : columns)
    if (column.name != output) formula_columns.push_back(column.name);

  FigureSpec spec;
  spec.title = "Truth table of " + truncate_text(join_texts(formula_names, " and "), kFormulaTitleLength) +
               " over " + truncate_text(join_texts(variables, ", "), kFormulaTitleLength);
  spec.body = truth_body(variables, columns, ring ? std::optional(ring->row) : std::nullopt, context.headline);
  spec.caption = "Every assignment of true (1) and false (0) to " + join_texts(variables, ", ") + " (" +
                 count_text(rows) + (map ? " cells, ordered as a Karnaugh map" : " rows") +
                 "), each computed with the variables of " + join_texts(formula_names, " and ") +
                 " replaced by those values. ";
  // The case without an answer column: the only column belongs to the formula, so the count is of
  // rows that make the formula true.
  if (formula_columns.size() == 1 && columns.back().name != output) {
    spec.caption += "Column " + formula_columns.front() + ": the formula's value in that row; " + count_text(k) +
                    " of " + count_text(rows) + " rows make it true.";
  } else {
    // A map draws the last column alone, so formula columns are mentioned only beside a table.
    if (!map && !formula_columns.empty())
      spec.caption += "Columns " + join_texts(formula_columns, ", ") + ": each formula's value in that row; ";
    spec.caption += "column " + output + " (" + lowercase_leading_word(output_label(context.outputs, output)) +
                    "): the answer for that row's values alone; " + count_text(k) + " of " + count_text(rows) +
                    " rows give true.";
  }
  if (ring) spec.caption += " Ringed: " + ring->output + " (" + assignment_list(variables, ring->row) + ").";
  return spec;
}

}  // namespace

// Both modes are tried only when some output has a truth value. The first text input that reads as
// an assignment list decides: if its table cannot be built, the result is nothing, and neither
// later inputs nor formulas are tried.
std::optional<FigureSpec> truth_table_figure(EvalBudget& budget, const PlanContext& context) {
  const OutputEntry* preferred = preferred_output(context.outputs, context.primary);
  if (preferred == nullptr) return std::nullopt;
  const std::vector<TextInput> texts = text_inputs(context.request_inputs, context.inputs);
  for (const TextInput& input : texts) {
    if (const std::optional<std::vector<Assignment>> assignments = read_assignments(input.text))
      return assignment_table(budget, context, input, *assignments, *preferred);
  }
  return formula_table(budget, context, texts);
}

}  // namespace nuvo
