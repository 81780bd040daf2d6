#pragma once
// The application's one window: GLFW with an OpenGL 3 context and the
// toolkit's backends for both; it runs the frame loop until the window closes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/command_line.h"

namespace qorven {

inline constexpr int kWindowWidth = 1320;
inline constexpr int kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 760;
inline constexpr int kWindowMinHeight = 520;

// Opens the window, builds the application in it and runs frames until the
// user closes it, or, with a frame limit, until that many frames are drawn
// (tests). The error is the window system's text when the window or its
// rendering context cannot be created.
std::expected<void, std::string> run_window(const StartOptions& options,
                                            std::optional<std::uint64_t> frame_limit = std::nullopt);

}  // namespace qorven
