#include "figures/axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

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
// A y title is whole up to the length of the titles of swept inputs.
constexpr std::size_t kYTitleLength = 52;
// Axis titles are 15 units bold; the x title is centred at 300 and the y
// title at 161, each kept 4 units inside the document's edge.
constexpr double kTitleSize = 15;
constexpr double kDocumentMargin = 4;
constexpr double kXTitleCentre = 300;
constexpr double kXTitleWidth = 2 * (520 - kXTitleCentre - kDocumentMargin);
constexpr double kYTitleWidth = 2 * (161 - kDocumentMargin);
// A y title too long for one line takes two, the first nearer the edge.
constexpr double kYTitleLineX[] = {13, 29};
// What the tick labels leave out of the values (a factor, an offset) stands
// at the axis's end: above the y axis's top left corner, and at the x
// axis's right end on the title's line, as far from the x title as a tick
// label from the next.
constexpr double kYScaleBaseline = 38;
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

// The y ticks with their labels, right-aligned left of the plot. A label so
// wide (an exponent form) that it would run into the y title or leave the
// document is not written; its grid line stays.
void draw_y_ticks(std::string& body, const PlacedTicks& ticks, const std::optional<TextBox>& title) {
  for (std::size_t i = 0; i < ticks.pixels.size(); ++i) {
    const double py = ticks.pixels[i];
    const std::string line_y = svg_fixed(py, 1);
    append_filled(body, "<line class=\"nuvop-g\" x1=\"96\" y1=\"{}\" x2=\"504\" y2=\"{}\"/>", {line_y, line_y});
    const std::string& label = ticks.labels.texts[i];
    const double baseline = py + 5;
    const TextBox box{kYTickRight - text_width(label, FigureFont::Mono, kTickSize) - kTickLabelGap, kYTickRight,
                      baseline - kTextAscent * kTickSize, baseline + kTextDescent * kTickSize};
    if (box.left + kTickLabelGap < 0 || (title && box.overlaps(*title))) continue;
    append_filled(body, "<text class=\"nuvop-t\" x=\"90\" y=\"{}\" text-anchor=\"end\">{}</text>",
                  {svg_fixed(baseline, 1), xml_escape(label)});
  }
}

// The lines of the y title: the whole title on one line when it fits the
// axis's height, else on two split at a blank when the tick labels leave
// them room, else one line cut to the height.
std::vector<std::string> y_title_lines(std::string_view title, double widest_label) {
  const std::string whole = truncate_text(title, kYTitleLength);
  const auto width = [](std::string_view line) { return text_width(line, FigureFont::SansBold, kTitleSize); };
  if (width(whole) <= kYTitleWidth) return {whole};
  const double labels_left = kYTickRight - widest_label - kTickLabelGap;
  if (kYTitleLineX[1] + kTextDescent * kTitleSize <= labels_left) {
    // The blank that leaves the longer line shortest.
    std::optional<std::pair<std::string, std::string>> best;
    double best_width = kYTitleWidth;
    for (std::size_t at = whole.find(' '); at != std::string::npos; at = whole.find(' ', at + 1)) {
      std::string first = whole.substr(0, at);
      std::string second = whole.substr(at + 1);
      const double longer = std::max(width(first), width(second));
      if (longer <= best_width) {
        best_width = longer;
        best = std::pair{std::move(first), std::move(second)};
      }
    }
    if (best) return {best->first, best->second};
  }
  return {fit_text(whole, FigureFont::SansBold, kTitleSize, kYTitleWidth)};
}

// Where the lines of the y title are drawn, when there is a title: turned
// upwards about their centres at y 161, their letters reach left of each
// line's x by the ascender and right of it by the descender.
std::optional<TextBox> y_title_box(const std::vector<std::string>& lines) {
  if (lines.empty() || lines.front().empty()) return std::nullopt;
  double longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, text_width(line, FigureFont::SansBold, kTitleSize));
  const double first_x = lines.size() == 1 ? kYTitleX : kYTitleLineX[0];
  const double last_x = lines.size() == 1 ? kYTitleX : kYTitleLineX[1];
  return TextBox{first_x - kTextAscent * kTitleSize, last_x + kTextDescent * kTitleSize, kYTitleY - longest / 2,
                 kYTitleY + longest / 2};
}

void draw_y_title(std::string& body, const std::vector<std::string>& lines) {
  if (lines.empty() || lines.front().empty()) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double x = lines.size() == 1 ? kYTitleX : kYTitleLineX[i];
    append_filled(body,
                  "<text class=\"nuvop-l\" transform=\"translate({},161.0) rotate(-90)\" "
                  "text-anchor=\"middle\">{}</text>",
                  {svg_shortest(x), xml_escape(lines[i])});
  }
}

