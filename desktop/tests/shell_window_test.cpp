#include "app/window.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "app/palette.h"
#include "app/state.h"
#include "app/views/capability_page.h"
#include "app/views/form_view.h"
#include "app/views/widgets.h"
#include "compute/form_model.h"
#include "stopped_planning_clock.h"
#include "text.h"

namespace qorven {
namespace {

bool has_display() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

using Rgb = std::array<std::uint8_t, 3>;

Rgb rgb_of(ImU32 colour) {
  return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
          static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
}

bool near(const Rgb& pixel, const Rgb& wanted, int tolerance) {
  for (std::size_t i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - wanted[i]) > tolerance) return false;
  return true;
}

struct Rect {
  int x0, y0, x1, y1;  // x1, y1 excluded
};

int count_near(const FramePixels& frame, const Rect& rect, const Rgb& wanted, int tolerance) {
  int count = 0;
  for (int y = rect.y0; y < rect.y1; ++y)
    for (int x = rect.x0; x < rect.x1; ++x) count += near(frame.at(x, y), wanted, tolerance) ? 1 : 0;
  return count;
}

Rect whole(const FramePixels& frame) { return {0, 0, frame.width, frame.height}; }

// The buttons of the top bar's row, left to right: runs of the button fill
// along a line just under their top edge, where no text is.
std::vector<Rect> top_bar_buttons(const FramePixels& frame, bool dark) {
  const Rgb fill = dark ? Rgb{0x3c, 0x3c, 0x3c} : Rgb{0xe6, 0xe6, 0xe6};
  constexpr int kLine = 12;
  std::vector<Rect> buttons;
  for (int x = 0; x < frame.width;) {
    int end = x;
    while (end < frame.width && near(frame.at(end, kLine), fill, 2)) ++end;
    if (end - x >= 20) buttons.push_back({x, kLine, end, kLine + 18});
    x = end + 1;
  }
  return buttons;
}

// Steps run one per frame: each gets the last frame's pixels and says when it
// is done; a step that is not done within its frame budget fails the test.
struct Step {
  std::string name;
  std::function<bool(DesktopApp&, const FramePixels&)> done;
  int budget = 600;
};

// Drives the real window through steps; the pointer is placed and pressed
// by the steps through `pointer`, `pressed` and `wheel`.
class ScriptedDriver : public WindowDriver {
 public:
  void set_steps(std::vector<Step> steps) { steps_ = std::move(steps); }

  void input(ImGuiIO& io) override {
    io.MousePos = pointer;
    io.MouseDown[0] = pressed;
    io.MouseWheel = wheel;
    wheel = 0;
  }

  bool check(DesktopApp& app) override {
    if (next_ == steps_.size()) return false;
    const FramePixels frame = read_frame();
    Step& step = steps_[next_];
    if (step.done(app, frame)) {
      ++next_;
      return next_ < steps_.size();
    }
    if (--step.budget > 0) return true;
    failed = step.name;
    return false;
  }

  // A click needs the press and the release in frames of their own.
  std::function<bool(DesktopApp&, const FramePixels&)> click_at(std::function<std::optional<ImVec2>(
                                                                    const DesktopApp&, const FramePixels&)> where) {
    return [this, where, phase = 0](DesktopApp& app, const FramePixels& frame) mutable {
      switch (phase) {
        case 0: {
          const auto at = where(app, frame);
          if (!at) return false;
          pointer = *at;
          phase = 1;
          return false;
        }
        case 1:
          pressed = true;
          phase = 2;
          return false;
        case 2:
          pressed = false;
          phase = 3;
          return false;
        default:
          pointer = away();
          return true;
      }
    };
  }

