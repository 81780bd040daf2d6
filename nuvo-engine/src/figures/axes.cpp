#include "figures/axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "figures/labels.h"
#include "figures/svg.h"
#include "figures/text_width.h"
#include "figures/tick_labels.h"
#include "num/float_text.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kTickGuard = 12;
constexpr std::size_t kLegendEntries = 4;
constexpr std::size_t kLegendLabelLength = 22;
constexpr std::size_t kXTitleLength = 62;
constexpr std::size_t kYTitleLength = 34;
// Axis titles are 15 units bold; the x title is centred at 300 and the y
// title at 161, each kept 4 units inside the document's edge.
constexpr double kTitleSize = 15;
constexpr double kXTitleWidth = 2 * (520 - 300 - 4);
constexpr double kYTitleWidth = 2 * (161 - 4);
constexpr double kNoteSize = 15;
constexpr double kLegendSize = 13;
constexpr double kTickSize = 14;
constexpr double kXTickBaseline = 298;
constexpr double kYTickRight = 90;
constexpr double kYTitleX = 16;
constexpr double kYTitleY = 161;
// The least room between two x tick labels.
constexpr double kTickLabelGap = 6;
constexpr double kDocumentWidth = 520;

// A decade exponent as a 32-bit integer: saturating, NaN as 0.
std::int64_t saturated_exponent(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  if (x <= lowest) return std::numeric_limits<std::int32_t>::min();
  if (x >= highest) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(x);
}

std::vector<double> linear_ticks(const AxisScale& scale) {
  const double span = scale.hi - scale.lo;
  if (!(std::isfinite(span) && span > 0)) return {scale.lo};
  const double raw = span / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / mag;
  const double ladder_step = r < 1.5 ? mag : r < 3 ? mag * 2 : r < 7 ? mag * 5 : mag * 10;
  const double step = scale.whole_numbers ? std::max(ladder_step, 1.0) : ladder_step;
  const double eps = step * 1e-9;
  const double limit = scale.hi + eps;
  std::vector<double> ticks;
  // Each tick is the previous one plus the step, rounding and all; a sum
  // within eps of zero is the zero it stands for.
  double t = std::ceil(scale.lo / step) * step;
  for (std::size_t i = 0; i < kTickGuard && t <= limit; ++i) {
    ticks.push_back(std::fabs(t) < eps ? 0.0 : t);
    t = t + step;
  }
  return ticks;
}

std::vector<double> log_ticks(const AxisScale& scale) {
  const std::int64_t a = saturated_exponent(std::ceil(std::log10(scale.lo)));
  const std::int64_t b = saturated_exponent(std::floor(std::log10(scale.hi)));
  if (b < a) return {scale.lo * std::sqrt(scale.hi / scale.lo)};
  const std::int64_t decades = std::max<std::int64_t>(b - a + 1, 1);
  const std::int64_t s = std::max<std::int64_t>((decades + 5) / 6, 1);
  std::vector<double> ticks;
  for (std::int64_t e = a; e <= b; e += s) ticks.push_back(std::pow(10.0, static_cast<double>(e)));
  return ticks;
}

// The ticks a scale can place, with their pixel positions and labels.
struct PlacedTicks {
  std::vector<double> pixels;
  TickLabels labels;
};

PlacedTicks placed_ticks(const AxisScale& scale) {
  std::vector<double> values;
  std::vector<double> pixels;
  for (const double v : tick_values(scale)) {
    const double px = scale.position(v);
    // A range too wide for doubles places no tick; NaN is no coordinate.
    if (!std::isfinite(px)) continue;
    values.push_back(v);
    pixels.push_back(px);
  }
  return PlacedTicks{std::move(pixels), tick_labels(values, scale.log)};
}