// The x title within the room; a title ending in an entry's index keeps
// the index and gives up the words before it.
std::string fitted_x_title(std::string_view title, double room) {
  const std::string whole = fit_text(truncate_text(title, kXTitleLength), FigureFont::SansBold, kTitleSize, room);
  const std::size_t at = trailing_index_start(title);
  if (whole == title || at == std::string_view::npos) return whole;
  const std::string_view index = title.substr(at);
  const double index_width = text_width(index, FigureFont::SansBold, kTitleSize);
  return fit_text(title.substr(0, at), FigureFont::SansBold, kTitleSize, room - index_width) + std::string(index);
}

// The x title, centred at 300 where it keeps clear of the scale text at the
// axis's right end, else moved left of it, else cut to the room left.
void draw_x_title(std::string& body, std::string_view title, std::string_view scale) {
  const double scale_left =
      scale.empty() ? kDocumentWidth : kPlotRight - text_width(scale, FigureFont::Mono, kTickSize);
  const double room_right = std::min(kDocumentWidth - kDocumentMargin, scale_left - kTickLabelGap);
  const double room = std::min(kXTitleWidth, room_right - kDocumentMargin);
  const std::string fitted = fitted_x_title(title, room);
  if (!fitted.empty()) {
    const double half = text_width(fitted, FigureFont::SansBold, kTitleSize) / 2;
    const double centre = std::min(kXTitleCentre, room_right - half);
    append_filled(body, "<text class=\"nuvop-l\" x=\"{}\" y=\"326\" text-anchor=\"middle\">{}</text>",
                  {svg_fixed(centre, 1), xml_escape(fitted)});
  }
  if (!scale.empty())
    append_filled(body, "<text class=\"nuvop-t\" x=\"504\" y=\"326\" text-anchor=\"end\">{}</text>",
                  {xml_escape(scale)});
}

// The y axis's scale text above its top left corner; returns where the
// band above the plot is free from.
double draw_y_scale(std::string& body, std::string_view scale) {
  if (scale.empty()) return 0;
  append_filled(body, "<text class=\"nuvop-t\" x=\"96\" y=\"{}\">{}</text>",
                {svg_shortest(kYScaleBaseline), xml_escape(scale)});
  return kPlotLeft + text_width(scale, FigureFont::Mono, kTickSize) + kTickLabelGap;
}

double widest_text(const std::vector<std::string>& texts, FigureFont font, double size) {
  double widest = 0;
  for (const std::string& text : texts) widest = std::max(widest, text_width(text, font, size));
  return widest;
}

std::string_view class_cycle(const std::array<std::string_view, 4>& classes, std::size_t k) {
  return classes[k % classes.size()];
}

}  // namespace

std::vector<double> tick_values(const AxisScale& scale) {
  return scale.log ? log_ticks(scale) : linear_ticks(scale);
}

int axis_digits(const AxisScale& scale) { return placed_ticks(scale).labels.digits; }

double draw_axes(std::string& body, const std::optional<AxisScale>& x, const std::optional<AxisScale>& y,
                 std::string_view x_title, std::string_view y_title, std::string_view note) {
  const std::optional<PlacedTicks> x_ticks = x ? std::optional(placed_ticks(*x)) : std::nullopt;
  const std::optional<PlacedTicks> y_ticks = y ? std::optional(placed_ticks(*y)) : std::nullopt;
  if (x_ticks) draw_x_ticks(body, *x_ticks);
  const std::vector<std::string> y_title_texts =
      y_title_lines(y_title, y_ticks ? widest_text(y_ticks->labels.texts, FigureFont::Mono, kTickSize) : 0);
  if (y_ticks) draw_y_ticks(body, *y_ticks, y_title_box(y_title_texts));
  body += "<rect class=\"nuvop-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
  draw_x_title(body, x_title, x_ticks ? scale_text(x_ticks->labels) : std::string());
  draw_y_title(body, y_title_texts);
  const double free_from = draw_y_scale(body, y_ticks ? scale_text(y_ticks->labels) : std::string());
  draw_note(body, note);
  return free_from;
}

void draw_note(std::string& body, std::string_view note) {
  if (note.empty()) return;
  append_filled(body, "<text class=\"nuvop-mt\" x=\"96\" y=\"20\">{}</text>",
                {xml_escape(truncate_text(note, note_characters()))});
}

std::size_t note_characters() { return mono_characters_within(kPlotWidth, kNoteSize); }

void draw_legend(std::string& body, const std::vector<LegendEntry>& entries, double free_from) {
  double x = kPlotRight;
  std::size_t drawn = 0;
  for (auto entry = entries.rbegin(); entry != entries.rend() && drawn < kLegendEntries; ++entry) {
    if (entry->label.empty()) continue;
    const std::string label = truncate_text(entry->label, kLegendLabelLength);
    // The swatch and a gap take 16 units before the text, 6 follow it.
    const double width = text_width(label, FigureFont::Sans, kLegendSize) + 22;
    if (x - width < free_from) break;  // an entry that would leave its room is not drawn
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
