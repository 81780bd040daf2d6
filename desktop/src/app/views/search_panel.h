#pragma once
// The search panel on the left: a search field; under it the capabilities
// that match the query, best first, with a highlight the arrow keys move, or,
// while the query is blank, the model's overview by topic.
#include <imgui.h>

#include <cstddef>
#include <string>

#include "app/palette.h"
#include "app/state.h"
#include "search/ask.h"
#include "search/cache.h"

namespace qorven {

inline constexpr std::string_view kSearchHint = "Search this model  (Ctrl+K)";
inline constexpr std::string_view kNothingMatches = "Nothing matches. Try fewer or shorter words.";
inline constexpr std::size_t kSearchLimit = 60;

// The highlight after this frame's arrow keys; it stays inside the list
// (an index already beyond it only comes back with Up).
std::size_t step_selection(std::size_t selected, std::size_t hits, bool down, bool up);
// "model · topic" under a hit's name.
std::string hit_subline(const SearchHit& hit);
// "Overview · 77 capabilities"
std::string overview_link_text(std::size_t capabilities);
// The highlighted row's fill: the accent with every channel scaled.
ImU32 highlight_fill(ImU32 accent, bool dark);

void draw_search_panel(DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette);

}  // namespace qorven
