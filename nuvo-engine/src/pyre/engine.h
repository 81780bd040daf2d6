#pragma once
// The regular-expression engine behind the runtime's `re` service: PCRE2 in
// UTF + UCP mode, line feed as the only newline, a backtracking limit of
// 1,000,000 steps per search. Everything PCRE2-specific stays in engine.cpp.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/value.h"

struct pcre2_real_code_8;

namespace nuvo {

// A span of byte offsets into the searched UTF-8 text, start <= end.
struct ByteSpan {
  std::size_t start;
  std::size_t end;
  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

// One entry per group number 0 .. group count; nothing for a group that did
// not take part. Group 0 is always present in a match.
using CaptureSet = std::vector<std::optional<ByteSpan>>;

struct GroupName {
  std::string name;
  std::size_t number;
  friend bool operator==(const GroupName&, const GroupName&) = default;
};

enum class Anchoring : std::uint8_t { Free, AtStart };

// One compiled program; owns the engine's code and frees it.
class EngineProgram {
 public:
  EngineProgram() = default;
  EngineProgram(EngineProgram&& other) noexcept : code_(std::exchange(other.code_, nullptr)) {}
  EngineProgram& operator=(EngineProgram&& other) noexcept;
  EngineProgram(const EngineProgram&) = delete;
  EngineProgram& operator=(const EngineProgram&) = delete;
  ~EngineProgram();

  // Capturing groups, group 0 included.
  std::size_t group_slots() const;
  // Named groups in ascending group number.
  std::vector<GroupName> group_names() const;

  // The leftmost match starting at or after byte `start` (exactly at `start`
  // when anchored); nothing when there is none. Look-behind and "\A" see the
  // whole text. `text_checked` tells that an earlier search of this text
  // from an offset at or before `start` already validated its UTF-8.
  // An engine failure (the backtracking limit, invalid UTF-8) is `Other`
  // "re.error: ...".
  std::expected<std::optional<CaptureSet>, PyError> search(std::string_view text, std::size_t start,
                                                           Anchoring anchoring,
                                                           bool text_checked) const;

 private:
  friend std::expected<EngineProgram, PyError> compile_form(std::string_view form);
  explicit EngineProgram(pcre2_real_code_8* code) : code_(code) {}
  pcre2_real_code_8* code_ = nullptr;
};

// Compiles one form text; the engine's complaint becomes `Other` "re.error: {}".
std::expected<EngineProgram, PyError> compile_form(std::string_view form);

// "re.error: " + description: the message of every engine-side failure.
PyError re_error(std::string_view description);

}  // namespace nuvo
