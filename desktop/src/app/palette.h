#pragma once
// The ten colours of each theme that the frame loop hands to the views.
#include <cstdint>

#include <imgui.h>

namespace qorven {

struct Palette {
  ImU32 background;
  ImU32 panel;
  ImU32 surface;
  ImU32 border;
  ImU32 text;
  ImU32 muted;
  ImU32 accent;
  ImU32 good;
  ImU32 bad;
  ImU32 inset;
};

// 0xRRGGBB, fully opaque.
constexpr ImU32 rgb(std::uint32_t hex) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}

inline constexpr Palette kLightPalette{rgb(0xf5f4f8), rgb(0xeeecf3), rgb(0xffffff), rgb(0xe0dee8), rgb(0x1d1b26),
                                       rgb(0x6b6878), rgb(0xe0306f), rgb(0x128a5e), rgb(0xb43a2a), rgb(0xfaf9fc)};
inline constexpr Palette kDarkPalette{rgb(0x121117), rgb(0x17161d), rgb(0x1d1c25), rgb(0x302e3b), rgb(0xe8e6ef),
                                      rgb(0xa09dac), rgb(0xff5c93), rgb(0x3dd69b), rgb(0xff8a7a), rgb(0x14131a)};

constexpr const Palette& palette_for(bool dark) { return dark ? kDarkPalette : kLightPalette; }

}  // namespace qorven
