#pragma once
// The desktop's side of the figures: the figure records a compute job carries,
// the figure request, and the per-thread record of the last solve that lets
// the figure planner reuse a solve instead of repeating it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/rasterise.h"
#include "engine/answer.h"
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

// The figures of a solved request text, drawn in the theme at the scale; the
// planner reuses this thread's last solve when it was of the same request.
std::vector<FigureImage> request_figures(ModelAccessor model, std::string_view request_text, bool dark,
                                         float scale);

// The figures of a figures document, each drawn in the theme at the scale;
// none when the document is not a JSON array of at most 128 nested levels.
std::vector<FigureImage> read_figures(std::string_view document, bool dark, float scale);

// A solve whose outcome was SOLVED, with the figure cache key of its request
// and the work steps and milliseconds it took.
struct LastSolve {
  nuvo::SolveResult answer;
  std::string key;
  std::uint64_t steps = 0;
  double ms = 0;
};

// Replaces this thread's record (none after a solve that was not SOLVED).
void set_last_solve(std::optional<LastSolve> record);
// A copy of this thread's record when its key equals the given one.
std::optional<LastSolve> last_solve_for(std::string_view key);

}  // namespace qorven
