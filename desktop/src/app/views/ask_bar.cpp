/*
 * Draws the question bar and turns a submitted text into a change of the app's state. Enter or the
 * Ask button leads to submit_question, which trims the text, hands it to ask_question and passes
 * the outcome to apply_question; that function keeps a refusal for the page to show, or stores the
 * reading and opens its capability. The reading must be stored before open_capability runs,
 * because that function looks at it to decide how the form is filled. The card and row functions
 * draw at the caller's cursor and hand back the link clicked, leaving it to the caller to act on
 * it.
 */
#include "app/views/ask_bar.h"

#include <imgui_stdlib.h>

#include <algorithm>

#include "app/shell.h"
#include "app/views/capability_page.h"
#include "app/fonts.h"
#include "app/views/widgets.h"
#include "text.h"

namespace qorven {
namespace {

// The links of a row of hits, after its leading text; returns the one clicked.
std::optional<CapabilityRef> hit_links(WrapRow& row, const std::vector<SearchHit>& hits, ImU32 colour,
                                       const std::function<std::string(const SearchHit&)>& text_of) {
  // The loop goes on after a click, so the row is drawn whole in that frame too.
  std::optional<CapabilityRef> chosen;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const std::string text = text_of(hits[i]);
    // A text wider than a line asks for one line's width, the same limit that link gets.
    row.next(std::min(text_size(text, small()).x, row.line_width()));
    // The index is the id, so two hits with equal text stay apart; the callers' PushID separates
    // one row of links from another.
    if (link(std::to_string(i), text, small(), colour, row.line_width()))
      chosen = CapabilityRef(hits[i].model_id, hits[i].key);
  }
  return chosen;
}

}  // namespace

std::string closest_link_text(const SearchHit& hit) { return hit.name + " (" + hit.model_display + ")"; }

std::string reading_link_text(const SearchHit& hit, std::string_view page_model_id) {
  return hit.model_id == page_model_id ? hit.name : closest_link_text(hit);
}

// The floor applies before the last 70 points come off, so the box is never narrower than 90: 600
// available gives 410 - 70 = 340, while 300 gives max(110, 160) - 70 = 90.
float question_box_width(float available) { return std::max(available - 190.0f, 160.0f) - 70.0f; }

void draw_ask_bar(ImU32 accent, DesktopApp& app, const ToolkitHandle& toolkit) {
  {
    FontScope font(bold(19.0f, accent));
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    if (ImGui::Button("QORVEN")) {
      app.page = HomePage{};
      // With no reading stored, a later open_capability loads the worked example instead of
      // filling the form from the old question.
      app.ask_result.reset();
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Home");
  ImGui::SameLine(0.0f, 10.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 5.0f));
  ImGui::SetNextItemWidth(question_box_width(ImGui::GetContentRegionAvail().x));
  // With EnterReturnsTrue the call is true on Enter and not on each edit; the typed text still
  // reaches app.question_text.
  const bool entered = ImGui::InputTextWithHint("##question", std::string(kQuestionHint).c_str(), &app.question_text,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
  want_glyphs(app.question_text);
  ImGui::PopStyleVar();
  ImGui::SameLine();
  // This covers the button alone: Enter on a blank text gets through and is stopped in
  // submit_question.
  ImGui::BeginDisabled(nuvo::trim_white_space(app.question_text).empty());
  const bool clicked = ImGui::Button("Ask");
  ImGui::EndDisabled();
  if (clicked || entered) submit_question(app, toolkit);
  ImGui::SameLine();
  ImGui::BeginGroup();
  draw_theme_switch(app);
  ImGui::EndGroup();
}

void submit_question(DesktopApp& app, const ToolkitHandle& toolkit) {
  // The view points into app.question_text, so that string must not change while ask_question
  // runs.
  const std::string_view question = nuvo::trim_white_space(app.question_text);
  if (question.empty()) return;
  apply_question(app, toolkit, ask_question(question));
}

void apply_question(DesktopApp& app, const ToolkitHandle& toolkit, AskResult outcome) {
  if (auto* not_read = std::get_if<NotRead>(&outcome)) {
    // Each outcome clears the field of the other, so an old reading and a new refusal are not kept
    // side by side.
    app.ask_result.reset();
    app.not_read = std::move(*not_read);
    // The card stands at the top of the column: bring it into view, or a
    // page scrolled down would seem to ignore the question.
    app.scroll_to_top = true;
    return;
  }
  app.not_read.reset();
  app.ask_result = std::move(std::get<Read>(outcome));
  // A copy, so that the id and key do not depend on app.ask_result while open_capability changes
  // app.
  const SearchHit hit = app.ask_result->hit;
  open_capability(app, toolkit, hit.model_id, hit.key);
}

std::optional<CapabilityRef> draw_not_read_card(std::string_view question_text, const Palette& palette,
                                                std::string_view message, const std::vector<SearchHit>& closest) {
  label("Not read", bold());
  wrapped_label("Your question: " + std::string(nuvo::trim_white_space(question_text)), body(palette.muted));
  wrapped_label(message, body(palette.bad));
  if (closest.empty()) return std::nullopt;
  ImGui::PushID("closest");
  WrapRow row;
  constexpr std::string_view kClosest = "Closest capabilities:";
  row.next(text_size(kClosest, small()).x);
  label(kClosest, small(palette.muted));
  const auto chosen = hit_links(row, closest, palette.accent, closest_link_text);
  ImGui::PopID();
  return chosen;
}

void draw_read_as_row(std::string_view title, bool is_read, const Palette& palette) {
  WrapRow row;
  row.next(text_size("Read as:", bold()).x);
  label("Read as:", bold());
  row.next(std::min(text_size(title, bold()).x, row.line_width()));
  label(title, bold(kBodySize, palette.accent), row.line_width());
  // The remark marks a capability that the reader picked, as opposed to the one the question was
  // read as.
  if (is_read) return;
  row.next(text_size("(your choice)", small()).x);
  label("(your choice)", small(palette.muted));
}

std::optional<CapabilityRef> draw_or_read_as_row(const std::vector<SearchHit>& readings,
                                                 std::string_view page_model_id, const Palette& palette) {
  if (readings.empty()) return std::nullopt;
  ImGui::PushID("readings");
  WrapRow row;
  row.next(text_size("Or read as:", small()).x);
  label("Or read as:", small(palette.muted));
  const auto chosen = hit_links(row, readings, palette.accent,
                                [&](const SearchHit& hit) { return reading_link_text(hit, page_model_id); });
  ImGui::PopID();
  return chosen;
}

}  // namespace qorven
