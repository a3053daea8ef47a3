#include "platform/core/MemoryRelease.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr qint64 kMb = 1024 * 1024;

// The benchmarks' memory figures rest on this. Only the growth is checked: a sanitizer's allocator
// keeps freed blocks for a while, so what goes back to the system differs by build.
TEST(MemoryReleaseTest, ResidentMemoryGrowsWithTouchedPages)
{
#if defined(Q_OS_LINUX)
    const qint64 before = platform::residentBytes();
    ASSERT_GT(before, 0);
    constexpr size_t kBlock = 64 * kMb;
    auto block = std::make_unique<char[]>(kBlock);
    std::memset(block.get(), 1, kBlock);
    EXPECT_GE(platform::residentBytes() - before, 48 * kMb);
#else
    GTEST_SKIP() << "resident memory is read on Linux only";
#endif
}

} // namespace
