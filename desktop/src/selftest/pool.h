#pragma once
// The self-test's threads: a fixed number of joinable threads, each with a
// 64 MiB stack, all running the same body and all waited for.
#include <cstddef>
#include <functional>

namespace qorven {

inline constexpr std::size_t kSelfTestStackBytes = 64u * 1024u * 1024u;

// The number of processors this process may run on (its affinity mask, so
// `taskset` is honoured); 0 when the system does not say.
unsigned usable_processor_count();

// The processor count the system reports, at most 8; 2 when it reports none.
unsigned self_test_thread_count(unsigned reported_processors);

// Runs `body` on `count` threads and returns when all have ended. A thread
// that cannot be started panics "a self-test thread starts: ..." once the
// started ones have ended; so does a body that let an exception out.
void run_scoped_threads(unsigned count, const std::function<void()>& body);

}  // namespace qorven
