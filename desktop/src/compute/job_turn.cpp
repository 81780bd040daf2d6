/*
 * Lets one job compute at a time and works out its heap budget from the process's resident memory.
 */
#include "compute/job_turn.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "heap_budget.h"

namespace qorven {

std::unique_lock<std::mutex> take_compute_turn() {
  static std::mutex turn;
  return std::unique_lock(turn);
}

std::uint64_t job_heap_budget(std::uint64_t resident) {
  const std::uint64_t held = resident + kUncountedJobBytes;
  // The comparison keeps the unsigned difference from wrapping below zero. With a 1 GiB limit and
  // 300 MiB resident, 332 MiB count as held and 692 MiB remain.
  const std::uint64_t room = held < nuvo::kRequestMemoryBytes ? nuvo::kRequestMemoryBytes - held : 0;
  return std::min(room, nuvo::request_heap_budget());
}

std::uint64_t resident_bytes() {
  malloc_trim(0);
  // /proc/self/statm: the program's size and its resident size, in pages.
  const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  std::array<char, 128> text{};
  const ssize_t length = read(file, text.data(), text.size());
  close(file);
  if (length <= 0) return 0;
  const std::string_view statm(text.data(), static_cast<std::size_t>(length));
  // The resident size is the second field: "5000 1200 300" gives 1200 pages, or 4,915,200 bytes
  // with 4096-byte pages.
  const std::size_t second = statm.find(' ');
  if (second == std::string_view::npos) return 0;
  std::uint64_t pages = 0;
  const char* first = statm.data() + second + 1;
  if (std::from_chars(first, statm.data() + statm.size(), pages).ec != std::errc()) return 0;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace qorven
