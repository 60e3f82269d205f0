#include "cg/Image.h"

#include <gtest/gtest.h>

namespace {

constexpr long long MB = 1 << 20;

} // namespace

// Large pixel buffers ask for huge pages only when free blocks of 2 MB could hold them: the count is
// read from the kernel's list of free blocks per zone and order.
TEST(HugePageAdvice, FreeHugeBlocksAreCountedOverEveryZoneFromOrderNineOn) {
    const char *fragmented = "Node 0, zone      DMA      0      0      0      0      0      0      0      0  "
                             "    1      1      3 \n"
                             "Node 0, zone    DMA32    817    498    237    322    217    158    121     79  "
                             "   47      8      2 \n"
                             "Node 0, zone   Normal  29023  41394  29933  11352   4432   1804    552    162  "
                             "   52     15      1 \n";
    struct Case {
        const char *name;
        const char *text;
        size_t pageSize;
        long long bytes;
    };
    for (const Case &c : {
             // Order 9 is 2 MB and order 10 4 MB with pages of 4 KB: DMA 1 × 2 + 3 × 4, DMA32 8 × 2 + 2 × 4,
             // Normal 15 × 2 + 1 × 4.
             Case{"fragmented memory", fragmented, 4096, (2 + 12 + 16 + 8 + 30 + 4) * MB},
             // With pages of 64 KB, order 5 is 2 MB already.
             Case{"pages of 64 KB", "Node 0, zone   Normal  9 9 9 9 9 2 1 0 0 0 0 0 0 0\n", 65536,
                  2 * 2 * MB + 1 * 4 * MB},
             Case{"no free huge block", "Node 0, zone   Normal  100 50 20 10 5 1 0 0 0 0 0\n", 4096, 0},
             Case{"a last line without its line end", "Node 1, zone   Normal  0 0 0 0 0 0 0 0 0 3 2", 4096,
                  3 * 2 * MB + 2 * 4 * MB},
             Case{"no zone listed", "", 4096, -1},
             Case{"another text", "MemTotal: 24000000 kB\n", 4096, -1},
             Case{"no page size", fragmented, 0, -1},
         })
        EXPECT_EQ(cg::freeHugeBlockBytesInBuddyInfo(c.text, c.pageSize), c.bytes) << c.name;
    EXPECT_EQ(cg::freeHugeBlockBytesInBuddyInfo(nullptr, 4096), -1);
}
