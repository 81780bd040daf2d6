#pragma once
// The program's fonts in the current toolkit context, their atlas built
// offscreen (no window, no GL), for tests that lay out or draw text.
#include <imgui.h>

#include "app/fonts.h"

namespace qorven {

inline void install_offscreen_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  install_fonts(*io.Fonts);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

}  // namespace qorven
