#pragma once
// The one memory budget of a request: it holds at most 1 GiB at its peak,
// reading included. Each procedure charges its list values what it holds for
// each of them; the reading of a request holds no more list values than the
// cheapest procedure could take, and a list past that is refused while it is
// read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/input_value.h"

namespace nuvo {

inline constexpr std::uint64_t kRequestMemoryBytes = std::uint64_t{1} << 30;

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

// The refusal of a request some of whose lists were read without being held
// (past kMaxRequestListValues): "x has <n> values; no computation accepts more
// than <max>, as more would need over 1 GB of memory", or "the lists f and y
// have <n> values together; ..." when several lists were given. Nothing when
// every list was held.
std::optional<std::string> unheld_lists_refusal(std::span<const NamedInput> inputs);

// The refusal of one list of `length` values past kMaxRequestListValues,
// counted while its text was read.
std::string overlong_list_refusal(std::string_view name, std::size_t length);

}  // namespace nuvo
