#pragma once
// How the process's allocator treats freed memory.

namespace nuvo {

// Freed memory stays with the process for the next request. By default the
// allocator maps every block above 128 KiB afresh and gives it back when it
// is freed, so each list of a few thousand values is faulted in page by page
// on every step of every request; this keeps such blocks on the heap.
void keep_freed_memory();

}  // namespace nuvo
