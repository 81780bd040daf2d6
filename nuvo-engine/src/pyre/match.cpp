/*
 * Runs compiled patterns over a text and turns the byte spans they report into Python values. A
 * caller's code point position becomes a byte offset once, at the start, and everything after that
 * works in bytes. Whole-text work goes through collect_captures, which re_split uses and
 * re_findall uses from offset 0, while scan_from serves findall from a later start. Both loops
 * must move their offset forward after every match, or an empty match would be found again
 * forever.
 */
#include "pyre/match.h"

#include <algorithm>

namespace nuvo {

namespace {

// An empty match moves the search past the code point at its end (one byte
// past the end of the text, which ends the loop).
std::size_t step_after_empty(std::string_view text, std::size_t offset) {
  return offset < text.size() ? code_point_bytes(text, offset) : 1;
}

PyValue piece(std::string_view subject, std::size_t start, std::size_t end) {
  return span_str(subject, {start, end});
}

// The text of a group for findall: '' when it did not take part.
PyValue findall_group(std::string_view subject, const std::optional<ByteSpan>& span) {
  return span ? span_str(subject, *span) : make_str({});
}

PyValue findall_item(std::string_view subject, const CaptureSet& captures) {
  // Slot 0 is the whole match, so a pattern with two groups has three slots and gives 2 here.
  const std::size_t groups = captures.size() - 1;
  if (groups == 0) return span_str(subject, *captures[0]);
  if (groups == 1) return findall_group(subject, captures[1]);
  std::vector<PyValue> items;
  items.reserve(groups);
  for (std::size_t g = 1; g <= groups; ++g) items.push_back(findall_group(subject, captures[g]));
  return make_tuple(std::move(items));
}

// A plain scan from byte `start`: every match is kept, an empty one moves the
// search one code point on.
std::expected<std::vector<CaptureSet>, PyError> scan_from(const CompiledPattern& pattern,
                                                          std::string_view subject,
                                                          std::size_t start) {
  std::vector<CaptureSet> matches;
  bool checked = false;
  // The bound is inclusive so that an empty match at the very end of the text is still found. The
  // step of 1 from there ends the loop.
  for (std::size_t p = start; p <= subject.size();) {
    NUVO_TRY(found, pattern.search_form.search(subject, p, Anchoring::Free, checked));
    checked = true;
    if (!found) break;
    const ByteSpan whole = *(*found)[0];
    p = whole.end > whole.start ? whole.end : whole.end + step_after_empty(subject, whole.end);
    matches.push_back(std::move(*found));
  }
  return matches;
}

}  // namespace

std::size_t code_point_bytes(std::string_view text, std::size_t offset) {
  // The cast matters where char is signed: a lead byte such as 0xE2 would compare as negative and
  // count as one byte.
  const auto lead = static_cast<unsigned char>(text[offset]);
  std::size_t length = 1;
  if (lead >= 0xF0) length = 4;
  else if (lead >= 0xE0) length = 3;
  else if (lead >= 0xC0) length = 2;
  // The clamp keeps a sequence cut off by the end of the text from reaching past it: 0xE2 as the
  // last byte gives 1, not 3.
  return std::min(length, text.size() - offset);
}

std::size_t char_range_to_bytes(std::string_view text, std::int64_t pos) {
  if (pos <= 0) return 0;
  // For "aéb" and pos 2, the code points start at bytes 0, 1 and 3, so the result is 3.
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each byte that is not a continuation byte starts a code point.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == pos) return i;
      ++seen;
    }
  }
  return text.size();
}

