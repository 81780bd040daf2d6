/*
 * Exercises the path from a figure's SVG text to pixels: numbers are written briefly, geometry is
 * bounded, greys are recoloured for dark mode, and the document is drawn as RGBA bytes. The text
 * steps are tested first by comparing strings. The later tests call render_figure, which yields
 * either an image or nothing, and check its size, its pixels, its fonts and its behaviour under
 * several threads. The tests share no mutable state, so they can run in any order.
 */
#include "compute/rasterise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qorven {
namespace {

// Numbers are rounded to at most two decimals and trailing zeros are dropped, so 99999.999 becomes
// 100000 and 7.00 becomes 7. A negative value that rounds to zero keeps its sign: -0.004 gives
// "-0".
TEST(FigureRaster, NumberText) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{12.5, "12.5"}, Case{3.0, "3"}, Case{0.004, "0"}, Case{-0.004, "-0"},
                        Case{99999.999, "100000"}, Case{2.5, "2.5"}, Case{7.00, "7"}, Case{-0.001, "-0"},
                        Case{12.345, "12.35"}, Case{-100000.0, "-100000"}, Case{4520.0, "4520"}})
    EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

// Geometry numbers are held to the range -100000 to 100000, and a number already inside it keeps
// its spelling, such as 1e-6. One too large for a double, 1e400, becomes 0. A value that is not a
// number, 12.5.1, stays as written, and a unit such as px survives the change.
TEST(FigureRaster, GeometryAttributesAreBounded) {
  struct Case {
    const char* svg;
    const char* sanitised;
  };
  // Straight-line paths are cut to a window whose x runs from -4000 to 4520. In the path through
  // (5000,1) and (5000,2), the segment between those points lies wholly outside, so it is dropped
  // and a new M starts at the point of re-entry. Rebuilding rounds 12.345 to 12.35, whereas a path
  // already inside is copied unrounded. If nothing remains, the result is "M0,0". Curves and
  // relative commands are not cut; their numbers are bounded to 100000 instead.
  const std::vector<Case> cases = {
      {R"(<rect x="1e6" y="-2e5" width="520" height="1e-6"/>)",
       R"(<rect x="100000" y="-100000" width="520" height="1e-6"/>)"},
      {R"(<circle cx="1e400" cy="12.5.1" r="5e5px"/>)", R"(<circle cx="0" cy="12.5.1" r="100000px"/>)"},
      {R"(<polyline points="0,0 -3e5,2e5-1e6"/>)", R"(<polyline points="0,0 -100000,100000-100000"/>)"},
      // Other attributes and their numbers are left as written.
      {R"(<line stroke-width="1e9" font-size="1e9" viewBox="0 0 1e9 1e9"/>)",
       R"(<line stroke-width="1e9" font-size="1e9" viewBox="0 0 1e9 1e9"/>)"},
      // Only a name preceded by a space counts.
      {"<rect\nx=\"1e6\" y=\"1e6\"/>", "<rect\nx=\"1e6\" y=\"100000\"/>"},
      {R"(x="1e6" X="1e6" data-x="1e6")", R"(x="1e6" X="1e6" data-x="1e6")"},
      // A value without its closing quote ends the scan.
      {R"(<rect x="1e6" y="1e6)", R"(<rect x="100000" y="1e6)"},
      // Line paths: copied, rebuilt inside the window, or numbers bounded.
      {R"( d="M0,0 L10000,0")", R"( d="M0,0 L4520,0")"},
      {R"( d="M-9000,100 L9000,100")", R"( d="M-4000,100 L4520,100")"},
      {R"( d="M12.345,1 L2999,-3000")", R"( d="M12.345,1 L2999,-3000")"},
      {R"( d="M12.345,1 L5000,1 L5000,2 L1,2")", R"( d="M12.35,1 L4520,1 M4520,2 L1,2")"},
      {R"( d="M9000,9000 L9100,9000")", R"( d="M0,0")"},
      {R"( d="M1-1e4 1,5")", R"( d="M1,-4000 L1,5")"},
      {R"( d="M0,0 C1e6,0 0,0 5,5")", R"( d="M0,0 C100000,0 0,0 5,5")"},
      {R"( d="m0,0 l1e6,0")", R"( d="m0,0 l100000,0")"},
      {R"( d="M0,0 L1e400,0")", R"( d="M0,0 L0,0")"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitise_figure_svg(c.svg), c.sanitised) << c.svg;
}

// Three greys each have their own dark counterpart. The match covers only the six digits, so in
// #8a879455 the trailing 55 is carried over unchanged.
TEST(FigureRaster, DarkGreys) {
  EXPECT_EQ(dark_figure_svg("fill:#85828f;stroke:#7f7c8a;color:#8a879455;#8a8794"),
            "fill:#b4b1bf;stroke:#b9b6c4;color:#a19eac55;#a19eac");
  // The marker text's halo takes the dark card's colour.
  EXPECT_EQ(dark_figure_svg(".nuvop-mh{stroke:#ffffff}"), ".nuvop-mh{stroke:#1d1c25}");
  // A colour outside the mapping passes through untouched.
  EXPECT_EQ(dark_figure_svg("fill:#000000"), "fill:#000000");
}

// Pixels are stored row by row, four bytes each in the order red, green, blue, alpha. In a 20-wide
// image, (15, 3) starts at byte (3 * 20 + 15) * 4 = 300. The caller must keep x and y inside the
// image, as there is no range check here.
std::array<std::uint8_t, 4> pixel(const RasterImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

using Rgba = std::array<std::uint8_t, 4>;

TEST(FigureRaster, RendersAtScaleWithStraightAlpha) {
  // Left half opaque red, right half blue at half opacity, a grey strip at the
  // bottom; one unit of the document is two pixels.
  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6">)"
      R"(<rect x="0" y="0" width="5" height="4" fill="#ff0000"/>)"
      R"(<rect x="5" y="0" width="5" height="4" fill="#0000ff" fill-opacity="0.5"/>)"
      R"(<rect x="0" y="5" width="10" height="1" fill="#85828f"/></svg>)";
  const std::optional<RasterImage> light = render_figure(svg, false, 2.0f);
  ASSERT_TRUE(light.has_value());
  EXPECT_EQ(light->width, 20u);
  EXPECT_EQ(light->height, 12u);
  ASSERT_EQ(light->pixels.size(), 20u * 12u * 4u);
  EXPECT_EQ(pixel(*light, 0, 0), (Rgba{255, 0, 0, 255}));
  // The last red pixel: 5 units by 4 units at scale 2 end at columns 0 to 9 and rows 0 to 7. Full
  // red here shows that the edge is not blended with its neighbours.
  EXPECT_EQ(pixel(*light, 9, 7), (Rgba{255, 0, 0, 255}));
  // This pixel lies in the blue half. With straight alpha the blue stays 255 and only the alpha
  // carries the opacity; premultiplied bytes would hold about 128 in both. Half of 255 is 127.5,
  // hence the tolerance of 1.
  const Rgba half = pixel(*light, 15, 3);
  EXPECT_EQ(half[0], 0);
  EXPECT_EQ(half[1], 0);
  EXPECT_EQ(half[2], 255);
  EXPECT_NEAR(half[3], 128, 1);
  EXPECT_EQ(pixel(*light, 5, 9), (Rgba{0, 0, 0, 0}));  // nothing drawn
  EXPECT_EQ(pixel(*light, 5, 11), (Rgba{0x85, 0x82, 0x8f, 255}));

  // The same document in dark mode changes the grey strip but leaves the red, which has no dark
  // counterpart.
  const std::optional<RasterImage> dark = render_figure(svg, true, 2.0f);
  ASSERT_TRUE(dark.has_value());
  EXPECT_EQ(pixel(*dark, 5, 11), (Rgba{0xb4, 0xb1, 0xbf, 255}));
  EXPECT_EQ(pixel(*dark, 0, 0), (Rgba{255, 0, 0, 255}));
}

// Sizes are scaled and then rounded up: 10.2 * 2 = 20.4 gives 21. A zero size still gives one
// pixel, and a width beyond 4096 is cut to 4096 while the height keeps its scaled value of 6. With
// no width or height, the viewBox supplies the size.
TEST(FigureRaster, RasterSizes) {
  struct Case {
    const char* svg;
    float scale;
    std::uint32_t width, height;
  };
  const std::vector<Case> cases = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 520 340"/>)", 2.0f, 1040, 680},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 520 340"/>)", 1.0f, 520, 340},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="10.2" height="3.1"/>)", 2.0f, 21, 7},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"/>)", 2.0f, 1, 1},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="3"/>)", 2.0f, 4096, 6},
  };
  for (const Case& c : cases) {
    const std::optional<RasterImage> image = render_figure(c.svg, false, c.scale);
    ASSERT_TRUE(image.has_value()) << c.svg;
    EXPECT_EQ(image->width, c.width) << c.svg;
    EXPECT_EQ(image->height, c.height) << c.svg;
    EXPECT_EQ(image->pixels.size(), std::size_t{c.width} * c.height * 4) << c.svg;
  }
  EXPECT_FALSE(render_figure("", false, 2.0f).has_value());
  EXPECT_FALSE(render_figure("<svg", false, 2.0f).has_value());
  EXPECT_FALSE(render_figure("not a document", false, 2.0f).has_value());
}

