/*
 * Draws the search field and under it the hits of the query or, while the query is blank, the
 * catalogue by topic. The query, the highlighted row, the request for focus and the capability to
 * reveal live in DesktopApp and carry over between frames. draw_search_panel reads the keys around
 * the field, searches, and then draws the list. Clicks and Enter are only noted while drawing; the
 * page changes at the end, after the list's child window is closed.
 */
#include "app/views/search_panel.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cmath>

#include "app/names.h"
#include "app/views/capability_page.h"
#include "app/fonts.h"
#include "app/views/widgets.h"
#include "data.h"
#include "text.h"

namespace qorven {
namespace {

constexpr float kListTextSize = 13.5f;

// The false turns key repeat off, so a held arrow key moves the highlight by one row only.
bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetIO().KeyMap[key], false); }

// The hit chosen in the list, if any.
std::optional<CapabilityRef> draw_results(const std::vector<SearchHit>& hits, std::size_t selected,
                                          const Palette& palette, bool dark) {
  if (hits.empty()) {
    wrapped_label(kNothingMatches, body(palette.muted));
    return std::nullopt;
  }
  std::optional<CapabilityRef> marked;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    // Every row's button is called "hit"; the index keeps their ids apart.
    ImGui::PushID(static_cast<int>(i));
    begin_frame(ImVec2(8.0f, 5.0f), 6.0f, i == selected ? highlight_fill(palette.accent, dark) : 0, 0);
    wrapped_label(hits[i].name, body(palette.text));
    wrapped_label(hit_subline(hits[i]), small(palette.muted));
    // The button covers the whole row. The loop goes on after a click so that the remaining rows
    // are still drawn in this frame.
    if (end_frame("hit")) marked = CapabilityRef(hits[i].model_id, hits[i].key);
    // Acts on the item just submitted, the row's button, so it must come directly after end_frame.
    if (hits.size() > 1 && i == selected) ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
    ImGui::PopID();
  }
  return marked;
}

struct OverviewChoice {
  std::optional<CapabilityRef> capability;
  bool overview = false;
};

OverviewChoice draw_model_overview(DesktopApp& app, const Palette& palette) {
  OverviewChoice choice;
  // Taken out as it is read, so it opens the topic and scrolls in one frame only; afterwards the
  // user can close the topic or scroll away.
  const std::optional<CapabilityRef> reveal = std::exchange(app.reveal, std::nullopt);
  std::optional<CapabilityRef> current;
  if (const CapabilityPage* page = app.capability_page())
    current = CapabilityRef(std::string(page->model != nullptr ? page->model->id : kModelId), page->key);
  for (const IndexModel& row : catalogue()) {
    if (row.id != kModelId) continue;
    if (link("overview", overview_link_text(capability_count(row)), body(), palette.accent)) choice.overview = true;
    for (const IndexTopic& topic : row.topics) {
      ImGui::PushID(row.id.c_str());
      // All topic nodes are called "topic"; the pushed name gives each its own open state.
      ImGui::PushID(topic.name.c_str());
      if (reveal && reveal->first == row.id &&
          std::any_of(topic.caps.begin(), topic.caps.end(), [&](const TopicCap& cap) { return cap.key == reveal->second; }))
        ImGui::SetNextItemOpen(true);
      bool open = false;
      {
        // This scope ends before the titles are drawn, so the muted colour applies to the topic's
        // heading alone.
        FontScope font(TextStyle{body().family, kListTextSize, palette.muted});
        want_glyphs(topic.name);
        open = ImGui::TreeNodeEx("topic", ImGuiTreeNodeFlags_SpanAvailWidth, "%s", topic.name.c_str());
      }
      if (open) {
        // Serves both to draw the titles and to measure them for the ellipsis; the two must agree
        // for the cut to fall in the right place.
        const TextStyle row_style{body().family, kListTextSize, std::nullopt};
        FontScope font(row_style);
        for (const TopicCap& cap : topic.caps) {
          const bool selected = current && current->first == row.id && current->second == cap.key;
          // A title wider than the panel ends in "…" and shows whole on hover.
          const std::string shown = fit_with_ellipsis(cap.title, row_style, ImGui::GetContentRegionAvail().x);
          // The toolkit shows nothing after "##" but makes it part of the id, so titles shortened
          // to the same text stay separate rows.
          if (ImGui::Selectable((shown + "##" + cap.key).c_str(), selected))
            choice.capability = CapabilityRef(row.id, cap.key);
          if (shown != cap.title && ImGui::IsItemHovered()) tooltip(cap.title);
          if (selected && reveal) ImGui::SetScrollHereY(0.5f);
        }
        ImGui::TreePop();
      }
      ImGui::PopID();
      ImGui::PopID();
    }
  }
  return choice;
}

}  // namespace

