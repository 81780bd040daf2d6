#include "figures/text_width.h"

#include <array>
#include <cmath>

#include "figures/labels.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr double kUnitsPerEm = 2048;
// Every glyph of DejaVu Sans Mono advances by the same width.
constexpr double kMonoAdvance = 1233;
// A character past ASCII is taken as one em wide, no narrower than the
// widest letters, so that a text measured by it is not drawn wider.
constexpr double kOtherAdvance = 2048;

// Advance widths of the printable ASCII characters, space to tilde, in font
// units (made by tools/figure_font_widths.py).
constexpr std::array<unsigned short, 95> kSansAdvances = {
    651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024, 1716, 651, 739, 651, 690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690, 690, 1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604, 604, 1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799, 690, 799, 1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569, 1995, 1298, 1253,
    1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690, 1303, 1716,
};
constexpr std::array<unsigned short, 95> kSansBoldAdvances = {
    713, 934, 1067, 1716, 1425, 2052, 1786, 627, 936, 936, 1071, 1716, 778, 850, 778, 748,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819, 819, 1716, 1716, 1716, 1188,
    2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762, 762, 1587, 1305, 2038, 1714, 1741,
    1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936, 748, 936, 1716, 1024,
    1024, 1382, 1466, 1214, 1466, 1389, 891, 1466, 1458, 702, 702, 1362, 702, 2134, 1458, 1407,
    1466, 1466, 1010, 1219, 979, 1458, 1335, 1892, 1321, 1335, 1192, 1458, 748, 1458, 1716,
};

double advance(char32_t c, FigureFont font) {
  if (font == FigureFont::Mono) return kMonoAdvance;
  if (c < 32 || c > 126) return kOtherAdvance;
  const auto& advances = font == FigureFont::Sans ? kSansAdvances : kSansBoldAdvances;
  return advances[c - 32];
}

}  // namespace

double text_width(std::string_view text, FigureFont font, double size) {
  double units = 0;
  for (std::size_t i = 0; i < text.size();) units += advance(decode_char(text, i), font);
  return units / kUnitsPerEm * size;
}

TextBox centred_text_box(std::string_view text, FigureFont font, double size, double x, double baseline) {
  const double half = text_width(text, font, size) / 2;
  return TextBox{x - half, x + half, baseline - kTextAscent * size, baseline + kTextDescent * size};
}

std::size_t mono_characters_within(double width, double size) {
  return static_cast<std::size_t>(std::floor(width * kUnitsPerEm / (kMonoAdvance * size)));
}

std::string fit_text(std::string_view text, FigureFont font, double size, double width) {
  if (text_width(text, font, size) <= width) return std::string(text);
  for (std::size_t n = count_chars(text); n > 4; --n) {
    std::string cut = truncate_text(text, n - 1);
    if (text_width(cut, font, size) <= width) return cut;
  }
  return truncate_text(text, 4);
}

}  // namespace nuvo
