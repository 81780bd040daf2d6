#pragma once
// Vectors in the plane: pairs of numbers among the user's inputs and the
// answer's outputs drawn as arrows from the origin, on a window with the
// same scale across and up that the other plane figures share. A request
// whose input is a two-column matrix gets its rows drawn as points instead.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "figures/plan.h"
#include "figures/spec.h"
#include "pack/native_input.h"

namespace nuvo {

// One pair of numbers: an input or output that is a list of exactly two.
struct PlaneVector {
  std::string name;
  double x = 0;
  double y = 0;
  bool from_answer = false;
};

// The x and y scales on which one unit covers as many pixels across as up,
// 1.16 times the larger data range high, centred on the data. NaN values are
// left out. Nothing when the values lie too far apart for the window's
// width to be a double: no point could be placed on it.
std::optional<std::pair<AxisScale, AxisScale>> equal_aspect_window(std::span<const double> xs,
                                                                   std::span<const double> ys);

// The input's value as its declared type; nothing for an undeclared input,
// a formula's quantity, or a value that does not coerce.
std::optional<NativeInput> declared_value(const PlanContext& context, const NamedInput& input);

// The vector's source (its output, or its input's description) has exactly
// this unit text; a source that is not found has the empty unit.
bool same_unit(const PlanContext& context, const PlaneVector& vector, std::string_view unit);

// The arrows of up to five pairs, at least one of them an answer; or the
// points of a two-column matrix input; nothing when neither applies, an
// input is a graph, or the values lie too far apart to place.
std::optional<FigureSpec> plane_vectors_figure(const PlanContext& context);

}  // namespace nuvo
