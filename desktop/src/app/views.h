#pragma once
// The contents of the three panels, drawn by the frame loop each frame inside
// the containers of the shell.
#include <imgui.h>

#include <string_view>

#include "app/palette.h"
#include "app/state.h"

namespace qorven {

// The question bar across the top panel's row; it ends in draw_theme_switch.
void draw_ask_bar(ImU32 accent, DesktopApp& app, const ToolkitHandle& toolkit);
// The search panel on the left.
void draw_search_panel(DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette);
// The page in the central column, column_width wide.
void draw_capability_page(float column_width, DesktopApp& app, const Palette& palette, const ToolkitHandle& toolkit);

// Asks the question in the question box and opens what it was read as.
void submit_question(DesktopApp& app, const ToolkitHandle& toolkit);
// Opens a capability's page with its worked example; start also computes it.
void load_capability(DesktopApp& app, const ToolkitHandle& toolkit, std::string_view model_id, std::string_view key,
                     bool start);

}  // namespace qorven
