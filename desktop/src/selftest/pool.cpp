/*
 * Starts threads on one shared callable, waits for them and only then reports trouble through a
 * panic. Each thread has its own slot, which carries the callable in and an exception out; the
 * slot is read after the join, so it needs no lock.
 */
#include "selftest/pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "panic.h"

namespace qorven {
namespace {

struct ThreadSlot {
  // Borrowed from the caller of run_scoped_threads, which joins the threads before it returns.
  const std::function<void()>* body = nullptr;
  std::exception_ptr failure;
};

extern "C" void* self_test_thread(void* argument) {
  auto* slot = static_cast<ThreadSlot*>(argument);
  // An exception leaving a thread's entry function would end the process, so it is kept for the
  // starting thread to report.
  try {
    (*slot->body)();
  } catch (...) {
    slot->failure = std::current_exception();
  }
  return nullptr;
}

std::string exception_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

// A thread with the self-test's stack; the error number when none starts.
int start_thread(pthread_t& thread, ThreadSlot& slot) {
  pthread_attr_t attributes;
  if (const int failed = pthread_attr_init(&attributes)) return failed;
  int failed = pthread_attr_setstacksize(&attributes, kSelfTestStackBytes);
  if (failed == 0) failed = pthread_create(&thread, &attributes, &self_test_thread, &slot);
  pthread_attr_destroy(&attributes);
  return failed;
}

}  // namespace

unsigned usable_processor_count() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&allowed));
}

unsigned self_test_thread_count(unsigned reported_processors) {
  // For example, 0 gives 2, 1 gives 1, 4 gives 4 and 32 gives 8.
  return reported_processors == 0 ? 2u : std::min(reported_processors, 8u);
}

void run_scoped_threads(unsigned count, const std::function<void()>& body) {
  // Full size from the start: running threads hold pointers to these elements, which growth would
  // move.
  std::vector<ThreadSlot> slots(count, ThreadSlot{&body, nullptr});
  std::vector<pthread_t> threads;
  threads.reserve(count);
  int start_error = 0;
  for (ThreadSlot& slot : slots) {
    pthread_t thread{};
    start_error = start_thread(thread, slot);
    if (start_error != 0) break;
    threads.push_back(thread);
  }
  // Comes before either panic, since started threads still use `slots` and `body`. If the fourth
  // start fails, the first three are waited for.
  for (pthread_t thread : threads) pthread_join(thread, nullptr);
  if (start_error != 0) nuvo::panic(std::string("a self-test thread starts: ") + std::strerror(start_error));
  for (const ThreadSlot& slot : slots)
    if (slot.failure) nuvo::panic("a self-test thread panicked: " + exception_text(slot.failure));
}

}  // namespace qorven
