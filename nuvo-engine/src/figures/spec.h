#pragma once
// The records shared by the figure builders and the drawing code: what a
// kind builder returns, the finished figure, and the chart records (an axis
// scale, a curve, a bar series, a category sample for shaded bands).
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace nuvo {

// What a kind builder returns when it has something to show. The title and
// caption are plain text; the body is SVG with its texts already escaped and
// may hold the placeholder "CLIPID" where the figure's clip-path id belongs.
struct FigureSpec {
  std::string title;
  std::string body;
  std::string caption;
};

// One finished figure: the title and caption unescaped, svg the complete
// document. The kind names the builder that drew it; the figures document
// does not carry it.
struct Figure {
  std::string slug;
  std::string title;
  std::string svg;
  std::string caption;
  std::string kind;
};

// The plot area that every chart shares inside the 520 by 340 document.
inline constexpr double kPlotLeft = 96;
inline constexpr double kPlotRight = 504;
inline constexpr double kPlotTop = 44;
inline constexpr double kPlotBottom = 278;
inline constexpr double kPlotWidth = 408;
inline constexpr double kPlotHeight = 234;

// One axis of a chart: data values lo..hi drawn at positions from..to. An x
// scale runs from 96 to 504, a y scale from 278 to 44. Callers give lo < hi,
// both finite, and lo > 0 on a logarithmic (base 10) scale.
struct AxisScale {
  double lo = 0;
  double hi = 1;
  double from = kPlotLeft;
  double to = kPlotRight;
  bool log = false;
  // The axis holds whole numbers only (an order, a lag): no tick between them.
  bool whole_numbers = false;

  // Not clamped: a value outside lo..hi lies outside the plot, where the
  // figure's clip path hides it.
  double position(double v) const {
    const double t = log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                         : (v - lo) / (hi - lo);
    return from + t * (to - from);
  }
};

struct ChartPoint {
  double x = 0;
  double y = 0;
};

// One curve; an absent point is a sample without a value and breaks the curve.
struct ChartSeries {
  std::string name;
  std::vector<std::optional<ChartPoint>> points;
};

// One sample of a category output along the x axis, for shaded bands.
struct ShadeSample {
  double x = 0;
  std::optional<std::string> label;
};

// One series of bars; entry i belongs to entry label i, and an absent value
// draws no bar.
struct BarSeries {
  std::string name;
  std::vector<std::optional<double>> values;
};

}  // namespace nuvo
