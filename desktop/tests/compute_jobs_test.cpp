#include "compute/jobs.h"
#include "compute/job_turn.h"
#include "compute/list_text_bound.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data.h"
#include "heap_budget.h"
#include "json.h"
#include "stopped_planning_clock.h"

namespace qorven {
namespace {

// Counts the repaints the jobs ask for and lets a test wait for them. The
// count outlives the test, since job threads are never joined.
class Repaints {
 public:
  RepaintRequest request() {
    return [state = state_] {
      const std::lock_guard lock(state->mutex);
      ++state->count;
      state->changed.notify_all();
    };
  }
  bool wait_for(int count, std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, patience, [&] { return state_->count >= count; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

CapabilityForm ar1_form() { return build_capability_form("ar1_forecast").value_or(CapabilityForm{}); }

ComputeJob compute_job(const ResultChannel& channel, Repaints& repaints, CapabilityForm form, std::uint64_t id,
                       const ModelEntry& entry = model_registry()[0]) {
  return ComputeJob{channel.sender, std::move(form), &entry, repaints.request(), id, true};
}

TEST(ComputeJobs, WorkedExampleOnAWorkerThread) {
  const StoppedPlanningClock stopped;
  ResultChannel channel = ResultChannel::make();
  Repaints repaints;
  ASSERT_TRUE(start_compute_job(compute_job(channel, repaints, ar1_form(), 1)));
  ASSERT_TRUE(repaints.wait_for(1));

  const std::vector<JobResult> results = take_current_results(channel.receiver, 1, true);
  ASSERT_EQ(results.size(), 1u);
  const Computed& computed = std::get<Computed>(results[0]);
  EXPECT_EQ(computed.job_id, 1u);
  EXPECT_TRUE(computed.dark);
  ASSERT_EQ(computed.figures.size(), 2u);
  EXPECT_EQ(computed.figures[0].slug, "ar1-forecast-live-1");
  for (const FigureImage& figure : computed.figures) EXPECT_NE(figure.image, nullptr) << figure.slug;
  EXPECT_EQ(computed.answer.outcome, "SOLVED");
  ASSERT_EQ(computed.answer.values.size(), 1u);
  EXPECT_EQ(computed.answer.values[0].name, "forecast");
  EXPECT_EQ(computed.answer.values[0].full_text, "52.744");
  // Without sigma2 there is no interval for the standard text: the short one fills.
  EXPECT_EQ(computed.answer.explanation,
            "The forecast 52.744 is pulled from the last value 58 toward the mean 50 as the horizon grows.");
}

TEST(ComputeJobs, OnlyTheNewestJobIsAccepted) {
  ResultChannel channel = ResultChannel::make();
  Repaints repaints;
  CapabilityForm with_variance = ar1_form();
  with_variance.rows.back().text = "4";  // sigma2, so that the standard explanation fills
  for (std::uint64_t id = 1; id <= 3; ++id)
    ASSERT_TRUE(start_compute_job(compute_job(channel, repaints, id == 3 ? with_variance : ar1_form(), id)));
  ASSERT_TRUE(repaints.wait_for(3));

  const std::vector<JobResult> results = take_current_results(channel.receiver, 3, true);
  ASSERT_EQ(results.size(), 1u);
  const Computed& computed = std::get<Computed>(results[0]);
  EXPECT_EQ(computed.job_id, 3u);
  ASSERT_EQ(computed.answer.values.size(), 4u);
  ASSERT_TRUE(computed.answer.explanation.has_value());
  EXPECT_TRUE(computed.answer.explanation->starts_with("This calculation produces an h-step ahead forecast"));
  EXPECT_TRUE(channel.receiver.try_take() == std::nullopt);

  // With no capability page open every result is dropped.
  ASSERT_TRUE(start_compute_job(compute_job(channel, repaints, ar1_form(), 4)));
  ASSERT_TRUE(repaints.wait_for(4));
  EXPECT_TRUE(take_current_results(channel.receiver, 4, false).empty());
  EXPECT_TRUE(channel.receiver.try_take() == std::nullopt);
}

TEST(ComputeJobs, ADefectBecomesAnInternalError) {
  ResultChannel channel = ResultChannel::make();
  Repaints repaints;
  // An entry of no registered model: taking its model panics inside the job.
  const ModelEntry unknown{"no_such_model", model_registry()[0].index_text};
  ASSERT_TRUE(start_compute_job(compute_job(channel, repaints, ar1_form(), 7, unknown)));
  ASSERT_TRUE(repaints.wait_for(1));

  const std::vector<JobResult> results = take_current_results(channel.receiver, 7, true);
  ASSERT_EQ(results.size(), 1u);
  const Computed& computed = std::get<Computed>(results[0]);
  EXPECT_EQ(computed.job_id, 7u);
  EXPECT_EQ(computed.answer.outcome, "INTERNAL_ERROR");
  EXPECT_EQ(computed.answer.message, "This computation stopped unexpectedly. Try other inputs.");
  EXPECT_FALSE(computed.answer.solved);
  EXPECT_TRUE(computed.answer.values.empty());
  EXPECT_EQ(computed.answer.heading, "");
  EXPECT_FALSE(computed.answer.explanation.has_value());
  EXPECT_EQ(computed.answer.elapsed_ms, 0.0);
  EXPECT_TRUE(computed.figures.empty());
}

// Sets the request heap budget for a test and restores it.
class RequestHeapBudget {
 public:
  explicit RequestHeapBudget(std::uint64_t bytes) { nuvo::set_request_heap_budget(bytes); }
  ~RequestHeapBudget() { nuvo::set_request_heap_budget(before_); }

 private:
  std::uint64_t before_ = nuvo::request_heap_budget();
};

TEST(ComputeJobs, AJobPastTheHeapBudgetKeepsItsAnswerOrIsRefusedAndTheNextAnswered) {
  const StoppedPlanningClock stopped;
  ResultChannel channel = ResultChannel::make();
  Repaints repaints;
  CapabilityForm long_series = build_capability_form("simple_moving_average").value_or(CapabilityForm{});
  for (FormRow& row : long_series.rows) {
    if (row.name != "x") continue;
    row.text = "1";
    for (int t = 0; t < 100'000; ++t) row.text += ", " + std::to_string(t % 7);
  }
  const struct {
    CapabilityForm form;
    std::uint64_t budget;
    std::string outcome, message;  // the message's start
  } cases[] = {
      // The solve fits; its figures' rasters do not: the answer stands without them.
      {ar1_form(), 1 << 20, "SOLVED", ""},
      {long_series, 4 << 20, "INVALID_INPUT",
       "Simple moving average: the series has 100001 values; this computation accepts at most "},
  };
  std::uint64_t id = 20;
  for (const auto& c : cases) {
    const RequestHeapBudget small(c.budget);
    ASSERT_TRUE(start_compute_job(compute_job(channel, repaints, c.form, ++id)));
    ASSERT_TRUE(repaints.wait_for(static_cast<int>(id - 20)));
    const std::vector<JobResult> results = take_current_results(channel.receiver, id, true);
    ASSERT_EQ(results.size(), 1u);
    const Computed& computed = std::get<Computed>(results[0]);
    EXPECT_EQ(computed.answer.outcome, c.outcome);
    EXPECT_EQ(computed.answer.message.substr(0, c.message.size()), c.message);
    EXPECT_TRUE(computed.figures.empty());
  }
  ASSERT_TRUE(start_compute_job(compute_job(channel, repaints, ar1_form(), ++id)));
  ASSERT_TRUE(repaints.wait_for(3));
  const std::vector<JobResult> results = take_current_results(channel.receiver, id, true);
  ASSERT_EQ(results.size(), 1u);
  const Computed& computed = std::get<Computed>(results[0]);
  EXPECT_EQ(computed.answer.outcome, "SOLVED");
  EXPECT_EQ(computed.figures.size(), 2u);
}

// `n` values "100, 1xx, ...": 5 characters a value.
std::string seasonal_series(std::size_t n) {
  std::string text = "100";
  for (std::size_t t = 1; t < n; ++t) text += ", " + std::to_string(100 + t % 97 + t % 13);
  return text;
}

// The trend-plus-seasons form with `m` seasons and `n` values in x.
CapabilityForm seasons_form(std::string_view m, std::size_t n) {
  CapabilityForm seasons = build_capability_form("trend_seasonal_regression").value_or(CapabilityForm{});
  for (FormRow& row : seasons.rows) {
    if (row.name == "m") row.text = m;
    if (row.name == "x") row.text = seasonal_series(n);
  }
  return seasons;
}

FormRow& row_named(CapabilityForm& form, std::string_view name) {
  return *std::ranges::find(form.rows, name, &FormRow::name);
}

// The answer of a job of `form`.
ComputedAnswer answer_of(CapabilityForm form) {
  ResultChannel channel = ResultChannel::make();
  Repaints repaints;
  EXPECT_TRUE(start_compute_job(compute_job(channel, repaints, std::move(form), 1)));
  // A guard against a hang, not a time limit: the sanitizer's build under
  // load takes half a minute where this one takes a second.
  EXPECT_TRUE(repaints.wait_for(1, std::chrono::minutes(5)));
  std::vector<JobResult> results = take_current_results(channel.receiver, 1, true);
  return results.size() == 1 ? std::get<Computed>(std::move(results[0])).answer : ComputedAnswer{};
}

// The count a refusal names ("...; this computation accepts at most <n>,
// ..."); 0 where it names none.
std::size_t named_count(const std::string& refusal) {
  const std::string most = "this computation accepts at most ";
  const std::size_t at = refusal.find(most);
  return at == std::string::npos ? 0 : std::stoul(refusal.substr(at + most.size()));
}

// A list longer than a request's 1 GB takes is refused in a job's smaller
// budget with the count that fits there, not with the 1 GB count, and the
// count named is answered in the same budget.
TEST(ComputeJobs, TheCountAJobNamesIsAnsweredInItsBudget) {
  const StoppedPlanningClock stopped;
  const RequestHeapBudget small(24 << 20);
  // Far past what 12 seasons are charged within the job's budget, and short
  // of what they are within 1 GB (1,955,813).
  const ComputedAnswer refused = answer_of(seasons_form("12", 400'000));
  EXPECT_EQ(refused.outcome, "INVALID_INPUT");
  const std::size_t fits = named_count(refused.message);
  ASSERT_GT(fits, 0u) << refused.message;
  EXPECT_LT(fits, 400'000u);
  EXPECT_EQ(answer_of(seasons_form("12", fits)).outcome, "SOLVED") << fits;
}

// A paste is refused naming the count its form's job answers at the settings
// typed, in the budget that job would have: the window does not name a count
// its job refuses again. A setting changed after the paste brings the job's
// own count, which is answered too.
TEST(ComputeJobs, ThePasteNamesTheCountItsJobAnswers) {
  const StoppedPlanningClock stopped;
  const RequestHeapBudget small(24 << 20);
  CapabilityForm seasons = seasons_form("12", 1);
  const FormRow& x = row_named(seasons, "x");
  const std::optional<std::string> far = list_text_refusal(seasons, x, seasonal_series(400'000));
  ASSERT_TRUE(far);
  const std::size_t named = named_count(*far);
  ASSERT_GT(named, 0u) << *far;
  EXPECT_EQ(list_text_refusal(seasons, x, seasonal_series(named + 1)),
            "the series has " + std::to_string(named + 1) +
                " values; with 5 characters a value in its text this computation accepts at most " +
                std::to_string(named) + ", as more would need over 1 GB of memory");

  CapabilityForm pasted = seasons_form("12", named);
  EXPECT_FALSE(list_text_refusal(pasted, row_named(pasted, "x"), row_named(pasted, "x").text));
  EXPECT_EQ(answer_of(pasted).outcome, "SOLVED") << named;

  row_named(pasted, "m").text = "52";
  const ComputedAnswer refused = answer_of(pasted);
  const std::size_t fits = named_count(refused.message);
  ASSERT_GT(fits, 0u) << refused.message;
  EXPECT_LT(fits, named);
  EXPECT_EQ(answer_of(seasons_form("52", fits)).outcome, "SOLVED") << fits;

  // Sen's slope keeps every pair of its values: the paste names the count
  // whose pairs the job holds.
  CapabilityForm sen = build_capability_form("sens_slope").value_or(CapabilityForm{});
  FormRow& series = row_named(sen, "x");
  const std::optional<std::string> pairs = list_text_refusal(sen, series, seasonal_series(100'000));
  ASSERT_TRUE(pairs);
  const std::size_t most = named_count(*pairs);
  ASSERT_GT(most, 0u) << *pairs;
  EXPECT_EQ(list_text_refusal(sen, series, seasonal_series(most + 1)),
            "the series has " + std::to_string(most + 1) + " values; this computation accepts at most " +
                std::to_string(most) + ", as more would need over 1 GB of memory");
  series.text = seasonal_series(most);
  EXPECT_FALSE(list_text_refusal(sen, series, series.text));
  EXPECT_EQ(answer_of(sen).outcome, "SOLVED") << most;
}

// Two jobs at once would each take a whole budget: a job computes only in its
// turn, and its budget is what the process may still take then.
// Past the solve (its answer read, its figures drawn) the form's lists are
// charged against the budget the job passed: its refusal names the count
// that fits in it, or says it in words where the charges fit them.
TEST(ComputeJobs, AJobPastTheBudgetNamesTheCountThatFitsInIt) {
  CapabilityForm errors = build_capability_form("mean_absolute_error").value_or(CapabilityForm{});
  for (FormRow& row : errors.rows) row.text = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10";
  const std::string words = "This computation would need over 1 GB of memory. Give fewer or shorter values.";
  EXPECT_EQ(over_budget_answer(errors, nuvo::HeapBudgetExceeded(5'000)).message,
            "the lists f and y have 20 values together; with 3 characters a value in their texts this computation "
            "accepts at most 11, as more would need over 1 GB of memory.");
  EXPECT_EQ(over_budget_answer(errors, nuvo::HeapBudgetExceeded(1 << 20)).message, words);
  EXPECT_EQ(over_budget_answer(ar1_form(), nuvo::HeapBudgetExceeded(1000)).message, words);
}

TEST(ComputeJobs, JobsTakeTurnsWithinWhatTheProcessMayHold) {
  ResultChannel channel = ResultChannel::make();
  Repaints repaints;
  {
    const std::unique_lock turn = take_compute_turn();  // another job computes
    ASSERT_TRUE(start_compute_job(compute_job(channel, repaints, ar1_form(), 30)));
    EXPECT_FALSE(repaints.wait_for(1, std::chrono::milliseconds(300)));
  }
  ASSERT_TRUE(repaints.wait_for(1));
  const std::vector<JobResult> results = take_current_results(channel.receiver, 30, true);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(std::get<Computed>(results[0]).answer.outcome, "SOLVED");

  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  const RequestHeapBudget request_budget(900 * MiB);
  const struct {
    std::uint64_t resident, budget;
  } cases[] = {
      {0, 900 * MiB},  // a request's budget at most
      {200 * MiB, 1024 * MiB - 200 * MiB - kUncountedJobBytes},
      {1000 * MiB, 0},
      {4096 * MiB, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(job_heap_budget(c.resident), c.budget) << c.resident;

  // What the process touches is counted resident, in bytes.
  const std::vector<std::uint8_t> touched(64 * MiB, 1);
  EXPECT_GE(resident_bytes(), touched.size());
}

TEST(ComputeJobs, RedrawDrawsTheFiguresInTheNewTheme) {
  ResultChannel channel = ResultChannel::make();
  Repaints repaints;
  const auto old_image = std::make_shared<const RasterImage>();
  std::vector<FigureImage> figures = {
      FigureImage{"grey", "Grey", "a grey square",
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2">)"
                  R"(<rect width="3" height="2" fill="#85828f"/></svg>)",
                  old_image},
      FigureImage{"broken", "Broken", "not drawn", "<svg", old_image}};
  ASSERT_TRUE(start_redraw_job(RedrawJob{channel.sender, figures, repaints.request(), 5, true}));
  ASSERT_TRUE(repaints.wait_for(1));

  const std::vector<JobResult> results = take_current_results(channel.receiver, 5, true);
  ASSERT_EQ(results.size(), 1u);
  const Redrawn& redrawn = std::get<Redrawn>(results[0]);
  EXPECT_TRUE(redrawn.dark);
  ASSERT_EQ(redrawn.figures.size(), 2u);
  EXPECT_EQ(redrawn.figures[0].caption, "a grey square");
  ASSERT_NE(redrawn.figures[0].image, nullptr);
  EXPECT_EQ(redrawn.figures[0].image->width, 6u);
  EXPECT_EQ(redrawn.figures[0].image->height, 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(redrawn.figures[0].image->pixels.begin(),
                                      redrawn.figures[0].image->pixels.begin() + 4),
            (std::vector<std::uint8_t>{0xb4, 0xb1, 0xbf, 0xff}));
  EXPECT_EQ(redrawn.figures[1].image, nullptr);
  EXPECT_EQ(old_image.use_count(), 3);  // the caller's copies keep theirs
}

TEST(ComputeJobs, WorkersHaveTheirStackAndEndQuietly) {
  auto stack_size = std::make_shared<std::promise<std::size_t>>();
  std::future<std::size_t> measured = stack_size->get_future();
  ASSERT_TRUE(spawn_worker([stack_size] {
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &size);
      pthread_attr_destroy(&attributes);
    }
    stack_size->set_value(size);
  }));
  ASSERT_EQ(measured.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_GE(measured.get(), kWorkerStackBytes);

  // An exception ends its worker, not the program.
  Repaints repaints;
  RepaintRequest repaint = repaints.request();
  ASSERT_TRUE(spawn_worker([repaint] {
    repaint();
    throw std::runtime_error("defect");
  }));
  ASSERT_TRUE(repaints.wait_for(1));
}

TEST(ComputeJobs, SendsAfterTheReceiverIsGoneAreDropped) {
  std::optional<ResultChannel> channel = ResultChannel::make();
  const ResultSender sender = channel->sender;
  channel.reset();
  sender.send(Redrawn{{}, 1, false});  // no receiver: nothing happens
  SUCCEED();
}

}  // namespace
}  // namespace qorven
