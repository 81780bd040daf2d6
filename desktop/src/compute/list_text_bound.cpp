#include "compute/list_text_bound.h"

#include <algorithm>
#include <vector>

#include "engine/list_budget.h"
#include "text.h"

namespace qorven {
namespace {

constexpr std::uint64_t kFormListBytes = nuvo::kRequestMemoryBytes - kFormFixedBytes;

bool separates_values(char c) {
  return c == ',' || c == ';' || c == '[' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::uint64_t held_bytes(std::uint64_t characters, std::uint64_t values) {
  return characters * kFormBytesPerListCharacter + values * kFormBytesPerListValue;
}

}  // namespace

bool is_list_row(const FormRow& row) { return row.type == "vector" || row.type == "matrix"; }

std::size_t list_text_values(std::string_view text) {
  std::size_t values = 0;
  bool in_value = false;
  for (const char c : text) {
    const bool value_character = !separates_values(c);
    if (value_character && !in_value) ++values;
    in_value = value_character;
  }
  return values;
}

std::optional<std::string> undrawn_text_summary(std::string_view text) {
  if (text.size() <= kLongestDrawnFieldText) return std::nullopt;
  const std::size_t values = list_text_values(text);
  return nuvo::grouped_count(values) + (values == 1 ? " value, " : " values, ") +
         nuvo::grouped_count(nuvo::count_chars(text)) + " characters: too long to show here";
}

namespace {

// The refusal of list texts `texts` of `lists` when the form's charges for
// them pass `room` bytes.
std::optional<std::string> texts_refusal(std::vector<std::string_view> lists,
                                         const std::vector<std::string_view>& texts, std::uint64_t room) {
  std::uint64_t characters = 0;
  for (const std::string_view list : texts) characters += list.size();
  // A value takes a character and a separator: short texts are not counted.
  if (held_bytes(characters, characters / 2 + 1) <= room) return std::nullopt;
  std::uint64_t values = 0;
  for (const std::string_view list : texts) values += list_text_values(list);
  if (held_bytes(characters, values) <= room) return std::nullopt;

  // A text of separators alone counts as one long value.
  const std::uint64_t counted = std::max<std::uint64_t>(values, 1);
  const std::uint64_t per_value = (characters + counted - 1) / counted;
  const std::uint64_t most = room / held_bytes(per_value, 1);
  const std::string given = nuvo::characters_a_value(per_value, lists.size());
  return nuvo::lists_bound_sentence(std::move(lists), static_cast<std::int64_t>(values),
                                    static_cast<std::int64_t>(most), given, nuvo::kNeedsOverMemory);
}

}  // namespace

std::optional<std::string> list_text_refusal(const CapabilityForm& form, const FormRow& row, std::string_view text) {
  if (!is_list_row(row)) return std::nullopt;
  std::vector<std::string_view> texts{text};
  std::vector<std::string_view> lists{row.name};
  for (const FormRow& other : form.rows) {
    if (&other == &row || !is_list_row(other) || other.text.empty()) continue;
    texts.push_back(other.text);
    lists.push_back(other.name);
  }
  return texts_refusal(std::move(lists), texts, kFormListBytes);
}

std::optional<std::string> list_texts_refusal(const CapabilityForm& form, std::uint64_t budget) {
  std::vector<std::string_view> texts;
  std::vector<std::string_view> lists;
  for (const FormRow& row : form.rows) {
    if (!is_list_row(row) || row.text.empty()) continue;
    texts.push_back(row.text);
    lists.push_back(row.name);
  }
  if (lists.empty()) return std::nullopt;
  return texts_refusal(std::move(lists), texts, budget);
}

}  // namespace qorven
