/*
 * Runs compute and redraw jobs on detached worker threads and brings their results back through a
 * mutex-guarded queue. A start function moves the job into a worker; the worker does the job,
 * sends one message with the job's id and then asks for a repaint. The receiving side drains the
 * queue with take_current_results, which keeps only messages of the current job. Sender and
 * receiver share the channel's state, so a worker may finish after the receiver is gone.
 */
#include "compute/jobs.h"

#include <pthread.h>

#include "compute/bridge.h"
#include "compute/job_turn.h"
#include "compute/list_text_bound.h"

namespace qorven {
namespace {

constexpr float kWindowScale = 2.0f;

void* run_worker(void* argument) {
  // The unique_ptr frees the body even when it throws.
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  try {
    (*body)();
  } catch (...) {  // a defect ends this worker, never the program
  }
  return nullptr;
}

void request_repaint(const RepaintRequest& repaint) {
  if (repaint) repaint();
}

}  // namespace

std::uint64_t job_id_of(const JobResult& result) {
  return std::visit([](const auto& message) { return message.job_id; }, result);
}

void ResultSender::send(JobResult result) const {
  const std::lock_guard lock(state_->mutex);
  // Without a receiver the result is dropped here; queued, it would stay in memory as long as a
  // sender lives.
  if (state_->receiver_alive) state_->queue.push_back(std::move(result));
}

ResultReceiver::~ResultReceiver() {
  if (!state_) return;  // moved from
  const std::lock_guard lock(state_->mutex);
  state_->receiver_alive = false;
  state_->queue.clear();
}

std::optional<JobResult> ResultReceiver::try_take() {
  const std::lock_guard lock(state_->mutex);
  if (state_->queue.empty()) return std::nullopt;
  JobResult result = std::move(state_->queue.front());
  state_->queue.pop_front();
  return result;
}

std::vector<JobResult> take_current_results(ResultReceiver& receiver, std::uint64_t job_id,
                                            bool capability_page_open) {
  std::vector<JobResult> accepted;
  // The whole queue is emptied, so results of earlier jobs are discarded and not kept for the next
  // call.
  while (std::optional<JobResult> result = receiver.try_take())
    if (capability_page_open && job_id_of(*result) == job_id) accepted.push_back(std::move(*result));
  return accepted;
}

ResultChannel ResultChannel::make() {
  auto state = std::make_shared<detail::ChannelState>();
  return ResultChannel{ResultSender(state), ResultReceiver(state)};
}

ComputedAnswer stopped_answer() {
  ComputedAnswer answer;
  answer.outcome = "INTERNAL_ERROR";
  answer.message = "This computation stopped unexpectedly. Try other inputs.";
  return answer;
}

ComputedAnswer over_budget_answer(const CapabilityForm& form, const nuvo::HeapBudgetExceeded& refused) {
  ComputedAnswer answer;
  answer.outcome = "INVALID_INPUT";
  const std::optional<std::string> lists = list_texts_refusal(form, refused.budget_bytes());
  answer.message =
      lists ? *lists + "." : "This computation would need over 1 GB of memory. Give fewer or shorter values.";
  return answer;
}

void run_compute_job(ComputeJob job) {
  Computed result;
  try {
    // The turn is taken before resident memory is measured, so no other compute job is still
    // allocating then. Destruction runs in reverse: the budget scope ends before the next job gets
    // its turn.
    const std::unique_lock turn = take_compute_turn();
    // The job is one request: its solve, its figures and their rasters.
    const nuvo::HeapBudgetScope budget(job_heap_budget(resident_bytes()));
    ComputeResult computed = compute_answer(*job.model, job.form);
    if (computed.solved) {
      // Figures that would pass the budget are left out: the answer stands
      // without them, as it does when planning them runs out of time.
      try {
        result.figures =
            solved_figures(model_accessor(*job.model), std::move(*computed.solved), job.dark, kWindowScale);
      } catch (const nuvo::HeapBudgetExceeded&) {
        // Only the solved request was moved from, so the answer in `computed` is still whole.
        result.figures.clear();
      }
    }
    result.answer = std::move(computed.answer);
  } catch (const nuvo::HeapBudgetExceeded& refused) {  // reading the answer; the solve refuses such a request itself
    // The budget scope has ended by the time this handler runs, so the message is built outside
    // it.
    result = Computed{};
    result.answer = over_budget_answer(job.form, refused);
  } catch (...) {  // the payload is not shown: the user gets one sentence
    result = Computed{};
    result.answer = stopped_answer();
  }
  result.job_id = job.job_id;
  result.dark = job.dark;
  // The result is sent before the repaint is requested, so the frame that follows can find it in
  // the queue.
  job.sender.send(std::move(result));
  request_repaint(job.repaint);
}

void redraw_figures_job(RedrawJob job) {
  for (FigureImage& figure : job.figures) {
    std::optional<RasterImage> image = render_figure(figure.svg, job.dark, kWindowScale);
    // A figure that fails to draw loses its old image instead of keeping one drawn for an earlier
    // theme.
    figure.image = image ? std::make_shared<const RasterImage>(std::move(*image)) : nullptr;
  }
  job.sender.send(Redrawn{std::move(job.figures), job.job_id, job.dark});
  request_repaint(job.repaint);
}

bool spawn_worker(std::function<void()> body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  bool started = pthread_attr_setstacksize(&attributes, kWorkerStackBytes) == 0 &&
                 pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0;
  pthread_t thread;
  if (started) started = pthread_create(&thread, &attributes, run_worker, owned.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (started) owned.release();  // the thread owns it now
  return started;
}

bool start_compute_job(ComputeJob job) {
  // The lambda is mutable so that the job can be moved out of it, which works because a worker
  // calls its body once. When this returns false, no result will arrive for the job's id.
  return spawn_worker([job = std::move(job)]() mutable { run_compute_job(std::move(job)); });
}

bool start_redraw_job(RedrawJob job) {
  return spawn_worker([job = std::move(job)]() mutable { redraw_figures_job(std::move(job)); });
}

}  // namespace qorven
