// Advice to the system on how to back large blocks of memory.

#ifndef VELLARO_ENV_MEMORY_ADVICE_H_
#define VELLARO_ENV_MEMORY_ADVICE_H_

#include <cstddef>
#include <new>

namespace vellaro {

// The size of a large page (Linux: a transparent huge page).
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// AdviseLargePages: asks the system to back the memory [data, data + size),
// not yet touched, with large pages where it can (Linux: transparent huge
// pages, 2 MiB each). A picture of several MiB drawn once in a short
// process then costs a few page faults instead of one per 4 KiB, which on
// a page at 1588 x 2214 was a fifth of the process's time. Only advice:
// nothing changes in what the memory holds, and nothing happens where the
// system has no such pages, declines, or the block is too small. Only the
// whole large pages inside the block are covered: see LargePageAllocator.
void AdviseLargePages(void* data, std::size_t size);

// The smallest block LargePageAllocator puts in large pages.
inline constexpr std::size_t kLargeBlockBytes = kLargePageBytes / 4;

// LargePageAllocator: an allocator for containers of large pictures. A
// block of kLargeBlockBytes or more is aligned to a large page, rounded up
// to whole large pages and advised (AdviseLargePages), so that all of it
// can be backed by large pages: a page of 794 x 1107 pixels (3.5 MB) from
// ordinary memory held at most one, and clearing it cost some 4 ms of
// page faults against 1 ms. Fresh memory a small page at a time is costly
// enough that one large page serves a block of a quarter of its size
// better (the grey levels of that page, 880 KB). Smaller blocks are
// ordinary memory.
template <typename T>
struct LargePageAllocator {
  using value_type = T;

  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T) - kLargePageBytes) {
      throw std::bad_array_new_length();
    }
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBlockBytes) {
      return static_cast<T*>(::operator new(bytes));
    }
    const std::size_t whole = Rounded(bytes);
    void* block = ::operator new (whole, std::align_val_t{kLargePageBytes});
    AdviseLargePages(block, whole);
    return static_cast<T*>(block);
  }

  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBlockBytes) {
      ::operator delete(p);
    } else {
      ::operator delete (p, std::align_val_t{kLargePageBytes});
    }
  }

  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static std::size_t Rounded(std::size_t bytes) {
    return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  }
};

}  // namespace vellaro

#endif  // VELLARO_ENV_MEMORY_ADVICE_H_
