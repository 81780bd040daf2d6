/*
 * Follows the self-test's work from one capability up to the pool of threads. run_capability
 * returns an answer, a missing key or a crash as a variant, and record_capability adds such an
 * outcome to the tally of its model. On the pool, the threads take model indexes from a shared
 * atomic counter and put finished tallies into a shared ModelResults, which hands them out in
 * model order. The last tests cover the pool itself: how many threads it uses, their stack size,
 * and what becomes of a panic in one of them.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <string>
#include <vector>

#include "panic.h"
#include "selftest/pool.h"
#include "selftest/record.h"
#include "selftest/worker.h"
#include "stopped_planning_clock.h"

namespace qorven {
namespace {

Answered answered(std::string outcome, std::string message, bool explained, std::vector<FigureImage> figures = {}) {
  Answered run;
  run.answer.outcome = std::move(outcome);
  run.answer.message = std::move(message);
  // Reads the stored outcome, because the parameter has already been moved from.
  run.answer.solved = run.answer.outcome == "SOLVED";
  if (explained) run.answer.explanation = "why";
  run.figures = std::move(figures);
  return run;
}

// An undrawn figure keeps its slug but has a null image, which is how record_capability can tell
// it apart and report it as "m/drawn#acf".
FigureImage figure(std::string slug, bool drawn) {
  FigureImage made;
  made.slug = std::move(slug);
  if (drawn) made.image = std::make_shared<RasterImage>(RasterImage{1, 1, {0, 0, 0, 0}});
  return made;
}

// Six outcomes go into one tally. The crashed and the absent capability still count towards the
// six, and the three figures include the two that were not drawn. The explanation of m/bad adds
// nothing, as its outcome is not SOLVED, so explained_count stays at 1.
TEST(SelfTestRecord, EachWayACapabilityEnds) {
  ModelTestResult result;
  record_capability(result, "m/crash", 5.0, Crashed{});
  record_capability(result, "m/absent", 1.0, NotInData{});
  record_capability(result, "m/bad", 7.0, answered("INVALID_INPUT", "", true));
  record_capability(result, "m/needs", 7.0, answered("NEEDS_INPUT", "Give x.", false));
  record_capability(result, "m/plain", 2.0, answered("SOLVED", "", false));
  record_capability(result, "m/drawn", 3.0,
                    answered("SOLVED", "", true, {figure("series", true), figure("acf", false), figure("x", false)}));

  EXPECT_EQ(result.crashed, (std::vector<std::string>{"m/crash"}));
  EXPECT_EQ(result.not_answered, (std::vector<std::string>{"m/absent: not in the model's data", "m/bad: INVALID_INPUT ",
                                                           "m/needs: NEEDS_INPUT Give x."}));
  EXPECT_EQ(result.figures_not_drawn, (std::vector<std::string>{"m/drawn#acf", "m/drawn#x"}));
  EXPECT_EQ(result.capability_count, 6u);
  EXPECT_EQ(result.solved_count, 2u);
  EXPECT_EQ(result.explained_count, 1u) << "only solved answers count as explained";
  EXPECT_EQ(result.figure_count, 3u);
  EXPECT_EQ(result.with_figures_count, 1u);
  EXPECT_EQ(result.slowest_ms, 7.0);
  EXPECT_EQ(result.slowest, "m/bad") << "an equal time keeps the earlier capability";
}

TEST(SelfTestWorker, CapabilityRuns) {
  const StoppedPlanningClock stopped;
  const ModelEntry& time_series = model_registry()[0];
  EXPECT_TRUE(std::holds_alternative<NotInData>(run_capability(time_series, "no_such_capability", false)));

  const CapabilityRun worked = run_capability(time_series, "ar1_forecast", false);
  // Has to be an ASSERT: std::get throws if the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<Answered>(worked));
  EXPECT_EQ(std::get<Answered>(worked).answer.outcome, "SOLVED");
  EXPECT_EQ(std::get<Answered>(worked).figures.size(), 2u);

  // An entry of no registered model stops the computation with a defect,
  // whose message only the verbose mode writes.
  const ModelEntry unknown{"no_model", time_series.index_text};
  testing::internal::CaptureStderr();
  // The panic is caught inside run_capability and comes back as a value, so one defective
  // capability does not end the run of the others.
  EXPECT_TRUE(std::holds_alternative<Crashed>(run_capability(unknown, "ar1_forecast", false)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(std::holds_alternative<Crashed>(run_capability(unknown, "ar1_forecast", true)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "no_model/ar1_forecast panicked: no model is registered under the id 'no_model'\n");
}

TEST(SelfTestWorker, OneModelOnAPoolOfThreads) {
  const StoppedPlanningClock stopped;
  std::atomic<std::size_t> next_model{0};
  ModelResults results;
  testing::internal::CaptureStderr();
  // Returns only when all eight threads have ended, so the counter and the results are final
  // below.
  run_scoped_threads(8, [&] { self_test_model(next_model, true, results); });
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.rfind("start time_series\n", 0), 0u) << errors;

  // The thread that takes the model advances the counter twice, for index 0 and for its look past
  // the end, and the other seven once each: 2 + 7 = 9.
  EXPECT_EQ(next_model.load(), 9u) << "one model taken, and one look past the end per thread";
  const std::vector<std::pair<std::size_t, ModelTestResult>> records = results.take_sorted();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].first, 0u);
  const ModelTestResult& result = records[0].second;
  EXPECT_EQ(result.capability_count, 77u);
  EXPECT_EQ(result.solved_count, 77u);
  EXPECT_EQ(result.not_answered, std::vector<std::string>{});
  EXPECT_EQ(result.crashed, std::vector<std::string>{});
  EXPECT_EQ(result.figure_count, 187u);
  EXPECT_EQ(result.with_figures_count, 77u);
  EXPECT_EQ(result.figures_not_drawn, std::vector<std::string>{});
  EXPECT_GT(result.explained_count, 0u);
  EXPECT_GT(result.slowest_ms, 0.0);
  EXPECT_GE(result.total_ms, result.slowest_ms);
}

// Uses the slowest field as a label to follow each record. Both b1 and b2 have index 1 and must
// keep the order in which they were added, so the sort has to be stable. Taking the records also
// empties the store, as the second call shows.
TEST(SelfTestWorker, RecordsComeOutByModelIndex) {
  ModelResults results;
  for (const auto& [index, name] : std::vector<std::pair<std::size_t, std::string>>{{2, "c"}, {1, "b1"}, {0, "a"}, {1, "b2"}}) {
    ModelTestResult result;
    result.slowest = name;
    results.add(index, std::move(result));
  }
  std::vector<std::string> order;
  for (const auto& [index, result] : results.take_sorted()) order.push_back(result.slowest);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b1", "b2", "c"}));
  EXPECT_TRUE(results.take_sorted().empty());
}

TEST(SelfTestPool, ThreadCounts) {
  struct Case {
    unsigned reported;
    unsigned threads;
  };
  // A reported count of 0 gives two threads, and 16 is cut to 8; the counts between pass through
  // unchanged.
  for (const Case& c : std::vector<Case>{{0, 2}, {1, 1}, {2, 2}, {8, 8}, {16, 8}})
    EXPECT_EQ(self_test_thread_count(c.reported), c.threads) << c.reported;
}

// The count follows the affinity mask, as `taskset` sets it, not the machine.
TEST(SelfTestPool, UsableProcessorsFollowTheAffinity) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(usable_processor_count(), static_cast<unsigned>(CPU_COUNT(&before)));
  // Finds the lowest processor this thread may use. Processor 0 need not be in the mask, and
  // setting a mask with no permitted processor would fail.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned counted = usable_processor_count();
  // The old mask goes back before the count is checked, so that later tests are not confined to
  // one processor.
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(counted, 1u);
}

TEST(SelfTestPool, EveryThreadRunsWithItsStackAndIsWaitedFor) {
  std::atomic<unsigned> runs{0};
  std::atomic<unsigned> small_stacks{0};
  run_scoped_threads(5, [&] {
    pthread_attr_t attributes;
    std::size_t stack = 0;
    // Asks for the attributes of the running thread, not the defaults for new ones. If the call
    // fails, stack stays 0 and the thread is counted as having too small a stack, so the failure
    // cannot pass unnoticed.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    }
    if (stack < kSelfTestStackBytes) ++small_stacks;
    ++runs;
  });
  EXPECT_EQ(runs.load(), 5u);
  EXPECT_EQ(small_stacks.load(), 0u);
}

TEST(SelfTestPool, AnEscapedDefectStopsTheRunAfterTheOthersEnd) {
  std::atomic<unsigned> runs{0};
  try {
    run_scoped_threads(3, [&] {
      // fetch_add returns the old value, so exactly one thread panics, whichever comes first. The
      // panic is raised again in the calling thread with a prefix to its message, and runs
      // reaching 3 shows that the other two threads were not abandoned.
      if (runs.fetch_add(1) == 0) nuvo::panic("broken invariant");
    });
    FAIL() << "no panic";
  } catch (const nuvo::Panic& defect) {
    EXPECT_STREQ(defect.what(), "a self-test thread panicked: broken invariant");
  }
  EXPECT_EQ(runs.load(), 3u);
}

}  // namespace
}  // namespace qorven
