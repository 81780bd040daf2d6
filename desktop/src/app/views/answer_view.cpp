/*
 * Turns a computed answer into the cards of a capability page: values, explanation and figures.
 * The upper half is pure text work, in which shown_explanation finds bracketed lists and
 * unbracketed runs of numbers and shortens the long ones. It calls itself through append_entries
 * for the entries of a list, so nested lists are shortened by the same rule. The draw functions
 * below only read their arguments and keep no state between frames.
 */
#include "app/views/answer_view.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "app/shell.h"
#include "app/views/widgets.h"
#include "text.h"

namespace qorven {
namespace {

constexpr std::size_t kLongestValue = 1500;
constexpr float kTitleSize = 17.0f;

// The number with `decimals` decimals, rounded.
std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Lists in an explanation are the input or output values written out; a long
// series would fill screens before the figures.
constexpr std::size_t kLongList = 20;
constexpr std::size_t kListHead = 8;
// Head and tail together must stay below kLongList, or the two ends of a shortened list would
// overlap. At 21 entries, the first 8 and the last 4 are shown and 9 left out.
constexpr std::size_t kListTail = 4;

// A bracketed list of an explanation: its entries (as written, nested lists
// whole) and where it ends.
struct WrittenList {
  // Views into the text that was read, not copies, so that text must outlive the list. Runs of
  // numbers without brackets use this type too, with nested left false.
  std::vector<std::string_view> entries;
  std::size_t end = 0;  // just after the closing bracket
  bool nested = false;
};

// The list whose "[" is at `open`; none when its brackets do not close.
std::optional<WrittenList> read_list(std::string_view text, std::size_t open) {
  // Splits only at commas of depth 1, so "[1, [2, 3]]" gives the entries "1" and "[2, 3]", with
  // nested set and end at 11.
  WrittenList list;
  std::size_t depth = 0;
  std::size_t entry = open + 1;
  for (std::size_t at = open; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '[') {
      if (++depth > 1) list.nested = true;
    } else if (c == ']' || (c == ',' && depth == 1)) {
      // The depth drops only for a closing bracket, and an inner one ends no entry. The order of
      // the two tests matters: a comma must not change the depth.
      if (c == ']' && --depth > 0) continue;
      std::string_view written = text.substr(entry, at - entry);
      while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
      // Keeps "[]" and "[ ]" at zero entries, while an empty entry next to a comma still counts:
      // "[1,]" has two.
      if (c == ',' || !written.empty() || !list.entries.empty()) list.entries.push_back(written);
      entry = at + 1;
      if (c == ']') {
        list.end = at + 1;
        return list;
      }
    }
  }
  return std::nullopt;
}

void append_entries(std::string& out, const std::vector<std::string_view>& entries, std::size_t from,
                    std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += ", ";
    // An entry no longer includes the brackets around it, so each level of the recursion works on
    // a shorter text and it ends.
    out += shown_explanation(entries[i]);
  }
}

// The entries as shown, and after a shortened list its count (" (21 values)").
std::string shown_entries(const WrittenList& list) {
  const std::size_t count = list.entries.size();
  std::string out;
  if (count <= kLongList) {
    append_entries(out, list.entries, 0, count);
    return out;
  }
  // Only lists of more than kLongList entries get here, so the subtraction for the tail cannot go
  // below zero.
  append_entries(out, list.entries, 0, kListHead);
  out += ", …, ";
  append_entries(out, list.entries, count - kListTail, count);
  return out;
}

std::string count_note(const WrittenList& list) {
  const std::size_t count = list.entries.size();
  if (count <= kLongList) return "";
  // A list that contains lists counts its outer entries only, hence the other word.
  return " (" + grouped_count(count) + (list.nested ? " entries)" : " values)");
}

std::string shown_list(const WrittenList& list) { return "[" + shown_entries(list) + "]" + count_note(list); }

bool is_digit_at(std::string_view text, std::size_t at) {
  return at < text.size() && nuvo::is_ascii_digit(static_cast<unsigned char>(text[at]));
}

std::size_t digits_end(std::string_view text, std::size_t at) {
  while (is_digit_at(text, at)) ++at;
  return at;
}

// The end of a plain number written at `at` ("-1.5e-3"); `at` for none.
std::size_t number_end(std::string_view text, std::size_t at) {
  // A minus counts only when a digit follows; otherwise the function returns `at`, which callers
  // take as no number.
  const std::size_t digits = at < text.size() && text[at] == '-' ? at + 1 : at;
  std::size_t end = digits_end(text, digits);
  if (end == digits) return at;
  // The point belongs to the number only if a digit follows, so the full stop in "is 5." stays
  // outside.
  if (end < text.size() && text[end] == '.' && is_digit_at(text, end + 1)) end = digits_end(text, end + 1);
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    // Looks past an optional sign for the exponent's first digit. In "-1.5e-3" the e is at 4 and
    // the digit at 6, so the end is 7; with no digit there, the e is left out.
    const std::size_t sign = end + 1 < text.size() && (text[end + 1] == '-' || text[end + 1] == '+') ? end + 2 : end + 1;
    if (is_digit_at(text, sign)) end = digits_end(text, sign);
  }
  return end;
}

