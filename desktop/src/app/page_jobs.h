#pragma once
// Starting the open page's jobs from the application's state.
#include "app/state.h"

namespace qorven {

// Raises the job number, marks the open capability page as computing and
// starts a compute job on a copy of its form; nothing on any other page.
void start_compute_job(DesktopApp& app, const ToolkitHandle& toolkit);

}  // namespace qorven
