/*
 * Draws text, links, hovers, frames and cards straight onto the toolkit's draw lists, with its own
 * line wrapping. wrapped_lines cuts a text into views, and the measuring and drawing functions
 * work on those same lines, so reserved space and drawn text agree; the views point into the
 * caller's text, which must outlive them. begin_frame and end_frame are a pair over a stack of
 * open frames: the content comes first, and the background is slid beneath it once its size is
 * known. Full-width frames and RegionWidth move the window's right edge and must be closed in
 * reverse order to restore it.
 */
#include "app/views/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>

#include "app/fonts.h"

namespace qorven {
namespace {

constexpr float kSectionLabelSize = 11.5f;

// A style without a colour follows the toolkit's current text colour, and so any colour a
// FontScope has pushed.
ImU32 colour_of(const TextStyle& style) { return style.colour ? *style.colour : ImGui::GetColorU32(ImGuiCol_Text); }

const char* end_of(std::string_view text) { return text.data() + text.size(); }

// One frame being drawn: its layer splitter, where it starts and how wide it
// is, and the region edges it narrowed.
struct OpenFrame {
  // Held by pointer, so that moving a frame into and out of the stack does not copy the splitter's
  // channels.
  std::unique_ptr<ImDrawListSplitter> splitter;
  ImVec2 start;
  // 0 marks a frame that shrinks to its content; end_frame then works out the width and leaves the
  // region edges alone.
  float width;
  ImVec2 margin;
  float radius;
  ImU32 fill;
  ImU32 outline;
  float saved_work_right;
  float saved_content_right;
};

// Frames nest, with the innermost at the back.
std::vector<OpenFrame>& open_frames() {
  static std::vector<OpenFrame> frames;  // UI thread only
  return frames;
}

// Moves the right edge of the current region, for the widgets and the wrapping
// inside a frame; returns the edges it replaced.
std::pair<float, float> set_region_right(float right) {
  // The toolkit's widgets and its width queries read different ones of these two edges, so both
  // move together.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const std::pair<float, float> saved{window->WorkRect.Max.x, window->ContentRegionRect.Max.x};
  window->WorkRect.Max.x = right;
  window->ContentRegionRect.Max.x = right;
  return saved;
}

float advance(const ImFont& font, float scale, const char*& at, const char* end) {
  unsigned int c = 0;
  // At least one byte is consumed, so that text the decoder gets nothing from cannot stall the
  // loops that call this.
  at += std::max(ImTextCharFromUtf8(&c, at, end), 1);
  return font.GetCharAdvance(static_cast<ImWchar>(c)) * scale;
}

// Where lines may break: at spaces, so that a number such as 0.5 or a name
// such as x_n stays on one line; in a hover also after commas, which part the
// entries of a list written without blanks ("[98.6,98.600001]").
enum class Breaks : std::uint8_t { AtSpaces, AlsoAfterCommas };

// The end of the longest run of whole words from `begin` that is at most
// `width` wide. Stops at a line feed; returns `begin` when not even the first
// word fits.
const char* words_end(const ImFont& font, float scale, const char* begin, const char* end, float width,
                      Breaks breaks) {
  const char* fits = begin;
  float x = 0.0f;
  for (const char* at = begin; at < end && *at != '\n';) {
    // Noted before advance moves `at` on to the next character.
    const bool comma = *at == ',';
    x += advance(font, scale, at, end);
    // Tested before the break is recorded, so `fits` only ever marks a run that stays within the
    // width. In "ab cd", when the d is too much, the result is the end of "ab".
    if (x > width) return fits;
    if (at == end || *at == ' ' || *at == '\n' || (comma && breaks == Breaks::AlsoAfterCommas)) fits = at;
  }
  return fits;
}

// The end of the characters from `begin` that fit in `width`, at least one:
// for a word wider than a whole line.
const char* characters_end(const ImFont& font, float scale, const char* begin, const char* end, float width) {
  const char* at = begin;
  // The first character is taken without a width test; otherwise a very narrow width would give an
  // empty cut, and wrapped_lines would never get on.
  float x = advance(font, scale, at, end);
  while (at < end && *at != '\n') {
    const char* next = at;
    x += advance(font, scale, next, end);
    if (x > width) break;
    at = next;
  }
  return at;
}

const char* skip_spaces(const char* at, const char* end) {
  while (at < end && *at == ' ') ++at;
  return at;
}

// The text's lines when it wraps at `width` (no wrapping when width <= 0).
std::vector<std::string_view> wrapped_lines(const ImFont& font, float size, std::string_view text, float width,
                                            Breaks breaks = Breaks::AtSpaces) {
  want_glyphs(text);
  // Glyph advances are stored for the font's built size, so they are scaled to the size wanted.
  const float scale = size / font.FontSize;
  const float limit = width > 0.0f ? width : FLT_MAX;
  std::vector<std::string_view> lines;
  const char* at = text.data();
  const char* end = end_of(text);
  while (true) {
    const char* cut = words_end(font, scale, at, end, limit, breaks);
    if (cut == at && at < end && *at != '\n') cut = characters_end(font, scale, at, end, limit);
    // An empty text still gives one empty line and therefore keeps the height of a line.
    lines.emplace_back(at, static_cast<std::size_t>(cut - at));
    if (cut == end) break;
    // Exactly one line feed is consumed, so blank lines survive, and so do spaces that follow it.
    // At a wrap the spaces are dropped instead.
    at = *cut == '\n' ? cut + 1 : skip_spaces(cut, end);
    // Spaces dropped at the very end add no line, but a final line feed does: "a\n" gives "a" and
    // an empty line.
    if (at == end && *cut != '\n') break;
  }
  return lines;
}

ImVec2 lines_size(const ImFont& font, float size, const std::vector<std::string_view>& lines) {
  float widest = 0.0f;
  for (std::string_view line : lines)
    widest = std::max(widest, font.CalcTextSizeA(size, FLT_MAX, 0.0f, line.data(), end_of(line)).x);
  // Lines are stacked without extra spacing; the drawing loops step down by the same `size`.
  return ImVec2(widest, size * static_cast<float>(lines.size()));
}

// What a hover's frame adds to its text: padding and outline on both sides.
ImVec2 hover_frame() {
  const ImGuiStyle& toolkit = ImGui::GetStyle();
  return ImVec2(2.0f * (toolkit.WindowPadding.x + toolkit.PopupBorderSize),
                2.0f * (toolkit.WindowPadding.y + toolkit.PopupBorderSize));
}

// Lines of text one under the other, as one item.
void draw_lines(const std::vector<std::string_view>& lines, const TextStyle& style) {
  ImFont* font = style_font(style);
  ImGui::Dummy(lines_size(*font, style.size, lines));
  // The space is already reserved, so text scrolled out of view can skip the drawing without
  // shifting the layout.
  if (!ImGui::IsItemVisible()) return;
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  ImVec2 at = ImGui::GetItemRectMin();
  for (std::string_view line : lines) {
    painter.AddText(font, style.size, at, colour_of(style), line.data(), end_of(line));
    at.y += style.size;
  }
}

}  // namespace

TextStyle body(std::optional<ImU32> colour) { return {kProportionalFamily, kBodySize, colour}; }
TextStyle small(std::optional<ImU32> colour) { return {kProportionalFamily, kSmallSize, colour}; }
TextStyle mono(float size, std::optional<ImU32> colour) { return {kMonospaceFamily, size, colour}; }
TextStyle bold(float size, std::optional<ImU32> colour) { return {kBoldFamily, size, colour}; }

ImFont* style_font(const TextStyle& style) {
  ImFont* font = font_family(*ImGui::GetIO().Fonts, style.family, style.size);
  // Falls back on the toolkit's current font when the family has none to give.
  return font != nullptr ? font : ImGui::GetFont();
}

ImVec2 text_size(std::string_view text, const TextStyle& style, float wrap) {
  const ImFont& font = *style_font(style);
  return lines_size(font, style.size, wrapped_lines(font, style.size, text, wrap));
}

FontScope::FontScope(const TextStyle& style)
    : font_(style_font(style)), previous_scale_(font_->Scale), coloured_(style.colour.has_value()) {
  // Scale belongs to the shared font object and is read when the font becomes current, so it is
  // set before the push.
  font_->Scale = style.size / font_->FontSize;
  ImGui::PushFont(font_);
  if (coloured_) ImGui::PushStyleColor(ImGuiCol_Text, *style.colour);
}

FontScope::~FontScope() {
  if (coloured_) ImGui::PopStyleColor();
  // Restored before the pop, since the font underneath may be this same one and takes its size
  // from Scale again as it becomes current. Scopes must therefore end in reverse order.
  font_->Scale = previous_scale_;
  ImGui::PopFont();
}

void label(std::string_view text, const TextStyle& style, float wrap) {
  const ImFont& font = *style_font(style);
  draw_lines(wrapped_lines(font, style.size, text, wrap), style);
}
void wrapped_label(std::string_view text, const TextStyle& style) {
  // At least 1, because a width of 0 would mean no wrapping at all.
  label(text, style, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
}

bool link(std::string_view id, std::string_view text, const TextStyle& style, ImU32 colour, float wrap) {
  ImFont* font = style_font(style);
  const std::vector<std::string_view> lines = wrapped_lines(*font, style.size, text, wrap);
  const ImVec2 size = lines_size(*font, style.size, lines);
  ImGui::PushID(id.data(), end_of(id));
  // The toolkit refuses a button without size, which an empty text would ask for.
  const bool clicked = ImGui::InvisibleButton("link", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
  ImGui::PopID();
  if (!ImGui::IsItemVisible()) return clicked;
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  ImVec2 at = ImGui::GetItemRectMin();
  for (std::string_view line : lines) {
    painter.AddText(font, style.size, at, colour, line.data(), end_of(line));
    if (hovered) {
      // Each line is underlined to its own width, not to that of the widest line.
      const float width = font->CalcTextSizeA(style.size, FLT_MAX, 0.0f, line.data(), end_of(line)).x;
      painter.AddLine(ImVec2(at.x, at.y + style.size), ImVec2(at.x + width, at.y + style.size), colour, 1.0f);
    }
    at.y += style.size;
  }
  return clicked;
}

std::string fit_with_ellipsis(std::string_view text, const TextStyle& style, float width) {
  static constexpr std::string_view kEllipsis = "…";
  want_glyphs(text);
  want_glyphs(kEllipsis);
  const ImFont& font = *style_font(style);
  const float scale = style.size / font.FontSize;
  // A text that fits comes back unchanged, so a caller can compare the result with the original to
  // learn whether it was cut.
  if (font.CalcTextSizeA(style.size, FLT_MAX, 0.0f, text.data(), end_of(text)).x <= width) return std::string(text);
  // May be negative in a very narrow space; then no character fits and the ellipsis stands alone.
  const float room = width - font.CalcTextSizeA(style.size, FLT_MAX, 0.0f, kEllipsis.data(), end_of(kEllipsis)).x;
  const char* fits = text.data();
  float x = 0.0f;
  for (const char* at = text.data(); at < end_of(text);) {
    x += advance(font, scale, at, end_of(text));
    if (x > room) break;
    // Moves on only past a whole character, so a multi-byte one is never split.
    fits = at;
  }
  // Spaces before the ellipsis are dropped: a cut after "Mean " gives "Mean…".
  std::string_view head(text.data(), static_cast<std::size_t>(fits - text.data()));
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return std::string(head) + std::string(kEllipsis);
}

std::vector<std::string_view> hover_lines(std::string_view text, float window_width) {
  // With a window 800 wide, a safe margin of 3, padding of 8 and an outline of 1, the text gets
  // 800 - 6 - 18 = 776.
  const float room = window_width - 2.0f * ImGui::GetStyle().DisplaySafeAreaPadding.x - hover_frame().x;
  const TextStyle style = body();
  return wrapped_lines(*style_font(style), style.size, text, std::max(room, 1.0f), Breaks::AlsoAfterCommas);
}

ImVec2 hover_position(ImVec2 mouse, ImVec2 hover, ImVec2 window) {
  // Clear of the cursor's arrow, as the toolkit places its own hovers.
  constexpr float kBesideCursor = 24.0f;
  constexpr float kBelowCursor = 24.0f;
  constexpr float kAboveCursor = 8.0f;
  const ImVec2 margin = ImGui::GetStyle().DisplaySafeAreaPadding;
  // Pushed left to stay inside the window: with the mouse at 780, a hover 200 wide, a window of
  // 800 and a margin of 3, x is 597. The margin is applied last, so a hover wider than the window
  // keeps its left edge in view.
  const float x = std::max(std::min(mouse.x + kBesideCursor, window.x - margin.x - hover.x), margin.x);
  const bool fits_below = mouse.y + kBelowCursor + hover.y <= window.y - margin.y;
  // Goes above the mouse when there is no room below: at y 580, with a hover 60 high in a window
  // of 600, it starts at 580 - 8 - 60 = 512.
  const float y = fits_below ? mouse.y + kBelowCursor : mouse.y - kAboveCursor - hover.y;
  return ImVec2(x, std::max(y, margin.y));
}

void tooltip(std::string_view text) {
  const ImVec2 window = ImGui::GetMainViewport()->WorkSize;
  const std::vector<std::string_view> lines = hover_lines(text, window.x);
  const TextStyle style = body();
  const ImVec2 written = lines_size(*style_font(style), style.size, lines);
  // The toolkit's own placement leaves a hover taller than the window at the
  // cursor, running past the window's right edge.
  const ImVec2 hover(written.x + hover_frame().x, written.y + hover_frame().y);
  ImGui::SetNextWindowPos(hover_position(ImGui::GetIO().MousePos, hover, window));
  ImGui::BeginTooltip();
  draw_lines(lines, style);
  ImGui::EndTooltip();
}

std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The temporary string lives until label returns, which is long enough for the line views made
// from it.
void section_label(ImU32 colour, std::string_view text) { label(upper_case(text), bold(kSectionLabelSize, colour)); }

WrapRow::WrapRow()
    : left_(ImGui::GetCursorScreenPos().x), right_(left_ + std::max(ImGui::GetContentRegionAvail().x, 1.0f)) {}

// Call it before each item with that item's width.
void WrapRow::next(float width) {
  if (!first_) {
    // Steps beside the previous item first to learn where the new one would start, and then breaks
    // the line if it would pass the right edge. The first item is never moved, however wide it is.
    ImGui::SameLine();
    if (ImGui::GetCursorScreenPos().x + width > right_) ImGui::NewLine();
  }
  first_ = false;
}

void begin_frame(ImVec2 margin, float radius, ImU32 fill, ImU32 outline, bool full_width) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  OpenFrame frame{std::make_unique<ImDrawListSplitter>(),
                  ImGui::GetCursorScreenPos(),
                  full_width ? ImGui::GetContentRegionAvail().x : 0.0f,
                  margin,
                  radius,
                  fill,
                  outline,
                  0.0f,
                  0.0f};
  // The content goes to channel 1 so that end_frame can draw the background into channel 0, which
  // the merge puts beneath it.
  frame.splitter->Split(painter, 2);
  frame.splitter->SetCurrentChannel(painter, 1);
  if (full_width) {
    const auto [work, content] = set_region_right(frame.start.x + frame.width - margin.x);
    frame.saved_work_right = work;
    frame.saved_content_right = content;
  }
  ImGui::SetCursorScreenPos(ImVec2(frame.start.x + margin.x, frame.start.y + margin.y));
  // The group lets end_frame read the extent of all the content as one item.
  ImGui::BeginGroup();
  open_frames().push_back(std::move(frame));
}

bool end_frame(const char* clickable_id) {
  // Needs a matching begin_frame; there is no check for an empty stack.
  OpenFrame frame = std::move(open_frames().back());
  open_frames().pop_back();
  ImGui::EndGroup();
  const ImVec2 inner = ImGui::GetItemRectMax();
  // A shrinking frame ends one margin to the right of its content.
  const float width = frame.width > 0.0f ? frame.width : inner.x + frame.margin.x - frame.start.x;
  const ImVec2 min = frame.start;
  const ImVec2 max(frame.start.x + width, inner.y + frame.margin.y);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  frame.splitter->SetCurrentChannel(painter, 0);
  painter->AddRectFilled(min, max, frame.fill, frame.radius);
  if (frame.outline != 0) painter->AddRect(min, max, frame.outline, frame.radius, 0, 1.0f);
  frame.splitter->Merge(painter);
  if (frame.width > 0.0f) {
    // The edges go back to the current window, so a frame must end in the window in which it
    // began.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->WorkRect.Max.x = frame.saved_work_right;
    window->ContentRegionRect.Max.x = frame.saved_content_right;
  }
  // Returns to the frame's corner and lays one item over all of it, so the layout moves past the
  // margins and the caller can treat the whole frame as the last item.
  ImGui::SetCursorScreenPos(min);
  const ImVec2 size(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f));
  if (clickable_id == nullptr) {
    ImGui::Dummy(size);
    return false;
  }
  return ImGui::InvisibleButton(clickable_id, size);
}

RegionWidth::RegionWidth(float width) {
  // The width counts from the cursor, not from the region's left edge.
  const auto [work, content] = set_region_right(ImGui::GetCursorScreenPos().x + width);
  saved_work_right_ = work;
  saved_content_right_ = content;
}

RegionWidth::~RegionWidth() {
  // As with frames, the object must be destroyed while the window it was made in is current.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->WorkRect.Max.x = saved_work_right_;
  window->ContentRegionRect.Max.x = saved_content_right_;
}

void begin_card(ImU32 fill, ImU32 border) { begin_frame(ImVec2(16.0f, 16.0f), 10.0f, fill, border); }

void end_card() { end_frame(); }

// Works in passes: the first finds a line height common to all runs, the second places the pieces,
// and the last draws them once the item's position is known. The result tells whether the text is
// hovered, not clicked.
bool runs_label(std::string_view id, const std::vector<TextRun>& runs, float wrap) {
  struct Piece {
    ImFont* font;
    float size;
    ImU32 colour;
    const char* begin;
    const char* end;
    float x;
    int line;
  };
  wrap = std::max(wrap, 1.0f);
  float ascent = 0.0f;
  float descent = 0.0f;
  for (const TextRun& run : runs) {
    want_glyphs(run.text);
    const ImFont* font = style_font(run.style);
    const float scale = run.style.size / font->FontSize;
    ascent = std::max(ascent, font->Ascent * scale);
    // The toolkit stores descent as a negative number, hence the sign.
    descent = std::max(descent, -font->Descent * scale);
  }
  const float line_height = ascent + descent;
  std::vector<Piece> pieces;
  float x = 0.0f;
  float widest = 0.0f;
  int line = 0;
  for (const TextRun& run : runs) {
    ImFont* font = style_font(run.style);
    const float scale = run.style.size / font->FontSize;
    const char* at = run.text.data();
    const char* end = at + run.text.size();
    while (at < end) {
      // Only the rest of the current line is on offer. The end of a run counts as a place to
      // break, so a word spread over two runs can part there.
      const char* cut = words_end(*font, scale, at, end, wrap - x, Breaks::AtSpaces);
      if (cut == at) {
        // The word does not fit behind earlier text, so it is tried again on a fresh line. With a
        // wrap of 100 and x at 80, a word 50 wide moves down and starts at 0; only one wider than
        // 100 is cut between characters.
        if (x > 0.0f) {
          x = 0.0f;
          ++line;
          at = skip_spaces(at, end);
          continue;
        }
        cut = characters_end(*font, scale, at, end, wrap);
      }
      const float width = font->CalcTextSizeA(run.style.size, FLT_MAX, 0.0f, at, cut).x;
      pieces.push_back({font, run.style.size, colour_of(run.style), at, cut, x, line});
      x += width;
      widest = std::max(widest, x);
      at = cut;
      // Text left over means that this line is full or met a line feed. When the run is used up
      // instead, x stays, and the next run continues on the same line.
      if (at < end) {
        x = 0.0f;
        ++line;
        at = skip_spaces(*at == '\n' ? at + 1 : at, end);
      }
    }
  }
  ImGui::PushID(id.data(), end_of(id));
  ImGui::InvisibleButton("runs", ImVec2(std::max(widest, 1.0f), line_height * static_cast<float>(line + 1)));
  ImGui::PopID();
  const bool hovered = ImGui::IsItemHovered();
  if (!ImGui::IsItemVisible()) return hovered;
  const ImVec2 origin = ImGui::GetItemRectMin();
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  for (const Piece& piece : pieces) {
    // Pieces share a baseline: with a common ascent of 12, a piece whose ascent is 9 is drawn 3
    // lower.
    const float piece_ascent = piece.font->Ascent * (piece.size / piece.font->FontSize);
    const ImVec2 at(origin.x + piece.x, origin.y + line_height * static_cast<float>(piece.line) + ascent - piece_ascent);
    painter.AddText(piece.font, piece.size, at, piece.colour, piece.begin, piece.end);
  }
  return hovered;
}

}  // namespace qorven
