#pragma once
// One solve of a request on this thread, measured: the answer with the work
// steps and the wall-clock milliseconds it took. The figure planner reuses
// such a measured answer instead of solving the same request again.
#include <chrono>
#include <cstdint>

#include "engine/answer.h"
#include "engine/solve.h"
#include "pack/model.h"

namespace nuvo {

// An answer this thread has just computed, with the work steps and the
// wall-clock milliseconds it took (0 when not measured).
struct GivenAnswer {
  SolveResult answer;
  std::uint64_t steps = 0;
  double ms = 0;
};

// The clock the milliseconds are read from; a caller whose time limits must
// not hang on how busy the machine is passes a clock of its own.
using SolveClock = std::chrono::steady_clock::time_point (*)();

GivenAnswer timed_solve(const Model& model, const Request& request, SolveClock clock);

}  // namespace nuvo
