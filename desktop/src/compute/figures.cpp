#include "compute/figures.h"

#include <algorithm>

#include "figures/request.h"
#include "json.h"

namespace qorven {
namespace {

thread_local std::optional<LastSolve> last_solve;

// The figures document is read with a tighter nesting limit than other JSON.
constexpr std::size_t kFiguresDocumentDepth = 128;

// Levels of arrays and objects in a value: 0 for a scalar.
std::size_t nesting_depth(const nuvo::Json& value) {
  std::size_t deepest = 0;
  if (value.is_array())
    for (const nuvo::Json& item : value.items()) deepest = std::max(deepest, nesting_depth(item));
  else if (value.is_object())
    for (const nuvo::JsonMember& member : value.members()) deepest = std::max(deepest, nesting_depth(member.value));
  else
    return 0;
  return deepest + 1;
}

// A member's text, or the empty text when it is missing or not a string.
std::string text_member(const nuvo::Json& figure, std::string_view key) {
  const nuvo::Json* member = figure.find(key);
  return member != nullptr && member->is_string() ? member->as_string() : std::string();
}

}  // namespace

std::vector<FigureImage> request_figures(ModelAccessor model, std::string_view request_text, bool dark,
                                         float scale) {
  const nuvo::Model& built = model();
  const std::optional<nuvo::ReadFigureRequest> read = nuvo::read_figure_request(request_text);
  if (!read) return {};
  std::optional<nuvo::GivenAnswer> given;
  if (std::optional<LastSolve> last = last_solve_for(read->cache_key))
    given = nuvo::GivenAnswer{std::move(last->answer), last->steps, last->ms};
  return read_figures(nuvo::figures_document(built, read->request, std::move(given)), dark, scale);
}

std::vector<FigureImage> read_figures(std::string_view document, bool dark, float scale) {
  const auto parsed = nuvo::parse_json(document);
  if (!parsed || !parsed->is_array() || nesting_depth(*parsed) > kFiguresDocumentDepth) return {};
  std::vector<FigureImage> figures;
  figures.reserve(parsed->items().size());
  for (const nuvo::Json& figure : parsed->items()) {
    FigureImage image{text_member(figure, "slug"), text_member(figure, "title"), text_member(figure, "caption"),
                      text_member(figure, "svg"), nullptr};
    if (std::optional<RasterImage> raster = render_figure(image.svg, dark, scale))
      image.image = std::make_shared<const RasterImage>(std::move(*raster));
    figures.push_back(std::move(image));
  }
  return figures;
}

void set_last_solve(std::optional<LastSolve> record) { last_solve = std::move(record); }

std::optional<LastSolve> last_solve_for(std::string_view key) {
  if (!last_solve || last_solve->key != key) return std::nullopt;
  return last_solve;
}

}  // namespace qorven