std::size_t step_selection(std::size_t selected, std::size_t hits, bool down, bool up) {
  // Written as selected + 1 rather than hits - 1, which would wrap around for an empty list. With
  // 3 hits, Down moves 1 to 2 and leaves 2 where it is.
  if (down && selected + 1 < hits) ++selected;
  if (up && selected > 0) --selected;
  return selected;
}

std::string hit_subline(const SearchHit& hit) { return hit.model_display + " · " + hit.topic; }

std::string overview_link_text(std::size_t capabilities) {
  return "Overview · " + std::to_string(capabilities) + " capabilities";
}

ImU32 highlight_fill(ImU32 accent, bool dark) {
  // The accent with every channel scaled is a premultiplied colour; the
  // toolkit blends straight alpha, which is the accent at the scaled opacity.
  const float factor = dark ? 0.22f : 0.1f;
  // An opaque accent in the dark theme gives 255 * 0.22 = 56.1, stored as 56.
  const float alpha = static_cast<float>((accent >> IM_COL32_A_SHIFT) & 0xFF) * factor;
  return (accent & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::lround(alpha)) << IM_COL32_A_SHIFT);
}

void draw_search_panel(DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette) {
  // Must be computed under the same id stack as the field below, or it would not match the field's
  // id.
  const ImGuiID field = ImGui::GetID("##search");
  // Read before the field is drawn, because Enter and Escape make it inactive during its own call.
  const bool had_focus = ImGui::GetActiveID() == field;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 5.0f));
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  if (app.focus_search) {
    ImGui::SetKeyboardFocusHere();
    app.focus_search = false;
  }
  // With EnterReturnsTrue the field's result reports Enter, not edits, so a change is found by
  // comparing with this copy.
  const std::string before = app.search_query;
  const bool entered = ImGui::InputTextWithHint("##search", std::string(kSearchHint).c_str(), &app.search_query,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
  want_glyphs(app.search_query);
  ImGui::PopStyleVar();
  // Escape gives up the field and puts back its text from before the edit,
  // so it is read before the field and acted on after it.
  const bool escape = had_focus && key_pressed(ImGuiKey_Escape);
  if (app.search_query != before && !escape) app.selected_hit = 0;
  const std::vector<SearchHit> hits = search_with_cache(app.search_query, kSearchLimit);
  if (ImGui::IsItemActive() || had_focus) {
    app.selected_hit =
        step_selection(app.selected_hit, hits.size(), key_pressed(ImGuiKey_DownArrow), key_pressed(ImGuiKey_UpArrow));
    // The hits still belong to the old text, but the list below tests the query again and so
    // already draws the overview in this frame.
    if (escape) app.search_query.clear();
  }
  std::optional<CapabilityRef> open;
  if (entered && app.selected_hit < hits.size())
    open = CapabilityRef(hits[app.selected_hit].model_id, hits[app.selected_hit].key);
  ImGui::Dummy(ImVec2(0.0f, 6.0f - ImGui::GetStyle().ItemSpacing.y));
  bool overview = false;
  if (ImGui::BeginChild("##search-list")) {
    if (!nuvo::trim_white_space(app.search_query).empty()) {
      // A clicked row replaces a choice made with Enter.
      if (auto marked = draw_results(hits, app.selected_hit, palette, app.dark)) open = std::move(marked);
    } else {
      OverviewChoice choice = draw_model_overview(app, palette);
      if (choice.capability) open = std::move(choice.capability);
      overview = choice.overview;
    }
  }
  // The toolkit wants this call even when BeginChild returned false.
  ImGui::EndChild();
  // A chosen capability takes precedence over the overview link.
  if (open) {
    load_capability(app, toolkit, open->first, open->second, true);
  } else if (overview) {
    app.page = OverviewPage{kModelId};
    app.scroll_to_top = true;
  }
}

}  // namespace qorven
