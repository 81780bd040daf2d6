#pragma once
// The finisher every native procedure shares: it turns the body's result into
// the native answer and checks it by running the body a second time on
// arguments rebuilt from the named inputs. With NUVO_DEBUG set in the
// environment (any value), failures it hides are written to standard error.
#include "pack/native_result.h"
#include "procedures/kernel.h"
#include "py/value.h"

namespace time_series {

// A Value error is Rejected with its sentence; any other error or a result
// that is not a dict is NotNative; a dict is Solved with its entries as
// outputs and the gap between the two runs as residual (NaN when the re-run
// or the comparison failed).
nuvo::NativeResult finish_native(const NativeProcedure& procedure, nuvo::PyResult first,
                                 const nuvo::NativeInputs& inputs);

// The largest gap between the entries of `old` and the same keys of `rerun`
// (keys only one of them has are skipped); 0.0 when there are none.
nuvo::PyResult result_residual(const nuvo::PyValue& rerun, const nuvo::PyValue& old);

// How far two output values lie apart, from 0.0 to 2.0: texts, None and
// sequences by equality and shape, numbers by their difference relative to
// the larger modulus when it exceeds 1.
nuvo::PyResult result_gap(const nuvo::PyValue& a, const nuvo::PyValue& b);

}  // namespace time_series
