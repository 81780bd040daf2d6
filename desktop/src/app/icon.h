#pragma once
// The window icon: an embedded PNG decoded to RGBA pixels at start.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qorven {

struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 4 bytes, RGBA, rows top to bottom
};

// Decodes PNG bytes to 8-bit RGBA; nothing when they are not a readable PNG.
std::optional<IconImage> decode_png(std::span<const unsigned char> bytes);
// The embedded icon, decoded.
std::optional<IconImage> window_icon();

}  // namespace qorven
