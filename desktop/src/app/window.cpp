#include "app/window.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/fonts.h"
#include "app/frame.h"
#include "app/icon.h"
#include "app/names.h"
#include "app/paste_guard.h"
#include "allocator.h"
#include "app/start.h"
#include "compute/jobs.h"

namespace qorven {
namespace {

// Frames drawn after each wake-up before the loop waits again: the toolkit
// settles sizes and hover states over a frame or two after any input.
constexpr int kSettleFrames = 3;
// While a text field is active, frames keep coming at the cursor's blink rate.
constexpr double kBlinkSeconds = 0.5;

class GlfwToolkit final : public Toolkit {
 public:
  // Called from workers; the wake-up is thread-safe in GLFW.
  void request_repaint() override {
    repaint_requested_.store(true);
    glfwPostEmptyEvent();
  }
  // Whether a worker asked for a repaint since the last call. What it sent is
  // taken in the next frame and needs its own settling frames after it, also
  // when the wake-up came while earlier frames were still settling.
  bool take_repaint_request() { return repaint_requested_.exchange(false); }

 private:
  ImTextureID make_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name));
  }
  void release_texture(ImTextureID id) override {
    const auto name = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    glDeleteTextures(1, &name);
  }

  std::atomic<bool> repaint_requested_{false};
};

// The font atlas as the renderer's texture: one 8-bit alpha channel, a quarter
// of the toolkit's RGBA copy. The renderer modulates its vertex colours with
// the texture, so an alpha texture reads as its colour with that coverage.
class FontTexture {
 public:
  FontTexture() = default;
  FontTexture(const FontTexture&) = delete;
  FontTexture& operator=(const FontTexture&) = delete;
  ~FontTexture() { glDeleteTextures(1, &name_); }

  // Builds the atlas when it must and replaces the texture; the atlas's own
  // pixel copies are dropped afterwards.
  void upload(ImFontAtlas& atlas) {
    glDeleteTextures(1, &name_);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name_)));
    atlas.ClearTexData();
    built_with_ = wanted_glyph_count();
  }

  // Fonts installed again with the characters asked for since the last
  // upload, between frames.
  void refresh(ImFontAtlas& atlas) {
    if (built_with_ == wanted_glyph_count()) return;
    install_fonts(atlas);
    upload(atlas);
  }

 private:
  GLuint name_ = 0;
  std::size_t built_with_ = 0;
};

std::string& last_glfw_error() {
  static std::string text;
  return text;
}

void remember_glfw_error(int, const char* description) { last_glfw_error() = description ? description : ""; }

std::unexpected<std::string> window_error() {
  std::string text = last_glfw_error();
  return std::unexpected(text.empty() ? std::string("the window system gave no reason") : text);
}

void set_icon(GLFWwindow* window, std::optional<IconImage>& icon) {
  // A picture that does not decode leaves the window system's own icon.
  if (!icon) return;
  GLFWimage image{static_cast<int>(icon->width), static_cast<int>(icon->height), icon->pixels.data()};
  glfwSetWindowIcon(window, 1, &image);
}

// Everything that lives as long as the window, torn down in reverse order.
class Session {
 public:
  Session(GLFWwindow* window, std::unique_ptr<ImFontAtlas> fonts) : window_(window), atlas_(std::move(fonts)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    fonts_.reset();
    if (backends_) {
      ImGui_ImplOpenGL2_Shutdown();
      ImGui_ImplGlfw_Shutdown();
    }
    if (context_) ImGui::DestroyContext(context_);
    glfwDestroyWindow(window_);
    glfwTerminate();
  }
  void start_toolkit() {
    context_ = ImGui::CreateContext(atlas_.get());
    ImGui::GetIO().IniFilename = nullptr;  // the program writes no files
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    install_paste_guard();
    ImGui_ImplOpenGL2_Init();
    backends_ = true;
  }
  // The installed fonts as a texture of our own. The renderer makes an RGBA
  // texture of the atlas it is shown, and makes it again whenever it has none:
  // it is shown a stand-in and keeps that one, so that the real atlas is built
  // and sent up once, as alpha.
  void start_renderer() {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* const installed = io.Fonts;
    ImFontAtlas stand_in;
    io.Fonts = &stand_in;
    ImGui_ImplOpenGL2_CreateDeviceObjects();
    io.Fonts = installed;
    fonts_.emplace();
    fonts_->upload(*installed);
  }
  void refresh_fonts() { fonts_->refresh(*ImGui::GetIO().Fonts); }

 private:
  GLFWwindow* window_;
  std::unique_ptr<ImFontAtlas> atlas_;  // outlives the context that uses it
  ImGuiContext* context_ = nullptr;
  bool backends_ = false;
  std::optional<FontTexture> fonts_;
};

// What waits until the first frame is shown. The icon, which the frame does
// not show and the window system takes some milliseconds to receive. And the
// allocator keeps freed memory for the compute jobs only from here on: the
// first frame's renderer makes a zeroed block of some megabytes, which kept
// memory would have cleared page by page instead of being mapped fresh with
// its untouched pages left unmapped.
void finish_start(GLFWwindow* window, std::optional<IconImage>& icon) {
  set_icon(window, icon);
  icon.reset();
  nuvo::keep_freed_memory();
}

// The toolkit leaves a panel that fits its contents out of the frame that
// first measures it, and the top bar is one: the first frame is laid out once
// unseen, so that the window opens with the top bar already in it.
void lay_out_unseen(DesktopApp& app, const ToolkitHandle& toolkit) {
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  update(app, toolkit);
  ImGui::EndFrame();
}

