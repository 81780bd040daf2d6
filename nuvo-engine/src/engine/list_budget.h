#pragma once
// The one memory budget of a request: it holds at most 1 GiB at its peak,
// reading included. The heap budget (heap_budget.h) holds it: an allocation
// past it ends the request with over_budget_refusal. Before that, each
// procedure charges its list values what it holds for each of them, so that
// a list too long is refused at once with the count it may have; the reading
// of a request holds no more list values than the cheapest procedure could
// take, and a list past that is refused while it is read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_value.h"
#include "heap_budget.h"

namespace nuvo {

// The least any procedure holds per list value at its peak, whatever it
// computes (measured): the request's text, the packed double read, its
// coerced copy, the list made of it for each of the body's two runs (the
// answer and its self-check), a result list and the answer's text.
inline constexpr std::uint64_t kLeastBytesPerListValue = 80;

// The most list values a request holds, over all its lists.
inline constexpr std::size_t kMaxRequestListValues = kRequestMemoryBytes / kLeastBytesPerListValue;

// The longest request line a program reads whole. While it is read the line
// is held, and a list written as text in it once more as its input's text:
// twice the line, with room left for the program itself.
inline constexpr std::size_t kMaxRequestLineBytes = kRequestMemoryBytes / 2 - (std::size_t{48} << 20);

// The refusal of a line of `bytes` past kMaxRequestLineBytes, counted while it
// was read without being held: "the line has <bytes> bytes; at most <max> are
// read, as a longer line could need over 1 GB of memory while it is read".
std::string overlong_line_refusal(std::size_t bytes);

// The lists of a request given as JSON arrays, when some were read without
// being held (past kMaxRequestListValues): their names and their values
// together. Nothing when every list was held.
struct UnheldLists {
  std::vector<std::string_view> lists;
  std::size_t values = 0;
};
std::optional<UnheldLists> unheld_lists(std::span<const NamedInput> inputs);

// The refusal of lists read without being held, where no procedure names its
// own count: "x has <n> values; no computation accepts more than <max>, as
// more would need over 1 GB of memory", or "the lists f and y have <n> values
// together; ..." for several.
std::string unheld_lists_refusal(std::vector<std::string_view> lists, std::size_t values);

// Lists by name: "x" (or the name a procedure gives it) for one, "the lists f
// and y" (sorted) for several.
std::string list_names(std::vector<std::string_view> lists);

// The verb of a subject that names a list: " has " or " have ", as its head
// noun, its last word before any "of", asks ("the measured positions have",
// "the series has", "the list of alphas has").
std::string_view has_or_have(std::string_view subject);

// Why a bound refuses more: kNeedsOverMemory, or kTakesOverHalfAMinute.
inline constexpr std::string_view kNeedsOverMemory = "need over 1 GB of memory";
inline constexpr std::string_view kTakesOverHalfAMinute = "take more than about half a minute";

// The sentence of a bound on a count: "<subject><verb><size><unit>; with
// <given> this computation accepts at most <most>, as more would <because>"
// ("with <given> " left out when `given` is empty), as in "x has 12 values;
// this computation accepts at most 10, ...".
std::string bound_sentence(std::string_view subject, std::string_view verb, std::int64_t size,
                           std::string_view unit, std::int64_t most, std::string_view given,
                           std::string_view because);

// bound_sentence for list values: "x has <values> values; ..." for one list
// ("the measurements have ..." for a list given its name), "the lists f and y
// have <values> values together; ..." for several.
std::string lists_bound_sentence(std::vector<std::string_view> lists, std::int64_t values, std::int64_t most,
                                 std::string_view given, std::string_view because);

// What a bound on lists written long depends on: "<characters> characters a
// value in its text", or "... in their texts" for several lists.
std::string characters_a_value(std::uint64_t characters, std::size_t lists);

// The refusal of a request whose computation passed the heap budget where
// no count that fits can be named, naming the lists given: "x would need over
// 1 GB of memory in this computation; give fewer values", "the lists f and y
// would need ...", or, with no list, "these inputs would need over 1 GB of
// memory in this computation; give smaller ones".
std::string over_budget_refusal(std::vector<std::string_view> lists);

// The refusal of a request line whose reading, or the writing of its answer,
// passed the heap budget: "the request on this line would need over 1 GB of
// memory; give fewer or shorter values".
std::string over_budget_line_refusal();

}  // namespace nuvo
