#include "app/frame.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/paste_guard.h"
#include "app/shell.h"
#include "app/start.h"
#include "app/views.h"
#include "data.h"

namespace qorven {
namespace {

// Counts textures instead of making them; remembers the pixels of the last.
class FakeToolkit final : public Toolkit {
 public:
  void request_repaint() override { ++repaints; }
  std::set<std::uintptr_t> live;
  std::vector<std::uint8_t> last_pixels;
  int repaints = 0;

 private:
  ImTextureID make_texture(std::uint32_t, std::uint32_t, std::span<const std::uint8_t> rgba) override {
    last_pixels.assign(rgba.begin(), rgba.end());
    live.insert(++next_);
    return reinterpret_cast<ImTextureID>(next_);
  }
  void release_texture(ImTextureID id) override { live.erase(reinterpret_cast<std::uintptr_t>(id)); }
  std::uintptr_t next_ = 0;
};

// A toolkit context without a window: frames run, nothing is shown.
class ShellFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1320, 860);
    io.DeltaTime = 1.0f / 60.0f;
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
    app = build_app(toolkit, {});
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  void TearDown() override {
    app.reset();
    ImGui::DestroyContext();
  }
  void frame() {
    ImGui::NewFrame();
    update(*app, toolkit);
    ImGui::Render();
  }
  // Whether K pressed (with or without Ctrl) asks for the search field's focus;
  // the search panel takes that request within the same frame.
  bool k_requests_search_focus(bool ctrl) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeysDown[GLFW_KEY_K] = true;
    ImGui::NewFrame();
    handle_shortcuts(*app, toolkit);
    const bool requested = app->focus_search;
    ImGui::Render();
    io.KeysDown[GLFW_KEY_K] = false;
    io.KeyCtrl = false;
    app->focus_search = false;
    frame();
    return requested;
  }
  // A frame in which the key goes down (and the next, in which it comes up).
  void press(int key, bool ctrl) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeysDown[key] = true;
    frame();
    io.KeysDown[key] = false;
    io.KeyCtrl = false;
    frame();
  }
  CapabilityPage& open_page() {
    load_capability(*app, toolkit, "time_series", "ar1_forecast", false);
    return *app->capability_page();
  }
  void send(JobResult message) { app->result_sender.send(std::move(message)); }

  std::shared_ptr<FakeToolkit> toolkit = std::make_shared<FakeToolkit>();
  std::unique_ptr<DesktopApp> app;
};

ComputedAnswer answer(std::string outcome, std::string message) {
  ComputedAnswer made;
  made.outcome = std::move(outcome);
  made.message = std::move(message);
  made.solved = made.outcome == "SOLVED";
  return made;
}

FigureImage figure(std::string slug, bool with_image) {
  FigureImage made{std::move(slug), "title", "caption", "<svg/>", nullptr};
  // One pixel: red at half alpha, straight.
  if (with_image) made.image = std::make_shared<RasterImage>(RasterImage{1, 1, {255, 100, 0, 128}});
  return made;
}

TEST_F(ShellFrame, StartsOnHomeWithNothingPending) {
  EXPECT_TRUE(std::holds_alternative<HomePage>(app->page));
  EXPECT_EQ(app->job_id, 0u);
  EXPECT_FALSE(app->about_open || app->focus_search || app->scroll_to_top);
  frame();
  frame();
}

TEST_F(ShellFrame, OnlyTheCurrentJobReachesTheOpenPage) {
  CapabilityPage& page = open_page();
  app->job_id = 2;
  page.computing = true;
  send(Computed{answer("SOLVED", "old"), {figure("a", true)}, 1, false});
  send(Computed{answer("SOLVED", "new"), {figure("b", false), figure("c", true)}, 2, true});
  frame();
  EXPECT_FALSE(page.computing);
  ASSERT_TRUE(page.answer);
  EXPECT_EQ(page.answer->message, "new");
  ASSERT_EQ(page.figures.size(), 2u);
  EXPECT_FALSE(page.figures[0].texture);  // no image, no texture, place kept
  EXPECT_EQ(page.figures[0].slug, "b");
  EXPECT_TRUE(page.figures[1].texture);
  EXPECT_TRUE(page.figures_dark);
  EXPECT_EQ(toolkit->live.size(), 1u);
  // Straight alpha, as the renderer blends it: the pixels go up unchanged.
  EXPECT_EQ(toolkit->last_pixels, (std::vector<std::uint8_t>{255, 100, 0, 128}));

  // A redraw of the current job while a computation runs: figures only.
  page.computing = true;
  send(Redrawn{{figure("d", true)}, 2, false});
  frame();
  EXPECT_TRUE(page.computing);
  EXPECT_EQ(page.answer->message, "new");
  ASSERT_EQ(page.figures.size(), 1u);
  EXPECT_EQ(page.figures[0].slug, "d");
  EXPECT_FALSE(page.figures_dark);
  EXPECT_EQ(toolkit->live.size(), 1u);  // the replaced figures' textures are released

  // A finished job with no figures empties them and still takes its theme.
  send(Computed{answer("INVALID_INPUT", "bad"), {}, 2, true});
  send(Redrawn{{figure("e", true)}, 1, true});  // an older job: dropped
  frame();
  EXPECT_TRUE(page.figures.empty());
  EXPECT_TRUE(page.figures_dark);
  EXPECT_TRUE(toolkit->live.empty());
}

