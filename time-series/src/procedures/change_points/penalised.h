#pragma once
// Any number of mean shifts by optimal partitioning: the segmentation that
// minimises the within-segment sums of squares plus one penalty per segment,
// every possible last segment tried at every end.
#include "py/value.h"

namespace time_series {

// {n_changes, change_indices, cost}: the change points in increasing order
// (each the 0-based start of a segment after the first) and the sum of squares
// of the chosen segments, penalties excluded. Of equal penalised costs the
// earlier last change wins.
nuvo::PyResult penalised_change_points(nuvo::PyValue x, nuvo::PyValue penalty);

}  // namespace time_series
