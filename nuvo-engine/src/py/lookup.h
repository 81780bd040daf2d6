#pragma once
// Byte-level text search and capability lookup by key.
#include <string.h>

#include <ranges>
#include <string_view>

namespace nuvo {

// True when `needle` occurs in `text` as a run of bytes; linear time.
inline bool str_contains(std::string_view needle, std::string_view text) {
  if (needle.empty()) return true;
  return ::memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

// Any record that carries its capability key as `key`.
template <class Record>
concept KeyedRecord = requires(const Record& r) {
  { r.key } -> std::convertible_to<std::string_view>;
};

// The first record whose key equals `key` byte for byte, or null.
template <std::ranges::range Records>
  requires KeyedRecord<std::ranges::range_value_t<Records>>
const std::ranges::range_value_t<Records>* find_capability(const Records& records,
                                                           std::string_view key) {
  for (const auto& record : records)
    if (std::string_view(record.key) == key) return &record;
  return nullptr;
}

}  // namespace nuvo