TEST_F(ShellFrame, ResultsArrivingWithoutACapabilityPageAreDropped) {
  send(Computed{answer("SOLVED", ""), {figure("a", true)}, 0, false});
  frame();
  EXPECT_TRUE(toolkit->live.empty());
  CapabilityPage& page = open_page();
  frame();
  EXPECT_FALSE(page.answer);  // the message did not wait for the page
}

TEST_F(ShellFrame, ShortcutsControlKAndEnter) {
  EXPECT_FALSE(k_requests_search_focus(false));
  EXPECT_TRUE(k_requests_search_focus(true));

  // Not a capability page: neither Enter nor Ctrl+Enter computes.
  press(GLFW_KEY_ENTER, false);
  press(GLFW_KEY_ENTER, true);
  EXPECT_EQ(app->job_id, 0u);

  open_page();
  press(GLFW_KEY_ENTER, false);
  EXPECT_EQ(app->job_id, 1u);
  press(GLFW_KEY_KP_ENTER, true);
  EXPECT_EQ(app->job_id, 2u);
  // Held down, the key does not compute again.
  ImGui::GetIO().KeysDown[GLFW_KEY_ENTER] = true;
  frame();
  frame();
  ImGui::GetIO().KeysDown[GLFW_KEY_ENTER] = false;
  EXPECT_EQ(app->job_id, 3u);
}

// A field being edited holds its text several times over in the toolkit's
// buffers; once it has lost focus those go, and only the app's text stays.
TEST_F(ShellFrame, AFieldsEditBuffersGoWhenItLosesFocus) {
  const ImGuiInputTextState& state = ImGui::GetCurrentContext()->InputTextState;
  ImGuiIO& io = ImGui::GetIO();
  open_page();
  frame();
  app->focus_search = true;
  for (int settle = 0; settle < 3; ++settle) frame();
  const std::string pasted(200'000, '7');
  io.AddInputCharactersUTF8(pasted.c_str());
  frame();
  ASSERT_EQ(app->search_query.size(), pasted.size());
  EXPECT_GE(state.TextW.Capacity, static_cast<int>(pasted.size()));  // still focused: kept

  io.MousePos = ImVec2(900, 700);  // a click on the empty page
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  EXPECT_EQ(state.TextW.Capacity, 0);
  EXPECT_EQ(state.TextA.Capacity, 0);
  EXPECT_EQ(state.InitialTextA.Capacity, 0);
  EXPECT_EQ(app->search_query.size(), pasted.size());
}

// A paste into a list field past what the form takes never reaches the
// field: the form shows the count it takes instead, and a paste within it
// is taken.
TEST_F(ShellFrame, APastePastWhatTheFormTakesIsRefusedAtOnce) {
  static std::string clipboard;
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_V] = GLFW_KEY_V;
  io.GetClipboardTextFn = [](void*) { return clipboard.c_str(); };
  install_paste_guard();
  load_capability(*app, toolkit, "time_series", "simple_moving_average", false);
  CapabilityPage& page = *app->capability_page();
  FormRow& x = page.form.rows.at(0);
  ASSERT_EQ(x.name, "x");
  const std::string example = x.text;
  app->focus_input = "x";
  for (int settle = 0; settle < 3; ++settle) frame();

  clipboard.clear();
  for (std::size_t i = 0; i < 1'615'584; ++i) clipboard += i ? ", 100.00000000000001" : "100.00000000000001";
  press(GLFW_KEY_V, true);
  EXPECT_EQ(x.text, example);
  ASSERT_TRUE(page.answer);
  EXPECT_EQ(page.answer->outcome, "INVALID_INPUT");
  EXPECT_EQ(page.answer->message,
            "Simple moving average: the series has 1615584 values; with 20 characters a value in its text this "
            "computation accepts at most 1615583, as more would need over 1 GB of memory.");

  clipboard = "4, 5, 6";
  press(GLFW_KEY_V, true);
  EXPECT_NE(x.text.find("4, 5, 6"), std::string::npos) << x.text;
  clipboard.clear();
  clipboard.shrink_to_fit();
}

