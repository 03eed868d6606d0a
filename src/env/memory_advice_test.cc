#include "env/memory_advice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellaro {
namespace {

// The advice never changes what memory holds, whether given before the
// memory is touched or after, on any alignment, or on blocks too small or
// empty to hold a large page.
TEST(MemoryAdviceTest, KeepsWhatTheMemoryHolds) {
  constexpr std::size_t kSize = std::size_t{9} << 20;
  std::vector<std::uint8_t> fresh;
  fresh.reserve(kSize);
  AdviseLargePages(fresh.data(), fresh.capacity());
  fresh.assign(kSize, 0xA5);

  std::vector<std::uint8_t> used(kSize);
  for (std::size_t i = 0; i < used.size(); ++i) {
    used[i] = static_cast<std::uint8_t>(i * 7);
  }
  for (std::size_t offset : {0, 1, 4096, 12345}) {
    AdviseLargePages(used.data() + offset, used.size() - offset);
  }
  AdviseLargePages(used.data(), 100);
  AdviseLargePages(nullptr, 0);

  for (std::size_t i = 0; i < kSize; ++i) {
    ASSERT_EQ(fresh[i], 0xA5) << i;
    ASSERT_EQ(used[i], static_cast<std::uint8_t>(i * 7)) << i;
  }
}

// Large blocks start on a large page; a vector growing from ordinary memory
// into large pages and back keeps its bytes.
TEST(MemoryAdviceTest, LargePageAllocatorAlignsLargeBlocksAndKeepsBytes) {
  std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> bytes;
  for (std::size_t size :
       {std::size_t{1000}, kLargeBlockBytes - 1, kLargeBlockBytes,
        kLargePageBytes - 1, kLargePageBytes, std::size_t{7} << 20}) {
    SCOPED_TRACE(size);
    const std::size_t before = bytes.size();
    bytes.resize(size);
    for (std::size_t i = before; i < size; ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 13);
    }
    if (bytes.capacity() >= kLargeBlockBytes) {
      EXPECT_EQ(
          reinterpret_cast<std::uintptr_t>(bytes.data()) % kLargePageBytes, 0u);
    }
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i * 13)) << i;
    }
  }
  bytes.resize(10);
  bytes.shrink_to_fit();
  EXPECT_EQ(bytes[9], static_cast<std::uint8_t>(9 * 13));
}

}  // namespace
}  // namespace vellaro
