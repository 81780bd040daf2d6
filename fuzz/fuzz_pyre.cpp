// A Python pattern compiled and used by every matching service. The input is
// one flags byte, then pattern NUL replacement NUL subject (make_seeds.py
// writes its seeds in this form).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "py/value.h"
#include "pyre/match.h"
#include "pyre/pattern.h"
#include "pyre/sub.h"
#include "pyre/translate.h"
#include "within_budget.h"

namespace {

// The flag combination that a byte stands for.
std::int64_t flags_of(std::uint8_t byte) {
  constexpr std::array<std::int64_t, 4> kFlags = {nuvo::kFlagIgnoreCase, nuvo::kFlagMultiline, nuvo::kFlagDotAll,
                                                  nuvo::kFlagVerbose};
  std::int64_t flags = 0;
  for (std::size_t bit = 0; bit < kFlags.size(); ++bit) {
    if ((byte >> bit) & 1) flags |= kFlags[bit];
  }
  return flags;
}

// The text up to the next NUL (or the end), and the rest past it.
std::string_view take_piece(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view piece = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view pattern_text = take_piece(rest);
  const std::string_view replacement = take_piece(rest);
  const std::string_view subject = rest;

  fuzz::within_budget(data, size, [&] {
    const nuvo::PyResult pattern = nuvo::compile_pattern(pattern_text, flags_of(data[0]));
    if (!pattern) return;
    const nuvo::CompiledPattern& compiled = nuvo::pattern_of(*pattern);
    const nuvo::PyValue subject_str = nuvo::make_str(std::string(subject));
    for (const nuvo::MatchMode mode : {nuvo::MatchMode::Match, nuvo::MatchMode::Search, nuvo::MatchMode::Fullmatch}) {
      static_cast<void>(nuvo::re_match(compiled, mode, subject_str, 0));
      static_cast<void>(nuvo::re_match(compiled, mode, subject_str, 1));
    }
    static_cast<void>(nuvo::re_findall(compiled, subject, 0));
    static_cast<void>(nuvo::re_findall(compiled, subject, 1));
    static_cast<void>(nuvo::re_split(compiled, subject, 0));
    static_cast<void>(nuvo::re_split(compiled, subject, 1));
    static_cast<void>(nuvo::re_sub(compiled, nuvo::make_str(std::string(replacement)), subject_str));
  });
  return 0;
}