bool continues_word(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return nuvo::is_ascii_letter(byte) || nuvo::is_ascii_digit(byte) || c == '_';
}

// The numbers of a run "a, b, c" that starts at `at` and where it ends; no
// numbers when none starts there.
WrittenList read_number_run(std::string_view text, std::size_t at) {
  WrittenList run;
  run.end = at;
  for (std::size_t from = at;;) {
    const std::size_t end = number_end(text, from);
    // A number that runs into a word is not part of the run: "4, 9, 2x" yields 4 and 9, and
    // run.end stays just after the 9, so ", 2x" is left as it was.
    if (end == from || (end < text.size() && continues_word(text[end]))) break;
    run.entries.push_back(text.substr(from, end - from));
    run.end = end;
    // The separator has to be exactly a comma and one space; "4,9" ends the run after the 4.
    if (text.substr(end, 2) != ", ") break;
    from = end + 2;
  }
  return run;
}

// A series written out without brackets ("the series 4, 9, 2, …") is
// shortened as a list is, without the brackets.
std::string shown_number_runs(std::string_view text) {
  std::string out;
  // Everything before this position is already in `out`. Text between two shortened runs is copied
  // unchanged when the next one is found, or at the end.
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A run may start only where a number does, not in the middle of "x12", after the point of
    // "1.5" or after the minus of "-5".
    if (at > 0 && (continues_word(text[at - 1]) || text[at - 1] == '.' || text[at - 1] == '-')) continue;
    const WrittenList run = read_number_run(text, at);
    if (run.entries.size() <= kLongList) continue;
    out += text.substr(copied, at - copied);
    out += shown_entries(run) + count_note(run);
    copied = run.end;
    // One less than the end, because the loop's own step adds it back.
    at = run.end - 1;
  }
  return out + std::string(text.substr(copied));
}

}  // namespace

std::string shown_explanation(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t open = text.find('['); open != std::string_view::npos; open = text.find('[', at)) {
    const std::optional<WrittenList> list = read_list(text, open);
    // With a bracket that never closes there is no telling where the list ends, so the remaining
    // text, that bracket included, is treated as plain text.
    if (!list) break;
    out += shown_number_runs(text.substr(at, open - at));
    out += shown_list(*list);
    at = list->end;
  }
  out += shown_number_runs(text.substr(at));
  return out;
}

std::string_view outcome_title(std::string_view outcome) {
  struct Title {
    std::string_view outcome, title;
  };
  static constexpr Title kTitles[] = {
      {"SOLVED", "Answer"},
      {"NO_SOLUTION", "No admissible answer"},
      {"UNRECOGNIZED_FORMAT", "Not understood"},
      {"AMBIGUOUS", "More than one reading"},
      {"OUT_OF_SCOPE", "Outside this model"},
      {"INVALID_INPUT", "An input cannot be used"},
      {"MISSING_INPUT", "A value is missing"},
  };
  for (const Title& entry : kTitles)
    if (entry.outcome == outcome) return entry.title;
  // An outcome that is not in the table still gets a title.
  return "Not computed";
}

std::string timing_line(double elapsed_ms) {
  // Fewer decimals for longer times: 0.42 stays "0.42", 12.34 becomes "12.3" and 250.4 becomes
  // "250".
  const int decimals = elapsed_ms < 1.0 ? 2 : elapsed_ms < 100.0 ? 1 : 0;
  return "Computed in " + fixed(elapsed_ms, decimals) + " ms on this computer.";
}

std::string shown_value_text(std::string_view text) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < text.size(); ++chars) {
    // Counts UTF-8 sequences, not bytes, so the cut cannot split a character. The test runs only
    // while text is left, so a value of exactly 1500 characters is shown whole, without the
    // ellipsis.
    if (chars == kLongestValue) return std::string(text.substr(0, at)) + " …";
    // Step over one UTF-8 sequence: a lead byte and its continuation bytes.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text);
}

std::string copied_value_text(const ValueRow& row) {
  // Copies the full text, not the shortened one on screen.
  return row.unit.empty() ? row.full_text : row.full_text + " " + row.unit;
}

std::string assumptions_line(const std::vector<std::string>& assumptions) {
  std::string line = "Assumes: ";
  for (std::size_t i = 0; i < assumptions.size(); ++i) {
    if (i > 0) line += "; ";
    line += assumptions[i];
  }
  return line;
}

