#pragma once
// The most list values the window's form takes. A pasted series is held by
// the form, by the clipboard, by the job's copy of the form and by the
// engine's request, and the toolkit holds it some five times over while the
// field is edited; the job then holds its values, the answer and the figures
// planned from them. The bound keeps the largest series the form takes,
// pasted and then computed with its figures, within 1 GiB of the whole
// process (measured with tools/window_paste_memory.py, at 7, 9 and 19
// characters a value: at 9, 2,000,000 values were answered and 2,250,000
// passed the job's budget).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compute/form_model.h"
#include "compute/job_turn.h"

namespace qorven {

// What the window holds with a capability page open.
inline constexpr std::uint64_t kWindowHeldBytes = std::uint64_t{160} << 20;
// That and a job's slack, which its heap budget leaves out.
inline constexpr std::uint64_t kFormFixedBytes = kWindowHeldBytes + kUncountedJobBytes;
// What it holds for each character of the form's list texts.
inline constexpr std::uint64_t kFormBytesPerListCharacter = 6;
// What a job holds for each list value beyond its text.
inline constexpr std::uint64_t kFormBytesPerListValue = 420;

// What the window holds, before a job, with list texts of `characters`
// characters in its form.
std::uint64_t window_held_bytes(std::uint64_t characters);

// A row whose text is a list of values.
bool is_list_row(const FormRow& row);

// The values written in a list text: its runs of characters between
// separators (commas, brackets, semicolons and white space).
std::size_t list_text_values(std::string_view text);

// The longest text a one-line field draws: the toolkit draws no text of
// 2 MiB or more, so such a field would look empty while the form holds it.
inline constexpr std::size_t kLongestDrawnFieldText = (std::size_t{2} << 20) - 1;

// What a field shows in place of a text too long to draw, so that Compute
// never answers for a series the user cannot see: "2,000,000 values,
// 21,000,000 characters: too long to show here". Nothing for a text the field
// draws.
std::optional<std::string> undrawn_text_summary(std::string_view text);

// The refusal of `text` put in place of `row`'s text, when the form's list
// texts would then hold more than the window computes within 1 GiB, with the
// count the form's computation answers at the texts' characters a value:
// "x has <n> values; with <c> characters a value in its text this
// computation accepts at most <m>, as more would need over 1 GB of memory"
// (or "the lists f and y have <n> values together; ... in their texts ...").
// That count is the window's own or, where smaller, the engine's for the
// form's procedure at its settings as they stand, in the budget its job would
// have; where the engine's time bound is the smaller, the sentence names it
// ("...; this computation accepts at most <m>, as more would take more than
// about half a minute"). Nothing when the text fits, or when the row holds no
// list.
std::optional<std::string> list_text_refusal(const CapabilityForm& form, const FormRow& row, std::string_view text);

// The same sentence for the form's list texts as they are, when they hold
// more than `budget` bytes at the form's charges: a job that passed its heap
// budget names the count that fits in it. Nothing when they fit, or when the
// form holds no list.
std::optional<std::string> list_texts_refusal(const CapabilityForm& form, std::uint64_t budget);

}  // namespace qorven
