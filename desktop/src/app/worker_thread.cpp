/*
 * Runs a function on a detached pthread with an enlarged stack. spawn_worker hands a heap-held
 * body to run_body, which frees it when the body returns.
 */
#include "app/worker_thread.h"

#include <pthread.h>

#include <memory>

namespace qorven {
namespace {

void* run_body(void* raw) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}

}  // namespace

bool spawn_worker(std::function<void()> body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool started = false;
  if (pthread_attr_setstacksize(&attributes, kWorkerStackBytes) == 0 &&
      pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    if (pthread_create(&thread, &attributes, run_body, owned.get()) == 0) {
      // The thread may already have freed the body here; release only forgets the pointer.
      owned.release();
      started = true;
    }
  }
  pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace qorven
