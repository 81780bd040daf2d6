#pragma once
// Creating the application once the window exists, and the warm-up that
// builds the model and the question reader's index in the background.
#include <memory>
#include <string_view>
#include <utility>

#include "app/command_line.h"
#include "app/state.h"

namespace qorven {

// The theme to start in: "dark" or "light" as given, else the toolkit's own.
bool starting_theme(const std::optional<std::string>& theme_arg, bool toolkit_dark);

// "--open" split at its first "/": the model part and the capability part.
std::pair<std::string_view, std::string_view> split_open_arg(std::string_view open_arg);

// Call with the toolkit's context current, before the first frame.
std::unique_ptr<DesktopApp> build_app(const ToolkitHandle& toolkit, const StartOptions& options);

// The warm-up; the window's start-up thread runs it while the window opens.
// Without it the first question builds what it needs itself.
void warm_up();

}  // namespace qorven
