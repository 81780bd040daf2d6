#pragma once
// Points in the plane: the rows of a two-column matrix input drawn as dots
// on equal scales, coloured by a class label per row when the answer or an
// input gives one, with further point sets as squares, the input pairs as
// stars and the separating line w.x + b = 0 when the inputs hold w and b.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "figures/plan.h"
#include "figures/plane_vectors.h"
#include "figures/spec.h"

namespace nuvo {

// A matrix input of 3 to 400 rows of two numbers, as points in row order.
struct PointMatrix {
  std::string name;
  std::vector<ChartPoint> rows;
};

// Each number with 4 significant digits.
std::vector<std::string> number_texts(std::span<const double> values);

// The figure of the matrix's rows; the candidates are the input pairs in
// request order. Nothing when the points lie too far apart to place.
std::optional<FigureSpec> plane_points_figure(const PlanContext& context, const PointMatrix& matrix,
                               std::span<const PlaneVector> candidates);

}  // namespace nuvo