std::size_t figure_columns(float width) { return width >= 900.0f ? 2 : 1; }

bool shows_no_figure_note(const std::optional<ComputedAnswer>& answer, bool computing, std::size_t figures) {
  // An unsolved answer shows its own message instead, and during a computation figures may still
  // arrive.
  return figures == 0 && answer && answer->solved && !computing;
}

void draw_value_row(std::size_t index, const ValueRow& row, const Palette& palette) {
  begin_frame(ImVec2(12.0f, 8.0f), 8.0f, palette.inset, 0);
  std::vector<TextRun> runs{{row.name, mono(17.0f, palette.accent)},
                            {" = ", mono(17.0f, palette.muted)},
                            {shown_value_text(row.text), bold(19.0f, palette.text)}};
  if (!row.unit.empty()) runs.push_back({" " + row.unit, TextStyle{body().family, 16.0f, palette.text}});
  // The rows reuse the names "value" and "copy", so the index keeps their toolkit identifiers
  // apart.
  ImGui::PushID(static_cast<int>(index));
  if (runs_label("value", runs, ImGui::GetContentRegionAvail().x - 60.0f)) tooltip(row.full_text);
  if (ImGui::BeginPopupContextItem("copy")) {
    if (ImGui::Button("Copy")) {
      ImGui::SetClipboardText(copied_value_text(row).c_str());
      ImGui::CloseCurrentPopup();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Copy every digit");
    ImGui::EndPopup();
  }
  ImGui::PopID();
  if (!row.meaning.empty()) wrapped_label(row.meaning, body(palette.muted));
  end_frame();
}

void draw_answer_card(const ComputedAnswer& answer, const Palette& palette) {
  label(outcome_title(answer.outcome), bold(kTitleSize, answer.solved ? palette.good : palette.bad));
  if (!answer.solved) {
    wrapped_label(answer.message, body());
    // Without a solution the message takes the place of values, assumptions and timing.
    return;
  }
  for (std::size_t i = 0; i < answer.values.size(); ++i) {
    draw_value_row(i, answer.values[i], palette);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
  }
  if (!answer.heading.empty()) wrapped_label(answer.heading, small(palette.muted));
  if (!answer.assumptions.empty()) wrapped_label(assumptions_line(answer.assumptions), small(palette.muted));
  wrapped_label(timing_line(answer.elapsed_ms), small(palette.muted));
}

void draw_explanation_card(std::string_view explanation) {
  label("What this means", bold(kTitleSize));
  wrapped_label(shown_explanation(explanation), body());
}

void draw_figure_card(const ShownFigure& figure, const Palette& palette) {
  wrapped_label(figure.title, bold(15.0f));
  // The width test also guards the division by pixels_wide below. The title and caption are shown
  // even without an image.
  if (!figure.texture || !figure.image || figure.image->width == 0) {
    wrapped_label("This figure could not be drawn.", body(palette.bad));
  } else {
    const float pixels_wide = static_cast<float>(figure.image->width);
    // At most 0.8 of the image's pixel width, and never wider than the card. An image of 1000 x
    // 600 is shown as 800 x 480 where there is room, and as 700 x 420 in 700 pixels.
    const float width = std::min(ImGui::GetContentRegionAvail().x, 0.8f * pixels_wide);
    ImGui::Image(figure.texture->id(),
                 ImVec2(width, width * static_cast<float>(figure.image->height) / pixels_wide));
  }
  if (!figure.caption.empty()) wrapped_label(figure.caption, small(palette.muted));
}

void draw_figures_section(const CapabilityPage& page, const Palette& palette) {
  if (page.figures.empty()) {
    if (shows_no_figure_note(page.answer, page.computing, 0))
      wrapped_label("No figure is drawn for these inputs.", small(palette.muted));
    return;
  }
  section_label(palette.muted, "Figures for these inputs");
  const std::size_t columns = figure_columns(ImGui::GetContentRegionAvail().x);
  // Each row of cards is a table of its own. Five figures in two columns start tables at 0, 2 and
  // 4, the last with one cell filled; PushID tells the equally named tables apart.
  for (std::size_t first = 0; first < page.figures.size(); first += columns) {
    ImGui::PushID(static_cast<int>(first));
    if (ImGui::BeginTable("figures", static_cast<int>(columns), ImGuiTableFlags_SizingStretchSame)) {
      for (std::size_t i = first; i < std::min(first + columns, page.figures.size()); ++i) {
        ImGui::TableNextColumn();
        begin_card(palette.surface, palette.border);
        draw_figure_card(page.figures[i], palette);
        end_card();
      }
      // EndTable may be called only when BeginTable returned true, unlike End for windows.
      ImGui::EndTable();
    }
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
  }
}

}  // namespace qorven
