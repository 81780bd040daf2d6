#pragma once
// The figure planner: one figure request becomes up to four figures. Its
// front solves the request once (or takes the answer the thread has just
// computed), reads the answer's outputs and settles what every figure
// relies on: the answer series to plot, the headline that names the answer,
// the text output to follow and the sentence about the user's inputs.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/answer.h"
#include "engine/input_value.h"
#include "engine/timed_solve.h"
#include "figures/bars.h"
#include "figures/budget.h"
#include "figures/inputs.h"
#include "figures/spec.h"
#include "json.h"
#include "num/shown_numbers.h"
#include "pack/model.h"

namespace nuvo {

// What the planner is asked: the capability, the user's inputs in request
// order, the output asked for, and the limits "budget" and "ms".
struct FigureRequest {
  std::string key;
  std::vector<NamedInput> inputs;
  std::optional<std::string> target;
  std::optional<std::uint64_t> budget;
  std::optional<double> ms;
};

// What every figure builder reads.
struct PlanContext {
  std::string primary;
  std::vector<OutputEntry> outputs;
  std::vector<SeriesSelector> series;
  std::string headline;  // at most 64 characters
  std::vector<InputDescription> inputs;  // one per declared input
  std::optional<std::string> text_output;
  std::vector<NamedInput> request_inputs;
  // The numbers of the answer and of the inputs a figure may vary, beside
  // which a single number a text names reads in its place.
  std::vector<double> numbers;
};

// The planner's front, ready for the figure choice.
struct PlanFront {
  PlanContext context;
  std::string slug_base;
  std::string inputs_sentence;
  std::vector<SweepPlan> plans;
  EvalBudget budget;
};

// The front of the planner; nothing when the request does not solve or its
// answer has no outputs. The front keeps the request's inputs: a caller done
// with the request moves it in, so that a long list is not held twice.
std::optional<PlanFront> plan_front(const Model& model, FigureRequest request, std::optional<GivenAnswer> given);

// The figures of a request, at most four; empty when there is nothing to show.
std::vector<Figure> plan_figure(const Model& model, FigureRequest request, std::optional<GivenAnswer> given);

// The pieces of the front.
// The primary output's name: the procedure's primary, else the formula
// answer's solved_for, else empty.
std::string primary_output_name(const Model& model, std::string_view key, const SolveResult& answer);
// The outputs to plot: a finite lead output with up to two companions of the
// same unit and similar size, or the first entries of a short list output.
std::vector<SeriesSelector> answer_series(std::span<const OutputEntry> outputs, std::string_view primary);
// The first output with a short text, not named *_exact nor containing "form".
std::optional<std::string> text_output_name(std::span<const OutputEntry> outputs);

// The outputs whose numbers a text names with more digits: those an axis
// shows, as precisely as its ticks read; and the numbers beside which a
// single number of the text still reads in its place (digits_beside).
struct PreciseOutputs {
  std::vector<std::string> names;
  int digits = kFigureDigits;
  std::vector<double> beside;

  // The digits of the named output's numbers.
  int digits_of(std::string_view name) const;
};

// The line that names the answer's value, as many characters as the note
// line holds within the plot's width.
std::string plan_headline(std::span<const OutputEntry> outputs, std::string_view primary,
                          std::span<const SeriesSelector> series, const PreciseOutputs& precise = {});
// " Your inputs: a = 1, b = 2." for the first eight inputs; empty for none.
std::string inputs_sentence(std::span<const NamedInput> inputs);
// The key with every "_" replaced by "-".
std::string slug_base(std::string_view key);

// The digits a short list output's entries are written with wherever a
// figure lists them (its bars, its caption, the note): those that tell its
// first kMostValueTexts entries apart, and those a single output equal
// to one of them takes to read in its place among `beside`; nothing for an
// output that is no such list.
std::optional<int> list_output_digits(std::span<const OutputEntry> outputs, const OutputEntry& entry,
                                      std::span<const double> beside);
// The most digits of the short list outputs that hold v as an entry, so that
// a single value reads as the entry it equals; 0 when none holds it.
int listed_entry_digits(std::span<const OutputEntry> outputs, double v, std::span<const double> beside);

// name = value unit, for titles; nothing for a value without a short form.
// A list shows its first entries, at most `listed`, and ", ..." for the rest.
// Numbers have the given significant digits.
std::optional<std::string> value_phrase(const OutputEntry& entry, std::size_t listed = 4,
                                        int digits = kFigureDigits);

// A JSON number's finite double; nothing for other values or non-finite ones.
std::optional<double> json_finite_number(const Json& value);
// The elements of an array when every one is a finite number.
std::optional<std::vector<double>> json_finite_numbers(const JsonArray& items);
// A number as (v, 0), or an object with finite "re" and "im" numbers.
std::optional<std::pair<double, double>> complex_parts(const Json& value);

}  // namespace nuvo
