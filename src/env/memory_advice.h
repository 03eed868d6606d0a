// Advice to the system on how to back large blocks of memory.

#ifndef VELLARO_ENV_MEMORY_ADVICE_H_
#define VELLARO_ENV_MEMORY_ADVICE_H_

#include <cstddef>

namespace vellaro {

// AdviseLargePages: asks the system to back the memory [data, data + size),
// not yet touched, with large pages where it can (Linux: transparent huge
// pages, 2 MiB each). A picture of several MiB drawn once in a short
// process then costs a few page faults instead of one per 4 KiB, which on
// a page at 1588 x 2214 was a fifth of the process's time. Only advice:
// nothing changes in what the memory holds, and nothing happens where the
// system has no such pages, declines, or the block is too small.
void AdviseLargePages(void* data, std::size_t size);

}  // namespace vellaro

#endif  // VELLARO_ENV_MEMORY_ADVICE_H_
