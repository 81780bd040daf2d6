#include "pyre/engine.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <new>

#include "panic.h"

namespace nuvo {

namespace {

// The backtracking allowance of one search: a pattern that needs more fails
// with an error instead of running for ages.
constexpr std::uint32_t kMatchLimit = 1'000'000;

// UTF + UCP gives "\d", "\w" and "\b" their Unicode meaning; the alternative
// circumflex lets "^" under flag m match after a final line feed, as Python's
// does; "\C" could split a code point and is refused.
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_CIRCUMFLEX | PCRE2_NEVER_BACKSLASH_C;

std::string engine_message(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (length < 0) return "engine error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

// Per-thread matching state: the match context with the limit, and one match
// data block reused by every search on the thread, grown when a pattern has
// more groups than it holds. Results are copied out before the next search.
class MatchState {
 public:
  MatchState() : context_(pcre2_match_context_create(nullptr)) {
    if (context_ == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(context_, kMatchLimit);
  }
  MatchState(const MatchState&) = delete;
  MatchState& operator=(const MatchState&) = delete;
  ~MatchState() {
    pcre2_match_data_free(data_);
    pcre2_match_context_free(context_);
  }

  pcre2_match_context* context() const { return context_; }
  pcre2_match_data* data_for(std::uint32_t pairs) {
    if (pairs > pairs_) {
      pcre2_match_data_free(data_);
      data_ = pcre2_match_data_create(pairs, nullptr);
      if (data_ == nullptr) throw std::bad_alloc();
      pairs_ = pairs;
    }
    return data_;
  }

 private:
  pcre2_match_context* context_;
  pcre2_match_data* data_ = nullptr;
  std::uint32_t pairs_ = 0;
};

MatchState& match_state() {
  thread_local MatchState state;
  return state;
}

pcre2_compile_context* compile_context() {
  struct Holder {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    Holder() {
      if (context == nullptr) throw std::bad_alloc();
      pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { pcre2_compile_context_free(context); }
  };
  thread_local Holder holder;
  return holder.context;
}

std::uint32_t info_u32(const pcre2_code* code, std::uint32_t what) {
  std::uint32_t value = 0;
  pcre2_pattern_info(code, what, &value);
  return value;
}

}  // namespace

PyError re_error(std::string_view description) {
  std::string message = "re.error: ";
  message += description;
  return other_error(std::move(message));
}

EngineProgram& EngineProgram::operator=(EngineProgram&& other) noexcept {
  if (this != &other) {
    pcre2_code_free(code_);
    code_ = std::exchange(other.code_, nullptr);
  }
  return *this;
}

EngineProgram::~EngineProgram() { pcre2_code_free(code_); }

std::size_t EngineProgram::group_slots() const {
  return info_u32(code_, PCRE2_INFO_CAPTURECOUNT) + std::size_t{1};
}

std::vector<GroupName> EngineProgram::group_names() const {
  const std::uint32_t count = info_u32(code_, PCRE2_INFO_NAMECOUNT);
  const std::uint32_t entry_size = info_u32(code_, PCRE2_INFO_NAMEENTRYSIZE);
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code_, PCRE2_INFO_NAMETABLE, &table);
  std::vector<GroupName> names;
  names.reserve(count);
  // Each entry: the group number in two bytes, then the name ending in a zero
  // byte. The table is sorted by name; callers want group order.
  for (std::uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR entry = table + std::size_t{i} * entry_size;
    const std::size_t number = (std::size_t{entry[0]} << 8) | entry[1];
    names.push_back({std::string(reinterpret_cast<const char*>(entry + 2)), number});
  }
  std::ranges::sort(names, {}, &GroupName::number);
  return names;
}

std::expected<std::optional<CaptureSet>, PyError> EngineProgram::search(
    std::string_view text, std::size_t start, Anchoring anchoring, bool text_checked) const {
  MatchState& state = match_state();
  const std::size_t slots = group_slots();
  pcre2_match_data* data = state.data_for(static_cast<std::uint32_t>(slots));
  std::uint32_t options = 0;
  if (anchoring == Anchoring::AtStart) options |= PCRE2_ANCHORED;
  if (text_checked) options |= PCRE2_NO_UTF_CHECK;
  const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                             options, data, state.context());
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) return std::unexpected(re_error(engine_message(rc)));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  CaptureSet captures(slots);
  // Pairs from rc on belong to groups that did not take part.
  for (std::size_t g = 0; g < static_cast<std::size_t>(rc) && g < slots; ++g) {
    const PCRE2_SIZE s = ovector[2 * g];
    const PCRE2_SIZE e = ovector[2 * g + 1];
    if (s != PCRE2_UNSET && s <= e) captures[g] = ByteSpan{s, e};
  }
  // Every caller reads group 0 of a match.
  if (!captures[0]) panic("the engine reports the span of a match");
  return captures;
}

std::expected<EngineProgram, PyError> compile_form(std::string_view form) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(form.data()), form.size(),
                                       kCompileOptions, &code, &offset, compile_context());
  if (compiled == nullptr) return std::unexpected(re_error(engine_message(code)));
  return EngineProgram(compiled);
}

}  // namespace nuvo