PyResult re_match(const CompiledPattern& pattern, MatchMode mode, const PyValue& subject,
                  std::int64_t pos) {
  const std::string_view text = str_text(subject);
  const std::size_t start = char_range_to_bytes(text, pos);
  // Fullmatch needs its own compiled form because the end condition must take part in
  // backtracking: "a|ab" on "ab" would otherwise stop at "a". The forms with "\A" serve only
  // offset 0, since "\A" cannot hold further on.
  const EngineProgram* program = &pattern.search_form;
  Anchoring anchoring = Anchoring::Free;
  if (start == 0) {
    if (mode == MatchMode::Match) program = &pattern.match_form;
    if (mode == MatchMode::Fullmatch) program = &pattern.fullmatch_form;
  } else if (mode != MatchMode::Search) {
    // The match must begin at pos: only that start is tried.
    if (mode == MatchMode::Fullmatch) program = &pattern.tail_form;
    anchoring = Anchoring::AtStart;
  }
  NUVO_TRY(found, program->search(text, start, anchoring, false));
  if (!found) return make_none();
  if (anchoring == Anchoring::AtStart && (*found)[0]->start != start) return make_none();
  return make_match(pattern, subject, std::move(*found));
}

std::expected<std::vector<CaptureSet>, PyError> collect_captures(const CompiledPattern& pattern,
                                                                 std::string_view subject) {
  std::vector<CaptureSet> matches;
  // Unset until a match is kept, so an empty match at offset 0 is not skipped. For "x*" on "axb"
  // the spans kept are (0,0), (1,2) and (3,3). The empty match at 2 is dropped because the "x"
  // ended there; scan_from would keep it.
  std::optional<std::size_t> previous_end;
  bool checked = false;
  for (std::size_t p = 0; p <= subject.size();) {
    NUVO_TRY(found, pattern.search_form.search(subject, p, Anchoring::Free, checked));
    checked = true;
    if (!found) break;
    const ByteSpan whole = *(*found)[0];
    if (whole.end > whole.start) {
      p = whole.end;
    } else {
      p = whole.end + step_after_empty(subject, whole.end);
      if (previous_end == whole.end) continue;
    }
    previous_end = whole.end;
    matches.push_back(std::move(*found));
  }
  return matches;
}

PyResult re_findall(const CompiledPattern& pattern, std::string_view subject, std::int64_t pos) {
  const std::size_t start = char_range_to_bytes(subject, pos);
  NUVO_TRY(matches, start == 0 ? collect_captures(pattern, subject) : scan_from(pattern, subject, start));
  std::vector<PyValue> items;
  items.reserve(matches.size());
  for (const CaptureSet& captures : matches) items.push_back(findall_item(subject, captures));
  return make_list(std::move(items));
}

PyResult re_split(const CompiledPattern& pattern, std::string_view subject, std::int64_t maxsplit) {
  NUVO_TRY(matches, collect_captures(pattern, subject));
  std::vector<PyValue> pieces;
  std::size_t last = 0;
  std::int64_t splits = 0;
  for (const CaptureSet& captures : matches) {
    // The check comes before a piece is added, so splitting "a,b,c" on "," with maxsplit 1 gives
    // "a" and then "b,c" as the rest.
    if (maxsplit > 0 && splits == maxsplit) break;
    pieces.push_back(piece(subject, last, captures[0]->start));
    for (std::size_t g = 1; g < captures.size(); ++g)
      pieces.push_back(captures[g] ? span_str(subject, *captures[g]) : make_none());
    last = captures[0]->end;
    ++splits;
  }
  // Added even when empty: a text without a match comes back as one piece, and a match at the very
  // end leaves a final ''.
  pieces.push_back(piece(subject, last, subject.size()));
  return make_list(std::move(pieces));
}

PyValue span_str(std::string_view subject, ByteSpan span) {
  return make_str(std::string(subject.substr(span.start, span.end - span.start)));
}

PyValue make_match(const CompiledPattern& pattern, const PyValue& subject, CaptureSet captures) {
  // The group names are copied into the box, so lookups by name still work once the pattern is
  // gone.
  return PyValue::boxed(Kind::Match, new MatchResult(std::move(captures), pattern.group_names, subject));
}

}  // namespace nuvo
