#pragma once
// Stand-ins for the fonts and theme visuals until they land: the toolkit's
// own font and its own dark and light styles.
#include <imgui.h>

namespace qorven {

inline void install_fonts(ImFontAtlas&) {}

inline void apply_theme(bool dark) {
  if (dark) {
    ImGui::StyleColorsDark();
  } else {
    ImGui::StyleColorsLight();
  }
}

}  // namespace qorven
