/*
 * Exercises the building and sharing of the model: simultaneous first calls get one build, and a
 * failed build leaves the slot able to try again. The builders count their own runs in globals
 * that are not reset, so each builder serves a single test.
 */
#include "lib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "pack/load_pack.h"
#include "panic.h"
#include "procedures/dispatcher.h"

namespace time_series {
namespace {

// Starts `count` threads at the same moment, each calling `get`, and gives
// back what each received.
std::vector<const nuvo::Model*> race(int count, const std::function<const nuvo::Model&()>& get) {
  // Sized before the threads start, so each one writes its own element and needs no lock.
  std::vector<const nuvo::Model*> seen(count);
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back([&, i] {
      // The latch opens only when all the threads have arrived, so the calls to get overlap as
      // closely as possible.
      start.arrive_and_wait();
      seen[i] = &get();
    });
  for (std::thread& thread : threads) thread.join();
  return seen;
}

std::atomic<int> g_builds = 0;
nuvo::Model slow_build() {
  ++g_builds;
  // Keeps the first build running while the other threads reach get(), giving a second build the
  // chance to show in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return build_model(R"({"model": "m", "kinds": {}, "relations": []})");
}

TEST(ModelRegistration, EightThreadsAtOnceBuildOnce) {
  ModelSlot slot(&slow_build);
  const std::vector<const nuvo::Model*> seen = race(8, [&]() -> const nuvo::Model& { return slot.get(); });
  EXPECT_EQ(g_builds, 1);
  for (const nuvo::Model* m : seen) EXPECT_EQ(m, seen[0]);
  EXPECT_EQ(seen[0]->model, "m");
  EXPECT_EQ(&slot.get(), seen[0]);
  EXPECT_EQ(g_builds, 1);
}

TEST(ModelRegistration, TheModelIsOneObjectWithItsDispatcher) {
  const std::vector<const nuvo::Model*> seen = race(8, model);
  for (const nuvo::Model* m : seen) EXPECT_EQ(m, &model());
  EXPECT_EQ(model().model, "time_series");
  EXPECT_EQ(model().procedures.size(), 77u);
  EXPECT_EQ(model().dispatcher, &native_dispatch);
  // The loader alone sets no dispatcher.
  EXPECT_EQ(nuvo::load_pack(R"({"kinds": {}, "relations": []})")->dispatcher, nullptr);
}

int g_attempts = 0;
nuvo::Model fails_once() {
  // The list opened at column 28 meets a closing brace at column 29, the position the expected
  // panic message names.
  if (++g_attempts == 1) return build_model("{\"kinds\": {}, \"relations\": [}");
  return build_model(R"({"kinds": {}, "relations": []})");
}

TEST(ModelRegistration, ABrokenPackPanicsAndTheNextUseTriesAgain) {
  ModelSlot slot(&fails_once);
  try {
    slot.get();
    ADD_FAILURE() << "no panic";
  } catch (const nuvo::Panic& defect) {
    EXPECT_EQ(std::string(defect.what()),
              "the bundled model data is valid: \"Expecting value at line 1 column 29\"");
  }
  EXPECT_EQ(slot.get().dispatcher, &native_dispatch);
  // One attempt threw and one succeeded, so the failure was not kept as the slot's result.
  EXPECT_EQ(g_attempts, 2);
}

}  // namespace
}  // namespace time_series