// The x ticks with a label where it has room: a label that would come
// closer than the gap to the last one written, or leave the document, is
// not written; every tick keeps its grid line.
void draw_x_ticks(std::string& body, const PlacedTicks& ticks) {
  std::optional<double> last_right;
  for (std::size_t i = 0; i < ticks.pixels.size(); ++i) {
    const std::string px = svg_fixed(ticks.pixels[i], 1);
    append_filled(body, "<line class=\"nuvop-g\" x1=\"{}\" y1=\"44\" x2=\"{}\" y2=\"278\"/>", {px, px});
    const std::string& label = ticks.labels.texts[i];
    const TextBox box = centred_text_box(label, FigureFont::Mono, kTickSize, ticks.pixels[i], kXTickBaseline);
    if (box.left < 0 || box.right > kDocumentWidth) continue;
    if (last_right && *last_right + kTickLabelGap > box.left) continue;
    last_right = box.right;
    append_filled(body, "<text class=\"nuvop-t\" x=\"{}\" y=\"298\" text-anchor=\"middle\">{}</text>",
                  {px, xml_escape(label)});
  }
}

// Where the y title is drawn: turned upwards about its centre (16, 161), its
// letters reach left of 16 by the ascender and right of it by the descender.
TextBox y_title_box(std::string_view title) {
  const double half = text_width(title, FigureFont::SansBold, kTitleSize) / 2;
  return TextBox{kYTitleX - kTextAscent * kTitleSize, kYTitleX + kTextDescent * kTitleSize, kYTitleY - half,
                 kYTitleY + half};
}

// The y ticks with their labels, right-aligned left of the plot. A label so
// wide (an exponent form) that it would run into the y title or leave the
// document is not written; its grid line stays.
void draw_y_ticks(std::string& body, const PlacedTicks& ticks, std::string_view y_title) {
  const TextBox title = y_title_box(y_title);
  for (std::size_t i = 0; i < ticks.pixels.size(); ++i) {
    const double py = ticks.pixels[i];
    const std::string line_y = svg_fixed(py, 1);
    append_filled(body, "<line class=\"nuvop-g\" x1=\"96\" y1=\"{}\" x2=\"504\" y2=\"{}\"/>", {line_y, line_y});
    const std::string& label = ticks.labels.texts[i];
    const double baseline = py + 5;
    const TextBox box{kYTickRight - text_width(label, FigureFont::Mono, kTickSize) - kTickLabelGap, kYTickRight,
                      baseline - kTextAscent * kTickSize, baseline + kTextDescent * kTickSize};
    if (box.left + kTickLabelGap < 0 || (!y_title.empty() && box.overlaps(title))) continue;
    append_filled(body, "<text class=\"nuvop-t\" x=\"90\" y=\"{}\" text-anchor=\"end\">{}</text>",
                  {svg_fixed(baseline, 1), xml_escape(label)});
  }
}

// An axis title cut to its length and width; what its tick labels leave
// out (an offset, a factor), when they leave something out, follows it whole.
std::string axis_title(std::string_view title, std::size_t length, double width, const TickLabels& labels) {
  if (labels.factor.empty() && labels.offset.empty())
    return fit_text(truncate_text(title, length), FigureFont::SansBold, kTitleSize, width);
  const std::string whole = title_with_scale(title, labels);
  if (title.empty()) return whole;
  const std::size_t suffix_length = count_chars(whole) - count_chars(title);
  const double suffix_width = text_width(whole, FigureFont::SansBold, kTitleSize) -
                              text_width(title, FigureFont::SansBold, kTitleSize);
  const std::string cut = fit_text(truncate_text(title, length - std::min(suffix_length, length)), FigureFont::SansBold,
                                   kTitleSize, width - suffix_width);
  return title_with_scale(cut, labels);
}

std::string_view class_cycle(const std::array<std::string_view, 4>& classes, std::size_t k) {
  return classes[k % classes.size()];
}

}  // namespace

std::vector<double> tick_values(const AxisScale& scale) {
  return scale.log ? log_ticks(scale) : linear_ticks(scale);
}

int axis_digits(const AxisScale& scale) { return placed_ticks(scale).labels.digits; }