TEST_F(ShellFrame, ThemeSwitchRedrawsOnlyFiguresOfTheOtherTheme) {
  const bool start = app->dark;
  switch_theme(*app, toolkit);  // Home: the visuals change, no job
  EXPECT_EQ(app->dark, !start);
  switch_theme(*app, toolkit);
  EXPECT_EQ(app->dark, start);

  CapabilityPage& page = open_page();
  switch_theme(*app, toolkit);  // a page without figures: no job
  page.figures = upload_figures(*toolkit, {figure("a", true)});
  page.figures_dark = !app->dark;
  switch_theme(*app, toolkit);  // to the theme they were drawn in: no job
  app->job_id = 7;
  switch_theme(*app, toolkit);  // now they are in the other theme
  std::optional<JobResult> message;
  for (int wait = 0; wait < 500 && !message; ++wait) {
    message = app->result_receiver.try_take();
    if (!message) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(message);
  const auto* redrawn = std::get_if<Redrawn>(&*message);
  ASSERT_TRUE(redrawn);
  EXPECT_EQ(redrawn->job_id, 7u);
  EXPECT_EQ(redrawn->dark, app->dark);
  ASSERT_EQ(redrawn->figures.size(), 1u);
  EXPECT_EQ(redrawn->figures[0].slug, "a");
  EXPECT_FALSE(app->result_receiver.try_take());  // exactly one job was started
}

TEST_F(ShellFrame, StartOptionsChooseThePage) {
  struct Case {
    StartOptions options;
    std::string page;  // "home", "overview" or the open capability's key
    std::uint64_t job_id;
  };
  const Case cases[] = {
      {{"time_series", std::nullopt, std::nullopt}, "overview", 0},
      {{"time_series/", std::nullopt, std::nullopt}, "overview", 0},
      {{"time_series/ar1_forecast", std::nullopt, std::nullopt}, "ar1_forecast", 1},
      {{"time_series/a/b", std::nullopt, std::nullopt}, "home", 0},
      {{"physics/ar1_forecast", std::nullopt, std::nullopt}, "home", 0},
      {{"Time_series", std::nullopt, std::nullopt}, "home", 0},
      // A question given with --ask is asked and --open is ignored, even when blank.
      {{"time_series/ar1_forecast", std::nullopt, "   "}, "home", 0},
  };
  for (const Case& c : cases) {
    const auto built = build_app(toolkit, c.options);
    std::string page = "home";
    if (const auto* overview = std::get_if<OverviewPage>(&built->page)) page = "overview " + overview->model_id;
    if (CapabilityPage* capability = built->capability_page()) page = capability->key;
    if (page == "overview time_series") page = "overview";
    EXPECT_EQ(page, c.page) << c.options.open_arg.value_or("");
    EXPECT_EQ(built->job_id, c.job_id) << c.options.open_arg.value_or("");
    EXPECT_EQ(built->question_text, c.options.ask_arg.value_or(""));
  }
  EXPECT_TRUE(build_app(toolkit, {std::nullopt, "dark", std::nullopt})->dark);
  EXPECT_FALSE(build_app(toolkit, {std::nullopt, "light", std::nullopt})->dark);
}

TEST_F(ShellFrame, AboutWindowStaysWhileOpen) {
  app->about_open = true;
  frame();
  frame();
  EXPECT_TRUE(app->about_open);
}

TEST(ShellPanels, PageColumnWidthAndLead) {
  struct Case {
    float available, width, lead;
  };
  const Case cases[] = {{1600, 1180, 210}, {1194, 1180, 7}, {1000, 986, 7}, {10, 0, 5}, {0, 0, 0}, {1000.05f, 986.05f, 7}};
  for (const Case& c : cases) {
    const PageColumn column = page_column(c.available);
    EXPECT_FLOAT_EQ(column.width, c.width) << c.available;
    EXPECT_FLOAT_EQ(column.lead, c.lead) << c.available;
  }
}

TEST(ShellPanels, AboutCounts) {
  EXPECT_EQ(grouped_count(0), "0");
  EXPECT_EQ(grouped_count(77), "77");
  EXPECT_EQ(grouped_count(999), "999");
  EXPECT_EQ(grouped_count(3438), "3,438");
  EXPECT_EQ(grouped_count(1234567), "1,234,567");

  EXPECT_EQ(catalogue_size_line(catalogue()), "77 capabilities in 14 topics (model version 1.0.3).");
  std::vector<IndexModel> rows(2, catalogue().front());
  EXPECT_EQ(catalogue_size_line(rows), "2 models, 154 capabilities.");
  EXPECT_EQ(catalogue_size_line({}), "0 models, 0 capabilities.");
}

}  // namespace
}  // namespace qorven
