#include "env/memory_advice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vellaro {

void AdviseLargePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Large pages cover whole aligned 2 MiB stretches: advise only the part
  // of the block that holds one or more of them.
  constexpr std::uintptr_t kLargePage = kLargePageBytes;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  if (data == nullptr || size < kLargePage || begin > UINTPTR_MAX - size) {
    return;
  }
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (first >= last) return;
  // Advice the system declines changes nothing: the result is not needed.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace vellaro
