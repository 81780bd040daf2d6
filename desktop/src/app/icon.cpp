#include "app/icon.h"

#include <png.h>

#include "icon_png.h"

namespace qorven {

// A picture larger than this is no icon; refusing it keeps a broken file from
// asking for a huge buffer.
constexpr std::uint32_t kMaxIconSide = 4096;

std::optional<IconImage> decode_png(std::span<const unsigned char> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (image.width == 0 || image.height == 0 || image.width > kMaxIconSide || image.height > kMaxIconSide) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  IconImage icon{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, icon.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return icon;
}

std::optional<IconImage> window_icon() { return decode_png(embedded::icon_png()); }

}  // namespace qorven
