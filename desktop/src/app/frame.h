#pragma once
// The frame loop: what the application does once per frame on the UI thread.
#include <vector>

#include "app/state.h"

namespace qorven {

// One frame: result intake, the window-wide shortcuts, the panels and the
// About window. Call between the toolkit's NewFrame and Render.
void update(DesktopApp& app, const ToolkitHandle& toolkit);

// Takes every waiting result from the channel and applies those that belong
// to the open capability page's current job; the rest are dropped.
void take_results(DesktopApp& app, Toolkit& toolkit);

// The figures as the page shows them, each image made a texture once.
std::vector<ShownFigure> upload_figures(Toolkit& toolkit, std::vector<FigureImage> figures);

// Ctrl+K and Enter / Ctrl+Enter, read from this frame's input.
void handle_shortcuts(DesktopApp& app, const ToolkitHandle& toolkit);

}  // namespace qorven
