#pragma once
// The application's one window: GLFW with an OpenGL context and the toolkit's
// backends for both, its renderer on the fixed-function pipeline, which draws
// without compiling a shader first; it runs the frame loop until the window
// closes.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app/command_line.h"

struct ImGuiIO;

namespace qorven {

struct DesktopApp;

inline constexpr int kWindowWidth = 1320;
inline constexpr int kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 760;
inline constexpr int kWindowMinHeight = 520;

// A test's hold on the running window: it gives input, draws its own items
// and reads back each rendered frame. With a driver frames follow each other
// without waiting for events.
class WindowDriver {
 public:
  virtual ~WindowDriver() = default;
  // Before the toolkit takes the frame's input: the pointer and its buttons
  // may be set here.
  virtual void input(ImGuiIO&) {}
  // Inside the frame, after the application has drawn its windows.
  virtual void draw(DesktopApp&) {}
  // After the frame is rendered and before it is shown; false closes the
  // window.
  virtual bool check(DesktopApp& app) = 0;
};

// The rendered frame as RGB bytes, rows from the top; for a driver's check.
struct FramePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<std::uint8_t, 3> at(int x, int y) const;
};
FramePixels read_frame();

// Opens the window, builds the application in it and runs frames until the
// user closes it, or the driver does. The error is the window system's text
// when the window or its rendering context cannot be created.
std::expected<void, std::string> run_window(const StartOptions& options, WindowDriver* driver = nullptr);

}  // namespace qorven
