#pragma once
// Stand-ins for the compute bridge's job entry points and the self-test
// runner, as far as the shell calls them; their own definitions replace this
// header when they land.
#include <cstdint>
#include <vector>

#include "app/state.h"

namespace qorven {

struct RedrawJob {
  Sender<JobResult> sender;
  std::vector<FigureImage> figures;
  ToolkitHandle toolkit;
  std::uint64_t job_id = 0;
  bool dark = false;
};

// Raises the job number and marks the open capability page as computing.
void start_compute_job(DesktopApp& app, const ToolkitHandle& toolkit);
// Sends the figures back for the new theme and asks for a repaint.
void redraw_figures_job(RedrawJob job);

// The self-test's place in the command line: until the runner lands it says
// so on standard error and fails.
int run_self_test();

}  // namespace qorven