// A document that parses but cannot be drawn (here: a million references to
// one rectangle, beyond the renderer's limit) gives no raster, not a blank one.
TEST(FigureRaster, DocumentThatCannotBeDrawnGivesNoRaster) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><defs>)"
                    R"(<rect id="l0" width="1" height="1"/>)";
  constexpr int kLevels = 6;
  // A group holds ten uses of the level below, so level 1 draws 10 rectangles and level 6 draws
  // 10^6, from only 61 use elements in the text.
  for (int level = 1; level <= kLevels; ++level) {
    svg += "<g id=\"l" + std::to_string(level) + "\">";
    for (int copy = 0; copy < 10; ++copy) svg += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    svg += "</g>";
  }
  svg += "</defs><use href=\"#l" + std::to_string(kLevels) + "\"/></svg>";
  EXPECT_FALSE(render_figure(svg, false, 1.0f).has_value());
}

// The figures' generic families and the default family all draw DejaVu Sans.
TEST(FigureRaster, FontFamilies) {
  // An empty family leaves the attribute out, which tests the default font. A failed render comes
  // back as an empty vector.
  auto text = [](std::string_view family) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="30"><text x="2" y="22" )";
    if (!family.empty()) svg += "font-family=\"" + std::string(family) + "\" ";
    svg += R"(font-size="18">Rag 42</text></svg>)";
    const std::optional<RasterImage> image = render_figure(svg, false, 1.0f);
    return image ? image->pixels : std::vector<std::uint8_t>{};
  };
  const std::vector<std::uint8_t> sans = text("DejaVu Sans");
  // These two checks keep the comparisons below from passing merely because both sides failed to
  // render or came out blank.
  ASSERT_FALSE(sans.empty());
  EXPECT_TRUE(std::ranges::any_of(sans, [](std::uint8_t b) { return b != 0; }));
  EXPECT_EQ(text("sans-serif"), sans);
  EXPECT_EQ(text("serif"), sans);
  EXPECT_EQ(text(""), sans);
  // Shows that the renderer does tell families apart, so the equalities above come from the
  // mapping to DejaVu Sans.
  EXPECT_NE(text("DejaVu Serif"), sans);
  EXPECT_EQ(text("monospace"), text("DejaVu Sans Mono"));
  EXPECT_NE(text("monospace"), sans);
  // The family lists that the figures' root and style sheet name.
  EXPECT_EQ(text("system-ui, sans-serif"), sans);
  EXPECT_EQ(text("ui-monospace,Menlo,Consolas,monospace"), text("monospace"));
}

// Compute and redraw jobs draw at the same time.
TEST(FigureRaster, ConcurrentRendersAgree) {
  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 30"><path d="M0,0 L120,30" stroke="#7f7c8a"/>)"
      R"(<text x="2" y="22" font-family="sans-serif" font-size="18">Rag 42</text></svg>)";
  const std::optional<RasterImage> alone = render_figure(svg, true, 2.0f);
  ASSERT_TRUE(alone.has_value());
  // The vector has its full size before a thread starts, so the references the threads hold stay
  // valid, and each thread writes only its own element.
  std::vector<std::optional<RasterImage>> images(6);
  std::vector<std::thread> threads;
  for (std::optional<RasterImage>& image : images)
    threads.emplace_back([&image, svg] { image = render_figure(svg, true, 2.0f); });
  // Joining comes before the results are read. Without it the reads would race with the writes,
  // and destroying a joinable thread ends the program.
  for (std::thread& thread : threads) thread.join();
  for (const std::optional<RasterImage>& image : images) {
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, alone->pixels);
  }
}

}  // namespace
}  // namespace qorven
