/*
 * Raises the job number, so that results of earlier jobs no longer match, and sends redraw figures
 * straight back.
 */
#include "app/pending_jobs.h"

#include <cstdio>
#include <utility>

namespace qorven {

void start_compute_job(DesktopApp& app, const ToolkitHandle&) {
  CapabilityPage* page = app.capability_page();
  if (!page) return;
  ++app.job_id;
  page->computing = true;
}

void redraw_figures_job(RedrawJob job) {
  job.sender.send(Redrawn{std::move(job.figures), job.job_id, job.dark});
  // Asked for after the send, so the new frame finds the message.
  job.toolkit->request_repaint();
}

int run_self_test() {
  std::fputs("the self-test is not part of this build yet\n", stderr);
  return 1;
}

}  // namespace qorven