  // Over the side panel, on no widget.
  static ImVec2 away() { return ImVec2(160, 700); }
  ImVec2 pointer = away();
  bool pressed = false;
  float wheel = 0;
  std::optional<std::string> failed;

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// The top bar button `from_right` places from the row's end (0: the theme
// switch, 1: About), once the bar is drawn.
std::function<std::optional<ImVec2>(const DesktopApp&, const FramePixels&)> top_bar_button(int from_right) {
  return [from_right](const DesktopApp& app, const FramePixels& frame) -> std::optional<ImVec2> {
    const std::vector<Rect> buttons = top_bar_buttons(frame, app.dark);
    if (static_cast<int>(buttons.size()) <= from_right) return std::nullopt;
    const Rect& button = buttons[buttons.size() - 1 - static_cast<std::size_t>(from_right)];
    return ImVec2(static_cast<float>(button.x0 + button.x1) / 2, static_cast<float>(button.y0 + 8));
  };
}

// The About window sits at the centre; its middle band is its own fill, with
// text of the theme drawn on it.
bool about_in_theme(const DesktopApp& app, const FramePixels& frame) {
  const Palette& palette = palette_for(app.dark);
  const Rect band{frame.width / 2 - 190, frame.height / 2 - 30, frame.width / 2 + 190, frame.height / 2 + 30};
  const int area = (band.x1 - band.x0) * (band.y1 - band.y0);
  const int fill = count_near(frame, band, rgb_of(palette.surface), 2);
  const int text = count_near(frame, band, rgb_of(palette.text), 60);
  return fill > area / 2 && text > 30;
}

TEST(ShellWindow, OpensBuildsTheAppAndRunsFrames) {
  if (!has_display()) GTEST_SKIP() << "no display";
  struct FiveFrames : WindowDriver {
    bool check(DesktopApp&) override { return ++frames < 5; }
    int frames = 0;
  };
  FiveFrames plain;
  const auto opened = run_window({}, &plain);
  EXPECT_TRUE(opened) << opened.error();
  EXPECT_EQ(plain.frames, 5);
  FiveFrames started;
  const auto computed = run_window({.open_arg = "time_series/ar1_forecast", .theme_arg = "light", .ask_arg = std::nullopt},
                                   &started);
  EXPECT_TRUE(computed) << computed.error();
}

// The bar chart of the AR(p) forecasts fills its bars with the accent at
// alpha 0.6: on screen that is the straight-alpha mix with the card, in both
// themes. Between the two, the theme is switched with the real button, and
// About, opened after the switch and kept open over the switch back, has the
// fill and the text of the theme in force.
TEST(ShellWindow, FigureFillsAndAboutFollowTheTheme) {
  if (!has_display()) GTEST_SKIP() << "no display";
  const StoppedPlanningClock stopped;  // the bar chart is the second figure however busy the machine
  const Rgb light_fill{236, 131, 169};
  const Rgb dark_fill{146, 40, 81};
  constexpr int kBarPixels = 500;
  ScriptedDriver script;
  const auto figures_ready = [](bool dark) {
    return [dark](DesktopApp& app, const FramePixels&) {
      const CapabilityPage* page = app.capability_page();
      return page && !page->computing && page->figures.size() >= 2 && page->figures[1].texture &&
             page->figures_dark == dark;
    };
  };
  const auto scrolled_to = [&](const Rgb& fill) {
    return [&script, fill](DesktopApp&, const FramePixels& frame) {
      if (count_near(frame, whole(frame), fill, 3) >= kBarPixels) return true;
      script.pointer = ImVec2(700, 500);
      script.wheel = -1;
      return false;
    };
  };
  script.set_steps({
      {"the light figures arrive", figures_ready(false)},
      {"the light bar fill shows (236,131,169)", scrolled_to(light_fill), 120},
      {"the theme button is clicked", script.click_at(top_bar_button(0))},
      {"the dark figures arrive", figures_ready(true)},
      {"the dark bar fill shows (146,40,81)",
       [&](DesktopApp&, const FramePixels& frame) { return count_near(frame, whole(frame), dark_fill, 3) >= kBarPixels; },
       60},
      {"About is clicked", script.click_at(top_bar_button(1))},
      {"About is dark", [](DesktopApp& app, const FramePixels& frame) { return app.about_open && about_in_theme(app, frame); },
       30},
      {"the theme button is clicked again", script.click_at(top_bar_button(0))},
      {"About is light",
       [](DesktopApp& app, const FramePixels& frame) { return !app.dark && about_in_theme(app, frame); }, 30},
  });
  const auto run = run_window({.open_arg = "time_series/ar_forecast", .theme_arg = "light", .ask_arg = std::nullopt},
                              &script);
  ASSERT_TRUE(run) << run.error();
  EXPECT_FALSE(script.failed) << "stuck at: " << script.failed.value_or("");
}

// A question in Cyrillic is echoed from glyphs of the carried fonts, not the
// fallback; a label in small text draws its underscore.
TEST(ShellWindow, EveryScriptAndSmallUnderscores) {
  if (!has_display()) GTEST_SKIP() << "no display";
  const std::string question = "Привет мир";
  struct Underscore : WindowDriver {
    void draw(DesktopApp&) override {
      ImGui::SetNextWindowPos(ImVec2(400, 600));
      ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 255, 255, 255));
      ImGui::Begin("##underscore", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
      label("x_n", small(IM_COL32(0, 0, 0, 255)));
      origin = ImGui::GetItemRectMin();
      ImGui::End();
      ImGui::PopStyleColor();
    }
    bool check(DesktopApp& app) override {
      if (++frames < 4) return true;
      const ImFont* font = font_family(*ImGui::GetIO().Fonts, kProportionalFamily, kSmallSize);
      for (char32_t c : nuvo::collect_chars(question_text = app.question_text))
        if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) missing.push_back(c);
      echoed = app.not_read.has_value();
      // Where the underscore's glyph lands after the x.
      const ImFontGlyph* line = font->FindGlyph(U'_');
      const float x = std::floor(origin.x) + font->GetCharAdvance(U'x');
      const float y = std::floor(origin.y);
      const FramePixels frame = read_frame();
      for (int py = static_cast<int>(y + line->Y0); py < static_cast<int>(std::ceil(y + line->Y1)); ++py)
        for (int px = static_cast<int>(x + line->X0); px < static_cast<int>(std::ceil(x + line->X1)); ++px) {
          const Rgb pixel = frame.at(px, py);
          // Inked on the white window: well below its 255.
          if (pixel[0] <= 200 && pixel[1] <= 200 && pixel[2] <= 200) ++dark_pixels;
        }
      return false;
    }
    ImVec2 origin;
    int frames = 0;
    std::string question_text;
    std::vector<char32_t> missing;
    bool echoed = false;
    int dark_pixels = 0;
  } driver;
  const auto run = run_window({.open_arg = std::nullopt, .theme_arg = "light", .ask_arg = question}, &driver);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(driver.question_text, question);
  EXPECT_TRUE(driver.echoed);
  EXPECT_TRUE(driver.missing.empty()) << driver.missing.size() << " characters fall back to the '?' glyph";
  EXPECT_GE(driver.dark_pixels, 4);
}

