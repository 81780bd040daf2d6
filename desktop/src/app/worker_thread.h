#pragma once
// Worker threads: detached, unnamed, with a 64 MiB stack, as deep procedures
// and the engine's recursion need.
#include <cstddef>
#include <functional>

namespace qorven {

inline constexpr std::size_t kWorkerStackBytes = 64u * 1024u * 1024u;

// Starts body on a new detached thread; false when the thread could not be
// created (body is then dropped without running).
bool spawn_worker(std::function<void()> body);

}  // namespace qorven
