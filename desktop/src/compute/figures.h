#pragma once
// The desktop's side of the figures: the figure records a compute job carries
// and the figures of a solved request.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compute/rasterise.h"
#include "figures/plan.h"
#include "pack/model.h"

namespace qorven {

struct FigureImage {
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  std::shared_ptr<const RasterImage> image;  // none when the SVG could not be drawn
};

using ModelAccessor = const nuvo::Model& (*)();

// A request whose solve was SOLVED, with that solve (its answer, work steps
// and milliseconds).
struct SolvedRequest {
  nuvo::FigureRequest request;
  nuvo::GivenAnswer solve;
};

// The figures of a solved request, drawn in the theme at the scale; the
// planner starts from the given solve instead of repeating it.
std::vector<FigureImage> solved_figures(ModelAccessor model, SolvedRequest solved, bool dark, float scale);

// The figures of a figures document, each drawn in the theme at the scale;
// none when the document is not a JSON array of at most 128 nested levels.
std::vector<FigureImage> read_figures(std::string_view document, bool dark, float scale);

}  // namespace qorven
