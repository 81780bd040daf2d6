#pragma once
// The network graph: the edges of an edge-list input, or an answer's list of
// node pairs, drawn between nodes on an ellipse or at the coordinates a
// matrix input gives, with the weights on the edges, the nodes the answer
// names filled, the nodes other inputs name ringed, and one answer value
// under each node when an output gives one per node. It solves nothing.
#include <optional>

#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// Nothing without 1 to 60 edges between at most 32 nodes, or when an answer
// edge is not a list of two nodes.
std::optional<FigureSpec> network_figure(const PlanContext& context);

}  // namespace nuvo
