/*
 * Feeds loops with items, either from a list that may change meanwhile or from a vector made up
 * front. py_iter chooses the source once, and next() follows that choice with one shared cursor.
 * Errors can come only from py_iter, as next() merely runs out.
 */
#include "py/iter.h"

#include "text.h"

namespace nuvo {

std::expected<std::vector<PyValue>, PyError> iterate_value(const PyValue& v) {
  switch (v.kind()) {
    case Kind::Str: {
      std::vector<PyValue> chars;
      // One string per code point, so a multi-byte character stays whole.
      for (char32_t c : collect_chars(str_text(v))) {
        std::string one;
        append_utf8(one, c);
        chars.push_back(make_str(std::move(one)));
      }
      return chars;
    }
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: return seq_view(v).values();
    case Kind::Dict: {
      std::vector<PyValue> keys;
      keys.reserve(dict_pairs(v).size());
      for (const auto& [key, value] : dict_pairs(v)) keys.push_back(key);
      return keys;
    }
    default: return std::unexpected(type_error("object is not iterable"));
  }
}

std::expected<PyIter, PyError> py_iter(const PyValue& v) {
  PyIter it;
  if (v.is(Kind::List)) {
    it.live_list_ = v;
    return it;
  }
  auto items = iterate_value(v);
  if (!items) return std::unexpected(std::move(items).error());
  it.owned_ = std::move(*items);
  return it;
}

std::optional<PyValue> PyIter::next() {
  if (live_list_.is(Kind::List)) {
    // Looked up afresh on each call, because the list may have grown or shrunk since.
    const SeqView items = seq_view(live_list_);
    std::size_t at = cursor_++;
    if (at < items.size()) return items[at];
    return std::nullopt;
  }
  // Items are moved out, so the vector serves a single pass.
  if (cursor_ < owned_.size()) return std::move(owned_[cursor_++]);
  return std::nullopt;
}

}  // namespace nuvo
