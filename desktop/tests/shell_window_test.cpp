#include "app/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qorven {
namespace {

bool has_display() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Runs under xvfb-run (see the CMake list); skipped without a display.
TEST(ShellWindow, OpensBuildsTheAppAndRunsFrames) {
  if (!has_display()) GTEST_SKIP() << "no display";
  const auto plain = run_window({}, 5);
  EXPECT_TRUE(plain) << plain.error();
  const auto started = run_window({.open_arg = "time_series/ar1_forecast", .theme_arg = "light", .ask_arg = std::nullopt}, 5);
  EXPECT_TRUE(started) << started.error();
}

TEST(ShellWindowError, ADisplayThatCannotBeReachedIsAnError) {
  const char* saved = std::getenv("DISPLAY");
  const std::optional<std::string> kept = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("DISPLAY", ":4242.7", 1);
  const auto opened = run_window({}, 1);
  if (kept) {
    setenv("DISPLAY", kept->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  ASSERT_FALSE(opened);
  EXPECT_FALSE(opened.error().empty());
}

}  // namespace
}  // namespace qorven
