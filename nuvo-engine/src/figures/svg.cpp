/*
 * Writes the text of SVG figures: number and escaping helpers for the bodies, and svg_frame, which
 * wraps a finished body in the complete document. The frame derives its ids from the figure's
 * place in the list, puts the clip-path id into the body, escapes title and caption, and appends
 * the result to the caller's list. Placeholder filling copies arguments as they are, so escaping
 * has to happen before it.
 */
#include "figures/svg.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "figures/labels.h"
#include "panic.h"

namespace nuvo {
namespace {

// Rule after rule, without white space; the desktop's dark theme swaps three
// of its greys, and the page colour of the halo, when it rasterises a
// document.
constexpr std::string_view kStyleSheet =
    ".nuvop-g{stroke:#8a879455;stroke-width:1}"
    ".nuvop-f{fill:none;stroke:#8a8794}"
    ".nuvop-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px}"
    ".nuvop-l{fill:#7f7c8a;font-size:15px;font-weight:600}"
    ".nuvop-c{fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}"
    ".nuvop-c2,.nuvop-c3,.nuvop-c4{fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}"
    ".nuvop-c2{stroke:#18a874}"
    ".nuvop-c3{stroke:#7a5cf0}"
    ".nuvop-c4{stroke:#8a8794;stroke-width:1.8}"
    ".nuvop-m{fill:#18a874;stroke:#8a8794;stroke-width:1}"
    ".nuvop-mt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}"
    // A marker text that a curve must cross is drawn over a halo of the page.
    ".nuvop-mh{stroke:#ffffff;stroke-width:5;stroke-linejoin:round;paint-order:stroke}"
    ".nuvop-d{fill:#e0306f}"
    ".nuvop-d2{fill:#18a874}"
    ".nuvop-d3{fill:#7a5cf0}"
    ".nuvop-d4{fill:#8a8794}"
    ".nuvop-b{fill:#e0306f99}"
    ".nuvop-b2{fill:#18a87499}"
    ".nuvop-b3{fill:#7a5cf099}"
    ".nuvop-b4{fill:#8a879473}"
    ".nuvop-s{fill:#e0306f40}"
    ".nuvop-s2{fill:#18a87440}"
    ".nuvop-s3{fill:#7a5cf040}"
    ".nuvop-s4{fill:#8a879440}"
    ".nuvop-bt{fill:#7f7c8a;font-size:13px;font-weight:600}"
    ".nuvop-lt{fill:#7f7c8a;font-size:13px}"
    ".nuvop-k{fill:none;stroke:#8a8794;stroke-width:2}"
    ".nuvop-vt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}"
    ".nuvop-hp{fill:#e0306f}"
    ".nuvop-hn{fill:#7a5cf0}"
    ".nuvop-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}";

// Both number writers ask this first, because to_chars has its own spelling for these values;
// nothing means x is finite.
std::optional<std::string> non_finite_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return std::nullopt;
}

// The search continues after each match in the source text, so inserted text is not searched
// again. The sought text must not be empty: it would match at the same place forever.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

// One pass over the bytes, so the ampersands it writes are not escaped again. Text must come here
// only once: "&lt;" would turn into "&amp;lt;". Bytes of UTF-8 characters beyond ASCII pass
// through unchanged.
std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string svg_fixed(double x, int decimals) {
  if (auto text = non_finite_text(x)) return *text;
  // Fixed notation of a double needs at most 309 integer digits.
  char buffer[400];
  // The largest double takes a sign, 309 digits and a point, which leaves room for 89 decimals in
  // 400 characters; a text that does not fit ends in the panic below.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  if (ec != std::errc()) panic("svg_fixed: number text does not fit");
  return std::string(buffer, end);
}

std::string svg_shortest(double x) {
  if (auto text = non_finite_text(x)) return *text;
  char buffer[400];
  // Without a precision, to_chars picks the fewest digits that read back as x, and the fixed
  // format rules out an exponent. Small values are the long ones: 5e-324 takes 326 characters,
  // which still fit.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  if (ec != std::errc()) panic("svg_shortest: number text does not fit");
  return std::string(buffer, end);
}

// Only the pattern is searched for "{}", so a title that contains those characters is copied whole
// and takes no argument.
void append_filled(std::string& out, std::string_view pattern, std::initializer_list<std::string_view> args) {
  auto next = args.begin();
  std::size_t start = 0;
  for (std::size_t at = pattern.find("{}"); at != std::string_view::npos; at = pattern.find("{}", start)) {
    // Checked before the iterator is read, since reading past the last argument would be
    // undefined.
    if (next == args.end()) panic("append_filled: more placeholders than arguments");
    out.append(pattern.substr(start, at - start)).append(*next++);
    start = at + 2;
  }
  if (next != args.end()) panic("append_filled: more arguments than placeholders");
  out.append(pattern.substr(start));
}

void svg_frame(std::string_view inputs_sentence, std::string_view slug_base, std::vector<Figure>& figures,
               std::optional<FigureSpec> spec) {
  if (!spec) return;
  std::string caption = std::move(spec->caption);
  // The sentence is joined on before the document is built, so the description inside the SVG and
  // the caption of the record say the same.
  caption += inputs_sentence;
  if (figures.size() >= kMaxFigures) return;

  // For slug base "beam" and an empty list the number is 1, the element id "nuvor-beam-1" and the
  // slug "beam-live-1". The base goes into the id attributes unescaped, so it must hold no XML
  // special characters.
  const std::string number = integer_text(static_cast<std::int64_t>(figures.size()) + 1);
  std::string element_id = "nuvor-";
  element_id.append(slug_base).append("-").append(number);
  std::string slug(slug_base);
  slug.append("-live-").append(number);
  const std::string title_id = element_id + "-t";
  const std::string description_id = element_id + "-d";
  // Each figure in the list gets a clip-path id of its own; a shared id would let one figure be
  // clipped by another's path when both stand in the same page.
  const std::string body = replace_all(spec->body, "CLIPID", element_id + "-k");

  std::string svg;
  append_filled(svg,
                "<svg class=\"nuvop\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"{}\" "
                "aria-describedby=\"{}\" xmlns=\"http://www.w3.org/2000/svg\" "
                "font-family=\"system-ui, sans-serif\" font-size=\"12\" width=\"520\" height=\"340\">"
                "<style>{}</style><title id=\"{}\">{}</title><desc id=\"{}\">{}</desc>{}</svg>",
                {title_id, description_id, kStyleSheet, title_id, xml_escape(spec->title), description_id,
                 xml_escape(caption), body});
  // Title and caption are moved only now, after the document has been written from them. The kind
  // stays empty here.
  figures.push_back(Figure{std::move(slug), std::move(spec->title), std::move(svg), std::move(caption), {}});
}

}  // namespace nuvo
