#include "pyre/pattern.h"

#include <memory>
#include <unordered_map>

#include "pyre/translate.h"

namespace nuvo {

namespace {

constexpr std::int64_t kKnownFlags = kFlagIgnoreCase | kFlagMultiline | kFlagDotAll | kFlagVerbose;

struct CacheKey {
  std::string_view text;
  std::int64_t flags;
  bool operator==(const CacheKey&) const = default;
};

struct StoredKey {
  std::string text;
  std::int64_t flags;
  operator CacheKey() const { return {text, flags}; }
};

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(const CacheKey& k) const {
    return std::hash<std::string_view>{}(k.text) ^ (std::hash<std::int64_t>{}(k.flags) * 31);
  }
  std::size_t operator()(const StoredKey& k) const { return (*this)(CacheKey(k)); }
};

struct KeyEqual {
  using is_transparent = void;
  bool operator()(const CacheKey& a, const CacheKey& b) const { return a == b; }
  bool operator()(const StoredKey& a, const CacheKey& b) const { return CacheKey(a) == b; }
  bool operator()(const CacheKey& a, const StoredKey& b) const { return a == CacheKey(b); }
  bool operator()(const StoredKey& a, const StoredKey& b) const { return CacheKey(a) == CacheKey(b); }
};

// The cache holds one reference to each of its patterns, as re.Pattern
// values. Patterns may come from input text, so it is emptied when full
// rather than kept growing; a pattern already handed out lives on in its
// holders' references, and compiling again gives the same pattern.
using PatternCache = std::unordered_map<StoredKey, PyValue, KeyHash, KeyEqual>;
constexpr std::size_t kMaxCachedPatterns = 512;

PatternCache& pattern_cache() {
  thread_local PatternCache cache;
  return cache;
}

std::string flag_prefix(std::int64_t flags) {
  if (flags == 0) return {};
  std::string prefix = "(?";
  if (flags & kFlagIgnoreCase) prefix += 'i';
  if (flags & kFlagMultiline) prefix += 'm';
  if (flags & kFlagDotAll) prefix += 's';
  if (flags & kFlagVerbose) prefix += 'x';
  prefix += ')';
  return prefix;
}

PyResult build_pattern(std::string_view text, std::int64_t flags) {
  if ((flags & ~kKnownFlags) != 0) return std::unexpected(unsupported("re flags " + std::to_string(flags)));
  const std::string prefix = flag_prefix(flags);
  NUVO_TRY(translated, translate_pattern(text, flags));
  NUVO_TRY(search, compile_form(prefix + translated));
  NUVO_TRY(match, compile_form(prefix + "\\A(?:" + translated + ")"));
  NUVO_TRY(fullmatch, compile_form(prefix + "\\A(?:" + translated + ")\\z"));
  NUVO_TRY(tail, compile_form(prefix + "(?:" + translated + ")\\z"));
  // Owned until boxed: filling it in allocates, and a refusal there unwinds.
  auto pattern = std::make_unique<CompiledPattern>();
  pattern->group_count = search.group_slots() - 1;
  pattern->group_names = search.group_names();
  pattern->search_form = std::move(search);
  pattern->match_form = std::move(match);
  pattern->fullmatch_form = std::move(fullmatch);
  pattern->tail_form = std::move(tail);
  pattern->text = std::string(text);
  pattern->flags = flags;
  return PyValue::boxed(Kind::Pattern, pattern.release());
}

}  // namespace

PyResult compile_pattern(std::string_view text, std::int64_t flags) {
  PatternCache& cache = pattern_cache();
  if (auto found = cache.find(CacheKey{text, flags}); found != cache.end()) return found->second;
  NUVO_TRY(pattern, build_pattern(text, flags));
  if (cache.size() >= kMaxCachedPatterns) cache.clear();
  cache.insert_or_assign(StoredKey{std::string(text), flags}, pattern);
  return pattern;
}

}  // namespace nuvo