// How much darker than white a rectangle is: the sum over its pixels of what
// each channel lacks of 255. Text on white keeps its ink however its lines
// break.
long ink(const FramePixels& frame, const Rect& rect) {
  long sum = 0;
  for (int y = std::max(rect.y0, 0); y < std::min(rect.y1, frame.height); ++y)
    for (int x = std::max(rect.x0, 0); x < std::min(rect.x1, frame.width); ++x)
      for (std::uint8_t channel : frame.at(x, y)) sum += 255 - channel;
  return sum;
}

Rect item_rect(int margin) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  return {static_cast<int>(min.x) - margin, static_cast<int>(min.y) - margin, static_cast<int>(max.x) + margin + 1,
          static_cast<int>(max.y) + margin + 1};
}

// A window of the test's own over the app's: square, without decoration and
// with the given padding.
template <typename Draw>
void test_window(const char* name, ImVec2 at, ImVec2 size, float padding, ImU32 fill, Draw draw) {
  ImGui::SetNextWindowPos(at);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  draw();
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

constexpr int kOverviewFrames = 6;
constexpr int kCaptionFrames = 6;
constexpr std::string_view kLongTitle = "Best smoothing constant for simple exponential smoothing";

// Long texts keep inside their boxes, in the light theme:
// - the overview in the 1180-point column of a 1600-wide window: right of
//   every pixel of a link, the card goes on for 8 pixels (no outline, no
//   page ground), so each link wraps inside the card's inner margin;
// - a form label too long for its column (Ljung-Box model_df) wraps into
//   lines inside the column and shows whole: its ink is that of the same
//   words on one line in a wide window;
// - a side-panel title too wide for its width ends in "…" and fits.
TEST(ShellWindow, LongTextsKeepInsideTheirBoxes) {
  if (!has_display()) GTEST_SKIP() << "no display";
  struct Boxes : WindowDriver {
    void draw(DesktopApp&) override {
      const Palette& palette = palette_for(false);
      fitted = fit_with_ellipsis(kLongTitle, TextStyle{kProportionalFamily, 13.5f, std::nullopt}, 200.0f);
      if (frames < kOverviewFrames) {
        test_window("##overview", ImVec2(20, 10), ImVec2(1180, 840), 0.0f, palette.background,
                    [&] { draw_overview(palette, "time_series"); });
        overview = {20, 10, 1200, 850};
        return;
      }
      test_window("##column", ImVec2(20, 10), ImVec2(700, 200), 10.0f, IM_COL32(255, 255, 255, 255), [&] {
        if (!ImGui::BeginTable("columns", 2, ImGuiTableFlags_SizingStretchSame)) return;
        ImGui::TableNextColumn();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        column_right = static_cast<int>(at.x + ImGui::GetContentRegionAvail().x);
        draw_row_caption(*row, 0, palette);
        wrapped = item_rect(2);
        ImGui::TableNextColumn();
        ImGui::EndTable();
      });
      test_window("##wide", ImVec2(20, 300), ImVec2(1280, 100), 10.0f, IM_COL32(255, 255, 255, 255), [&] {
        draw_row_caption(*row, 0, palette);
        one_line = item_rect(2);
      });
    }
    bool check(DesktopApp&) override {
      ++frames;
      if (frames == kOverviewFrames) overview_frame = read_frame();
      if (frames < kOverviewFrames + kCaptionFrames) return true;
      caption_frame = read_frame();
      return false;
    }
    CapabilityForm form = *build_capability_form("ljung_box_test");
    const FormRow* row = &*std::find_if(form.rows.begin(), form.rows.end(),
                                        [](const FormRow& r) { return r.name == "model_df"; });
    int frames = 0;
    Rect overview{}, wrapped{}, one_line{};
    int column_right = 0;
    FramePixels overview_frame, caption_frame;
    std::string fitted;
  } driver;
  const auto run = run_window({.open_arg = std::nullopt, .theme_arg = "light", .ask_arg = std::nullopt}, &driver);
  ASSERT_TRUE(run) << run.error();

  const Palette& palette = palette_for(false);
  const Rgb outline = rgb_of(palette.border);
  const Rgb ground = rgb_of(palette.background);
  const FramePixels& page = driver.overview_frame;
  ASSERT_GT(page.width, 0);
  int link_pixels = 0;
  int outside = 0;
  for (int y = driver.overview.y0; y < driver.overview.y1; ++y)
    for (int x = driver.overview.x0; x < driver.overview.x1; ++x) {
      const Rgb pixel = page.at(x, y);
      if (pixel[0] < 150 || pixel[0] - pixel[1] < 60) continue;  // not the accent's ink
      ++link_pixels;
      for (int step = 1; step <= 8 && x + step < page.width; ++step)
        if (near(page.at(x + step, y), outline, 6) || near(page.at(x + step, y), ground, 3)) {
          ++outside;
          break;
        }
    }
  EXPECT_GT(link_pixels, 2000);
  EXPECT_EQ(outside, 0) << "link pixels within 8 pixels of a card's edge";

  const FramePixels& captions = driver.caption_frame;
  const Rect& wrapped = driver.wrapped;
  EXPECT_GT(wrapped.y1 - wrapped.y0, 2 * (driver.one_line.y1 - driver.one_line.y0) - 8) << "two lines or more";
  EXPECT_EQ(ink(captions, {driver.column_right + 1, wrapped.y0, 720, wrapped.y1}), 0) << "ink right of the column";
  const double whole = static_cast<double>(ink(captions, driver.one_line));
  ASSERT_GT(whole, 0.0);
  EXPECT_NEAR(static_cast<double>(ink(captions, wrapped)) / whole, 1.0, 0.05);

  EXPECT_TRUE(driver.fitted.ends_with("…")) << driver.fitted;
  EXPECT_TRUE(std::string_view(kLongTitle).starts_with(driver.fitted.substr(0, driver.fitted.size() - 3)));
  EXPECT_GT(driver.fitted.size(), 10u);
}

TEST(ShellWindowError, ADisplayThatCannotBeReachedIsAnError) {
  const char* saved = std::getenv("DISPLAY");
  const std::optional<std::string> kept = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("DISPLAY", ":4242.7", 1);
  const auto opened = run_window({});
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
