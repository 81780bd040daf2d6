#include "compute/rasterise.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

#include "compute/svg_library.h"
#include "engine/input_value.h"
#include "text.h"

namespace qorven {
namespace {

// Attribute numbers are bounded to this magnitude.
constexpr double kAttributeLimit = 100000.0;
// A line path within this magnitude is left as written.
constexpr double kPathLimit = 3000.0;
// Line paths are clipped to the 520 x 340 canvas widened by 4000 on each side.
constexpr double kClipLeft = -4000.0;
constexpr double kClipRight = 4520.0;
constexpr double kClipTop = -4000.0;
constexpr double kClipBottom = 4340.0;
constexpr std::uint32_t kMaxSide = 4096;

using nuvo::is_ascii_digit;
using nuvo::is_ascii_letter;

constexpr std::array<std::string_view, 15> kGeometryNames = {
    "d", "x", "y", "r", "cx", "cy", "x1", "y1", "x2", "y2", "rx", "ry", "width", "height", "points"};

bool is_name_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_'; }

// A finite number of an attribute; infinities and NaN do not count as read.
std::optional<double> finite_number(std::string_view token) {
  const std::optional<double> value = nuvo::read_decimal(token);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// ------------------------------------------------------------ line paths

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

struct PathCommand {
  char letter;
  std::vector<double> numbers;
};

// The commands of a path made of M and L only, with every number finite;
// nothing for any other path.
std::optional<std::vector<PathCommand>> line_path(std::string_view d) {
  std::vector<PathCommand> commands;
  std::string token;
  bool ok = true;
  auto end_number = [&] {
    if (token.empty()) return;
    const std::optional<double> value = finite_number(token);
    if (!value || commands.empty()) ok = false;
    else commands.back().numbers.push_back(*value);
    token.clear();
  };
  char previous = '\0';
  for (const char c : d) {
    if (is_ascii_letter(c) && c != 'e' && c != 'E') {
      end_number();
      if (c != 'M' && c != 'L') ok = false;
      commands.push_back(PathCommand{c, {}});
    } else if (c == ' ' || c == ',') {
      end_number();
    } else if (c == '-' && previous != 'e' && previous != 'E') {
      end_number();
      token += c;
    } else {
      token += c;
    }
    previous = c;
  }
  end_number();
  if (!ok) return std::nullopt;
  return commands;
}

bool inside_window(Point p) {
  return p.x >= kClipLeft && p.x <= kClipRight && p.y >= kClipTop && p.y <= kClipBottom;
}

// The part of the segment inside the window (Liang-Barsky), if any.
std::optional<std::pair<Point, Point>> clip_segment(Point from, Point to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  double t0 = 0.0;
  double t1 = 1.0;
  const std::array<std::pair<double, double>, 4> edges = {{{-dx, from.x - kClipLeft},
                                                            {dx, kClipRight - from.x},
                                                            {-dy, from.y - kClipTop},
                                                            {dy, kClipBottom - from.y}}};
  for (const auto& [p, q] : edges) {
    if (p == 0.0) {
      if (q < 0.0) return std::nullopt;
      continue;
    }
    const double r = q / p;
    if (p < 0.0) {
      if (r > t1) return std::nullopt;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return std::nullopt;
      t1 = std::min(t1, r);
    }
  }
  return std::pair{Point{from.x + t0 * dx, from.y + t0 * dy}, Point{from.x + t1 * dx, from.y + t1 * dy}};
}

void write_point(std::string& out, char command, Point p) {
  out += command;
  out += number_text(p.x);
  out += ',';
  out += number_text(p.y);
  out += ' ';
}

// The path clipped to the window. A trailing coordinate without its partner
// is dropped.
std::string rebuild_path(const std::vector<PathCommand>& commands) {
  std::string out;
  Point last_written;
  bool written = false;  // whether last_written is the current end of the output
  Point current;
  bool first_pair = true;
  for (const PathCommand& command : commands) {
    for (std::size_t i = 0; i + 1 < command.numbers.size(); i += 2) {
      const Point p{command.numbers[i], command.numbers[i + 1]};
      const bool move = first_pair || (command.letter == 'M' && i == 0);
      first_pair = false;
      if (move) {
        if (inside_window(p)) {
          write_point(out, 'M', p);
          last_written = p;
          written = true;
        } else {
          written = false;
        }
      } else if (const auto kept = clip_segment(current, p)) {
        if (!written || last_written != kept->first) write_point(out, 'M', kept->first);
        write_point(out, 'L', kept->second);
        last_written = kept->second;
        written = true;
      }
      current = p;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "M0,0" : out;
}

std::string bounded_path(std::string_view d) {
  const std::optional<std::vector<PathCommand>> commands = line_path(d);
  if (!commands) return clamp_attribute_numbers(d);
  const bool within = std::ranges::all_of(*commands, [](const PathCommand& command) {
    return std::ranges::all_of(command.numbers, [](double v) { return std::fabs(v) <= kPathLimit; });
  });
  if (within) return std::string(d);
  return rebuild_path(*commands);
}

// --------------------------------------------------------------- drawing

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The generic families of the figures' style sheet and their default family,
// set once for the process: serif and sans-serif are DejaVu Sans, monospace
// DejaVu Sans Mono.
constexpr char kFontRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern"><test name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>DejaVu Sans</string></edit></match>
  <match target="pattern"><test name="family"><string>serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>DejaVu Sans</string></edit></match>
  <match target="pattern"><test name="family"><string>monospace</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>DejaVu Sans Mono</string></edit></match>
</fontconfig>
)";
constexpr std::string_view kDefaultFamily = "svg { font-family: \"DejaVu Sans\"; }";

// A configuration of our rules followed by the system's; ours come first so
// that they see the family a document names before the system's rules add
// generic fallbacks to it. Without a usable configuration the system's
// default stays.
void prepare_fonts(const SvgLibrary& library) {
  static std::once_flag once;
  std::call_once(once, [&library] {
    FcConfig* config = library.FcConfigCreate();
    if (config == nullptr) return;
    // The second file, null, is the system's own.
    if (library.FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontRules), FcTrue) &&
        library.FcConfigParseAndLoad(config, nullptr, FcTrue) && library.FcConfigBuildFonts(config)) {
      library.FcConfigSetCurrent(config);
    }
    library.FcConfigDestroy(config);
  });
}

struct HandleDeleter {
  const SvgLibrary* library;
  void operator()(RsvgHandle* handle) const { library->g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

// A refused allocation may unwind through drawing: the surface and its
// context are freed on that path as on every other.
struct SurfaceDeleter {
  const SvgLibrary* library;
  void operator()(cairo_surface_t* surface) const { library->cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
  const SvgLibrary* library;
  void operator()(cairo_t* context) const { library->cairo_destroy(context); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

Handle parse_svg(const SvgLibrary& library, std::string_view text) {
  GError* error = nullptr;
  RsvgHandle* handle =
      library.rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (error != nullptr) library.g_error_free(error);
  if (handle == nullptr) return Handle(nullptr, HandleDeleter{&library});
  library.rsvg_handle_set_dpi(handle, 96.0);
  GError* style_error = nullptr;
  library.rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(kDefaultFamily.data()),
                                     kDefaultFamily.size(), &style_error);
  if (style_error != nullptr) library.g_error_free(style_error);
  return Handle(handle, HandleDeleter{&library});
}

// The document's size in user units: its width and height, else its viewBox.
std::pair<double, double> tree_size(const SvgLibrary& library, RsvgHandle* handle) {
  double width = 0.0;
  double height = 0.0;
  if (library.rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return {width, height};
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength w{};
  RsvgLength h{};
  RsvgRectangle viewbox{};
  library.rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  if (has_viewbox) return {viewbox.width, viewbox.height};
  return {0.0, 0.0};
}

std::uint32_t raster_side(double size, float scale) {
  const float side = std::ceil(static_cast<float>(size) * scale);
  if (!(side >= 1.0f)) return 1;
  if (side >= static_cast<float>(kMaxSide)) return kMaxSide;
  return static_cast<std::uint32_t>(side);
}

// Renders the document onto the surface at the scale; false when the surface
// is unusable or the document could not be fully drawn.
bool draw_document(const SvgLibrary& library, RsvgHandle* handle, cairo_surface_t* surface, float scale,
                   std::pair<double, double> size) {
  if (library.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  const Context cr(library.cairo_create(surface), ContextDeleter{&library});
  library.cairo_scale(cr.get(), scale, scale);
  const RsvgRectangle viewport{0.0, 0.0, size.first, size.second};
  GError* error = nullptr;
  const bool drawn = library.rsvg_handle_render_document(handle, cr.get(), &viewport, &error);
  if (error != nullptr) library.g_error_free(error);
  return drawn;
}

// Cairo's premultiplied native-endian ARGB words to straight RGBA bytes.
std::vector<std::uint8_t> straight_rgba(const SvgLibrary& library, cairo_surface_t* surface, std::uint32_t width,
                                        std::uint32_t height) {
  library.cairo_surface_flush(surface);
  const unsigned char* data = library.cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(library.cairo_image_surface_get_stride(surface));
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t word = row[x];
      const auto alpha = static_cast<std::uint8_t>(word >> 24);
      std::array<std::uint8_t, 3> colour = {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                                            static_cast<std::uint8_t>(word)};
      if (alpha != 255) {
        const float a = static_cast<float>(alpha) / 255.0f;
        for (std::uint8_t& c : colour) {
          const float v = alpha == 0 ? 0.0f : static_cast<float>(c) / a + 0.5f;
          c = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
        }
      }
      std::uint8_t* out = pixels.data() + (y * width + x) * 4;
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
      out[3] = alpha;
    }
  }
  return pixels;
}

}  // namespace

std::string number_text(double value) {
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
  std::string text(buffer, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text.empty() || text == "-") return "0";
  return text;
}

void flush_number(std::string& token, std::string& out) {
  const std::optional<double> value = nuvo::read_decimal(token);
  if (!value || std::fabs(*value) <= kAttributeLimit) {
    out += token;
  } else if (!std::isfinite(*value)) {
    out += '0';
  } else {
    out += number_text(std::clamp(*value, -kAttributeLimit, kAttributeLimit));
  }
  token.clear();
}

std::string clamp_attribute_numbers(std::string_view value) {
  std::string out;
  std::string token;
  for (const char c : value) {
    if (is_ascii_digit(c) || c == '.') {
      token += c;
    } else if (c == '+' || c == '-') {
      if (token.empty() || token.back() == 'e' || token.back() == 'E') {
        token += c;
      } else {
        flush_number(token, out);
        out += c;
      }
    } else if ((c == 'e' || c == 'E') && !token.empty()) {
      token += c;
    } else {
      flush_number(token, out);
      out += c;
    }
  }
  flush_number(token, out);
  return out;
}

std::string sanitise_figure_svg(std::string_view svg) {
  std::string out;
  out.reserve(svg.size());
  std::size_t pos = 0;
  for (std::size_t eq = svg.find("=\"", pos); eq != std::string_view::npos; eq = svg.find("=\"", pos)) {
    const std::size_t value_start = eq + 2;
    const std::size_t value_end = svg.find('"', value_start);
    if (value_end == std::string_view::npos) break;
    std::size_t name_start = eq;
    while (name_start > pos && is_name_char(svg[name_start - 1])) --name_start;
    const std::string_view name = svg.substr(name_start, eq - name_start);
    const std::string_view value = svg.substr(value_start, value_end - value_start);
    out += svg.substr(pos, value_start - pos);
    const bool geometry = name_start > 0 && svg[name_start - 1] == ' ' &&
                          std::ranges::find(kGeometryNames, name) != kGeometryNames.end();
    if (!geometry) out += value;
    else if (name == "d") out += bounded_path(value);
    else out += clamp_attribute_numbers(value);
    out += '"';
    pos = value_end + 1;
  }
  out += svg.substr(pos);
  return out;
}

std::string dark_figure_svg(std::string text) {
  replace_all(text, "#85828f", "#b4b1bf");
  replace_all(text, "#7f7c8a", "#b9b6c4");
  replace_all(text, "#8a8794", "#a19eac");
  // The halo behind marker texts is the colour of the card under the figure.
  replace_all(text, "#ffffff", "#1d1c25");
  return text;
}

std::optional<RasterImage> render_figure(std::string_view svg, bool dark, float scale) {
  if (svg.empty()) return std::nullopt;
  std::string text = sanitise_figure_svg(svg);
  if (dark) text = dark_figure_svg(std::move(text));
  // Without the library no figure is drawn; the page says so.
  const SvgLibrary* const library = svg_library();
  if (library == nullptr) return std::nullopt;
  prepare_fonts(*library);
  const Handle handle = parse_svg(*library, text);
  if (!handle) return std::nullopt;

  const auto [tree_width, tree_height] = tree_size(*library, handle.get());
  RasterImage image;
  image.width = raster_side(tree_width, scale);
  image.height = raster_side(tree_height, scale);
  const Surface surface(library->cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width),
                                                           static_cast<int>(image.height)),
                        SurfaceDeleter{library});
  // A raster that could not be made or fully drawn is no figure: the page
  // says so instead of showing a blank or partial image.
  if (!draw_document(*library, handle.get(), surface.get(), scale, {tree_width, tree_height})) return std::nullopt;
  image.pixels = straight_rgba(*library, surface.get(), image.width, image.height);
  return image;
}

}  // namespace qorven
