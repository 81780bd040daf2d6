#include "compute/figures.h"

#include <algorithm>

#include "figures/request.h"
#include "json.h"

namespace qorven {
namespace {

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

std::vector<FigureImage> solved_figures(ModelAccessor model, SolvedRequest solved, bool dark, float scale) {
  return read_figures(nuvo::figures_document(model(), std::move(solved.request), std::move(solved.solve)), dark, scale);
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

}  // namespace qorven
