#pragma once

#include <cstddef>

namespace cg {

// A picture's buffer of many megabytes is usually filled whole soon after it is made. The system is
// asked to back such a buffer with large pages, so that filling it takes one page fault per 2 MB
// instead of one per 4 KB (with ten layers of 48 MB, page faults had taken a quarter of a save's
// and an opening's time). Buffers under 8 MB are left alone. Any memory will do (malloc, calloc,
// new); the advice is a hint that a system without large pages ignores, and it changes nothing about
// how the memory is freed.
void adviseLargePages(void *memory, size_t bytes);

} // namespace cg
