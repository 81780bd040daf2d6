// A hover with every digit of a long list stays inside the window: its lines
// break between the list's entries and none is wider than the window allows.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "app/views/widgets.h"
#include "json.h"
#include "offscreen_fonts.h"

namespace qorven {
namespace {

// The every-digit text of 36 values 98.6 + k 1e-6, as an answer carries it.
std::string creeping_list() {
  std::vector<double> values;
  for (int k = 0; k < 36; ++k) values.push_back(98.6 + k * 1e-6);
  return nuvo::json_text(nuvo::Json::reals(values));
}

// A toolkit context of its own with the program's fonts, the one before
// restored after it.
class Hover : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::SetCurrentContext(ImGui::CreateContext());
    install_offscreen_fonts();
  }
  void TearDown() override {
    ImGui::DestroyContext(ImGui::GetCurrentContext());
    ImGui::SetCurrentContext(previous_);
  }

 private:
  ImGuiContext* previous_ = ImGui::GetCurrentContext();
};

TEST_F(Hover, LongListsWrapBetweenEntriesInsideTheWindow) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float frame = 2.0f * (style.DisplaySafeAreaPadding.x + style.WindowPadding.x + style.PopupBorderSize);
  const std::string list = creeping_list();
  std::string words = "Rauch-Tung-Striebel smoother (random-walk model), a capability with a long title";
  words += "; " + words + "; " + words;
  for (const float window : {760.0f, 1320.0f, 2560.0f}) {
    SCOPED_TRACE(window);
    for (const std::string& text : {list, words}) {
      const std::vector<std::string_view> lines = hover_lines(text, window);
      std::string joined;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(text_size(lines[i], body()).x + frame, window) << lines[i];
        if (text == list && i + 1 < lines.size()) {
          EXPECT_TRUE(lines[i].ends_with(',')) << lines[i];
        }
        joined += std::string(lines[i]) + (text == words && i + 1 < lines.size() ? " " : "");
      }
      EXPECT_EQ(joined, text);
    }
    EXPECT_GT(hover_lines(list, window).size(), 1u);
  }
}

TEST_F(Hover, PlacedInsideTheWindow) {
  const ImVec2 window(1320.0f, 860.0f);
  const ImVec2 margin = ImGui::GetStyle().DisplaySafeAreaPadding;
  struct Case {
    ImVec2 mouse, hover;
    const char* where;
  };
  const std::vector<Case> cases = {
      {{100, 100}, {300, 40}, "below right of the mouse"},
      {{1200, 100}, {300, 40}, "moved left at the right edge"},
      {{600, 820}, {300, 100}, "above the mouse at the bottom"},
      {{700, 680}, {1290, 2000}, "from the top when taller than the window"},
      {{700, 400}, {1400, 60}, "from the left when wider than the window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const ImVec2 at = hover_position(c.mouse, c.hover, window);
    EXPECT_GE(at.x, margin.x);
    EXPECT_GE(at.y, margin.y);
    if (c.hover.x <= window.x - 2.0f * margin.x) {
      EXPECT_LE(at.x + c.hover.x, window.x - margin.x);
    }
    if (c.hover.y <= window.y - 2.0f * margin.y) {
      EXPECT_LE(at.y + c.hover.y, window.y - margin.y);
      // Clear of the cursor: wholly below or wholly above it.
      EXPECT_TRUE(at.y > c.mouse.y || at.y + c.hover.y < c.mouse.y);
    }
  }
}

}  // namespace
}  // namespace qorven