void draw_axes(std::string& body, const std::optional<AxisScale>& x, const std::optional<AxisScale>& y,
               std::string_view x_title, std::string_view y_title, std::string_view note) {
  const std::optional<PlacedTicks> x_ticks = x ? std::optional(placed_ticks(*x)) : std::nullopt;
  const std::optional<PlacedTicks> y_ticks = y ? std::optional(placed_ticks(*y)) : std::nullopt;
  if (x_ticks) draw_x_ticks(body, *x_ticks);
  const std::string fitted_y_title =
      axis_title(y_title, kYTitleLength, kYTitleWidth, y_ticks ? y_ticks->labels : TickLabels{});
  if (y_ticks) draw_y_ticks(body, *y_ticks, fitted_y_title);
  body += "<rect class=\"nuvop-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
  const std::string fitted_x_title =
      axis_title(x_title, kXTitleLength, kXTitleWidth, x_ticks ? x_ticks->labels : TickLabels{});
  if (!fitted_x_title.empty()) {
    append_filled(body, "<text class=\"nuvop-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">{}</text>",
                  {xml_escape(fitted_x_title)});
  }
  if (!fitted_y_title.empty()) {
    append_filled(body,
                  "<text class=\"nuvop-l\" transform=\"translate(16,161.0) rotate(-90)\" "
                  "text-anchor=\"middle\">{}</text>",
                  {xml_escape(fitted_y_title)});
  }
  draw_note(body, note);
}

void draw_note(std::string& body, std::string_view note) {
  if (note.empty()) return;
  append_filled(body, "<text class=\"nuvop-mt\" x=\"96\" y=\"20\">{}</text>",
                {xml_escape(truncate_text(note, note_characters()))});
}

std::size_t note_characters() { return mono_characters_within(kPlotWidth, kNoteSize); }

void draw_legend(std::string& body, const std::vector<LegendEntry>& entries) {
  double x = kPlotRight;
  std::size_t drawn = 0;
  for (auto entry = entries.rbegin(); entry != entries.rend() && drawn < kLegendEntries; ++entry) {
    if (entry->label.empty()) continue;
    const std::string label = truncate_text(entry->label, kLegendLabelLength);
    // The swatch and a gap take 16 units before the text, 6 follow it.
    const double width = text_width(label, FigureFont::Sans, kLegendSize) + 22;
    if (x - width < 0) break;  // an entry that would leave the document is not drawn
    x -= width;
    append_filled(body,
                  "<rect class=\"{}\" x=\"{}\" y=\"28\" width=\"12\" height=\"10\"/>"
                  "<text class=\"nuvop-lt\" x=\"{}\" y=\"37\">{}</text>",
                  {entry->swatch_class, svg_fixed(x, 1), svg_fixed(x + 16, 1), xml_escape(label)});
    ++drawn;
  }
}

void open_plot_clip(std::string& body) {
  body += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
          "<g clip-path=\"url(#CLIPID)\">";
}

void widen_degenerate(double& lo, double& hi) {
  if (hi <= lo || !std::isfinite(hi - lo)) {
    const double z = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= z;
    hi += z;
  }
}

void add_margin(double& lo, double& hi, double fraction) {
  const double m = fraction * (hi - lo);
  lo -= m;
  hi += m;
}

std::string shorten_left(std::string_view text, std::size_t n) {
  const std::size_t length = count_chars(text);
  if (length <= n) return std::string(text);
  std::size_t start = 0;
  for (std::size_t skipped = 0; skipped < length - (n - 2); ++skipped) decode_char(text, start);
  return ".." + std::string(text.substr(start));
}

std::string_view curve_class(std::size_t k) {
  return class_cycle({"nuvop-c", "nuvop-c2", "nuvop-c3", "nuvop-c4"}, k);
}
std::string_view dot_class(std::size_t k) {
  return class_cycle({"nuvop-d", "nuvop-d2", "nuvop-d3", "nuvop-d4"}, k);
}
std::string_view bar_class(std::size_t k) {
  return class_cycle({"nuvop-b", "nuvop-b2", "nuvop-b3", "nuvop-b4"}, k);
}
std::string_view shade_class(std::size_t k) {
  return class_cycle({"nuvop-s", "nuvop-s2", "nuvop-s3", "nuvop-s4"}, k);
}

}  // namespace nuvo