// Draws one frame; false when the driver closes the window.
bool draw_frame(GLFWwindow* window, Session& session, DesktopApp& app, const ToolkitHandle& toolkit,
                WindowDriver* driver) {
  session.refresh_fonts();
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  if (driver) driver->input(ImGui::GetIO());
  ImGui::NewFrame();
  update(app, toolkit);
  if (driver) driver->draw(app);
  ImGui::Render();
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  const bool go_on = !driver || driver->check(app);
  glfwSwapBuffers(window);
  return go_on;
}

}  // namespace

std::array<std::uint8_t, 3> FramePixels::at(int x, int y) const {
  const auto offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {rgb.at(offset), rgb.at(offset + 1), rgb.at(offset + 2)};
}

FramePixels read_frame() {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  FramePixels frame{viewport[2], viewport[3], {}};
  const auto row = static_cast<std::size_t>(frame.width) * 3;
  std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(frame.height));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  frame.rgb.resize(bottom_up.size());
  for (int y = 0; y < frame.height; ++y)
    std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(frame.height - 1 - y)),
                row, frame.rgb.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  return frame;
}

// What the window takes from the embedded data: the fonts installed and
// rasterised, and the icon decoded.
struct WindowAssets {
  std::unique_ptr<ImFontAtlas> fonts;
  std::optional<IconImage> icon;
};

WindowAssets make_assets() {
  WindowAssets assets{std::make_unique<ImFontAtlas>(), std::nullopt};
  install_fonts(*assets.fonts);
  assets.fonts->Build();
  assets.icon = window_icon();
  return assets;
}

// The start-up thread makes the window's assets while the window and its
// renderer are created, hands them over and goes on with the warm-up: the
// model is built while the window opens, not beside the drawing of the first
// frame. Nothing touches the atlas until it is handed over.
struct StartUp {
  std::future<WindowAssets> assets;
  // Waited for only when the window cannot open, so that the process does not
  // end under a running warm-up.
  std::future<void> warmed_up;
};

StartUp start_up_meanwhile() {
  auto assets = std::make_shared<std::promise<WindowAssets>>();
  auto warmed_up = std::make_shared<std::promise<void>>();
  StartUp started{assets->get_future(), warmed_up->get_future()};
  const bool spawned = spawn_worker([assets, warmed_up] {
    try {
      assets->set_value(make_assets());
    } catch (...) {
      assets->set_exception(std::current_exception());
      return;
    }
    warm_up();
    warmed_up->set_value();
  });
  // Without a thread the assets are made here and there is no warm-up.
  if (!spawned) assets->set_value(make_assets());
  return started;
}

std::expected<GLFWwindow*, std::string> open_window() {
  const std::string app_id = program_name();
  glfwWindowHintString(GLFW_X11_CLASS_NAME, app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, app_id.c_str());
  const std::string title = product_name();
  // Through EGL the driver hands over its one matching configuration; through
  // GLX the toolkit reads every attribute of every configuration the driver
  // offers, twice, which costs the software renderer about 50 ms. GLX remains
  // for systems without EGL.
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  GLFWwindow* window = glfwCreateWindow(kWindowWidth, kWindowHeight, title.c_str(), nullptr, nullptr);
  if (!window) {
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
    window = glfwCreateWindow(kWindowWidth, kWindowHeight, title.c_str(), nullptr, nullptr);
  }
  if (!window) {
    const auto error = window_error();
    glfwTerminate();
    return error;
  }
  return window;
}

std::expected<void, std::string> run_window(const StartOptions& options, WindowDriver* driver) {
  glfwSetErrorCallback(remember_glfw_error);
  // Without a window system there is nothing to start up for.
  if (!glfwInit()) return window_error();
  StartUp started = start_up_meanwhile();
  const std::expected<GLFWwindow*, std::string> opened = open_window();
  if (!opened) {
    started.warmed_up.wait();
    return std::unexpected(opened.error());
  }
  GLFWwindow* const window = *opened;
  WindowAssets assets = started.assets.get();
  Session session(window, std::move(assets.fonts));
  glfwSetWindowSizeLimits(window, kWindowMinWidth, kWindowMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  session.start_toolkit();

  const auto glfw_toolkit = std::make_shared<GlfwToolkit>();
  const ToolkitHandle toolkit = glfw_toolkit;
  const std::unique_ptr<DesktopApp> app = build_app(toolkit, options);
  session.start_renderer();
  int settle = kSettleFrames;
  bool first_frame = true;
  while (!glfwWindowShouldClose(window)) {
    // An idle window draws nothing: it waits for input or a worker's repaint.
    if (settle > 0 || driver) {
      glfwPollEvents();
    } else if (ImGui::GetIO().WantTextInput) {
      glfwWaitEventsTimeout(kBlinkSeconds);
      settle = kSettleFrames;
    } else {
      glfwWaitEvents();
      settle = kSettleFrames;
    }
    if (glfw_toolkit->take_repaint_request()) settle = kSettleFrames;
    if (first_frame) lay_out_unseen(*app, toolkit);
    if (!draw_frame(window, session, *app, toolkit, driver)) break;
    --settle;
    if (first_frame) {
      finish_start(window, assets.icon);
      first_frame = false;
    }
  }
  return {};
}

}  // namespace qorven
