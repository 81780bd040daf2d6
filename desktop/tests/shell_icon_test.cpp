/*
 * Checks the embedded window icon's size and one transparent corner, then feeds the decoder
 * halved, header-only, foreign and empty input, each of which must give no image.
 */
#include "app/icon.h"

#include <gtest/gtest.h>

#include <vector>

#include "icon_png.h"

namespace qorven {
namespace {

TEST(ShellIcon, EmbeddedPictureDecodesAndBrokenBytesGiveNone) {
  const std::optional<IconImage> icon = window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 256u);
  EXPECT_EQ(icon->height, 256u);
  EXPECT_EQ(icon->pixels.size(), 256u * 256u * 4u);
  // Four bytes per pixel, so index 3 is the alpha of the first pixel.
  EXPECT_EQ(icon->pixels[3], 0);  // the corner lies outside the rounded square

  const auto bytes = embedded::icon_png();
  EXPECT_FALSE(decode_png(bytes.first(bytes.size() / 2)));  // cut short
  EXPECT_FALSE(decode_png(bytes.first(8)));                  // signature only
  const std::vector<unsigned char> text{'n', 'o', 't', ' ', 'p', 'n', 'g'};
  EXPECT_FALSE(decode_png(text));
  EXPECT_FALSE(decode_png({}));
}

}  // namespace
}  // namespace qorven
