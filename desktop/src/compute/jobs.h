#pragma once
// No computation runs on the UI thread. A compute job is a new worker thread
// that solves a copy of the page's form and, when the answer is solved, draws
// its figures; compute jobs take turns (compute/job_turn.h). A redraw job
// draws the figures shown again in a new theme.
// Both post their result on the application's result channel and ask the
// window to repaint. Jobs are numbered, never cancelled and never joined: the
// frame loop keeps only the results of the newest job and drops the others.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compute/answer_view_data.h"
#include "compute/figures.h"
#include "compute/form_model.h"
#include "data.h"
#include "heap_budget.h"

namespace qorven {

struct Computed {
  ComputedAnswer answer;
  std::vector<FigureImage> figures;
  std::uint64_t job_id = 0;
  bool dark = false;
};

struct Redrawn {
  std::vector<FigureImage> figures;
  std::uint64_t job_id = 0;
  bool dark = false;
};

using JobResult = std::variant<Computed, Redrawn>;

std::uint64_t job_id_of(const JobResult& result);

// ---------------------------------------------------------- result channel

namespace detail {
struct ChannelState {
  std::mutex mutex;
  std::deque<JobResult> queue;
  bool receiver_alive = true;
};
}  // namespace detail

// A sending end; copies send into the same channel. A send after the
// receiving end is gone is dropped.
class ResultSender {
 public:
  void send(JobResult result) const;

 private:
  friend struct ResultChannel;
  explicit ResultSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState> state_;
};

// The one receiving end, read by the UI thread without waiting.
class ResultReceiver {
 public:
  ResultReceiver(ResultReceiver&&) = default;
  ResultReceiver& operator=(ResultReceiver&&) = default;
  ~ResultReceiver();
  // The oldest waiting result, or nothing when none waits.
  std::optional<JobResult> try_take();

 private:
  friend struct ResultChannel;
  explicit ResultReceiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState> state_;
};

// An unbounded channel from any number of job threads to the UI thread.
struct ResultChannel {
  ResultSender sender;
  ResultReceiver receiver;
  static ResultChannel make();
};

// Takes every waiting result and keeps, in arrival order, those the open page
// accepts: none while no capability page is open, else those of the current
// job id. The others are dropped.
std::vector<JobResult> take_current_results(ResultReceiver& receiver, std::uint64_t job_id,
                                            bool capability_page_open);

// ------------------------------------------------------------------- jobs

// Asks the window for a repaint; callable from any thread.
using RepaintRequest = std::function<void()>;

struct ComputeJob {
  ResultSender sender;
  CapabilityForm form;  // a copy: later edits of the page do not reach the job
  const ModelEntry* model = nullptr;
  RepaintRequest repaint;
  std::uint64_t job_id = 0;
  bool dark = false;
};

struct RedrawJob {
  ResultSender sender;
  std::vector<FigureImage> figures;  // texts copied, rasters shared
  RepaintRequest repaint;
  std::uint64_t job_id = 0;
  bool dark = false;
};

// The answer of a job that stopped on a defect.
ComputedAnswer stopped_answer();
// The answer of a job whose answer or figures passed the request's heap
// budget, past the solve: the count of values that the form's charges fit in
// that budget (list_texts_refusal), or, where they fit the lists even so or
// there is none, a sentence in words.
ComputedAnswer over_budget_answer(const CapabilityForm& form, const nuvo::HeapBudgetExceeded& refused);

// The bodies of the job threads. A compute job counts its heap against the
// budget its turn gives it.
void run_compute_job(ComputeJob job);
void redraw_figures_job(RedrawJob job);

// Starts the job on a new detached thread with a 64 MiB stack; false when no
// thread could be made (the job is then dropped).
bool start_compute_job(ComputeJob job);
bool start_redraw_job(RedrawJob job);

// Runs the body on a new detached thread with a 64 MiB stack. An exception
// that leaves the body ends the thread quietly. False when the thread could
// not be made.
bool spawn_worker(std::function<void()> body);

inline constexpr std::size_t kWorkerStackBytes = 64u * 1024u * 1024u;

}  // namespace qorven
