/*
 * Drives the block allocator through a fake heap with predictable addresses, so that tests can
 * compare returned pointers with exact offsets and see what is asked of the heap and given back.
 * The allocator and the arena must be reset together, because the allocator's lists hold pointers
 * into the arena. Lowering the arena's largest grant forces the fallbacks: smaller chunks,
 * splitting a free block and joining neighbours. The last two tests run outside the fixture and do
 * their own setup.
 */
#include "dunmoss/runtime/alloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr size_t G = BLOCK_GRAIN;

// A heap over a static arena that hands out blocks back to back, so chunks
// lie next to each other, and refuses any request above `largest`. Freeing
// the most recent block gives its bytes back; other frees are only counted.
struct Arena {
    alignas(16) static inline unsigned char memory[1 << 16];
    static inline size_t used = 0;
    static inline size_t last = 0;  // offset of the most recent block
    static inline size_t largest = SIZE_MAX;
    static inline std::vector<size_t> requests;
    static inline std::vector<void*> freed;

    static void* alloc(size_t size) {
        requests.push_back(size);
        if (size > largest || size > sizeof memory - used) return nullptr;
        last = used;
        used += size;
        return memory + last;
    }
    static void free(void* block) {
        freed.push_back(block);
        // Only one step can be undone: with blocks at 0 and 4096, freeing the second sets `used`
        // back to 4096, but freeing the first afterwards is only counted, as `last` is still 4096.
        if (block == memory + last) used = last;
    }
    static void clear() {
        used = last = 0;
        largest = SIZE_MAX;
        requests.clear();
        freed.clear();
    }
};

class BlockAlloc : public ::testing::Test {
protected:
    // The allocator forgets its blocks before the arena starts again at offset 0; otherwise old
    // list entries would point into memory handed out a second time.
    void SetUp() override {
        block_alloc_setup();
        block_alloc_reset();
        Arena::clear();
        block_alloc_set_heap(Arena::alloc, Arena::free);
    }
    // The lists are emptied before the heap is switched, so no arena block remains for a test on
    // the default heap, which two null functions select.
    void TearDown() override {
        block_alloc_reset();
        block_alloc_set_heap(nullptr, nullptr);
    }
    static unsigned char* at(size_t offset) { return Arena::memory + offset; }
    // From now on the heap gives nothing.
    static void exhaust_heap() { Arena::largest = 0; }
};

// A block is allocated, freed and followed by another request. `free_size` need not equal
// `alloc_size`, but both must round up to the same multiple of the grain.
struct ReuseCase {
    size_t alloc_size;
    size_t free_size;
    size_t next_size;
    bool same_block;
};

TEST_F(BlockAlloc, FreedBlockServesOnlyItsOwnSizeClass) {
    // In the first row both 1 and G - 1 round up to G, so the block goes to the list for G and the
    // next request takes it. A freed 3 * G is not split for 2 * G here.
    const ReuseCase cases[] = {
        {1, G - 1, G, true},
        {G, G, 1, true},
        {G, G, G + 1, false},
        {G + 1, 2 * G, 2 * G - 1, true},
        {3 * G, 3 * G, 2 * G, false},
        {3 * G, 3 * G, 4 * G, false},
        {BLOCK_SMALL_MAX, BLOCK_SMALL_MAX, BLOCK_SMALL_MAX - 1, true},
    };
    for (const ReuseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alloc_size << " freed as " << c.free_size
                                        << ", then " << c.next_size);
        void* block = block_alloc(c.alloc_size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % G, 0u);
        block_free(block, c.free_size);
        void* next = block_alloc(c.next_size);
        EXPECT_EQ(next == block, c.same_block);
        block_free(next, c.next_size);
        if (!c.same_block) {
            EXPECT_EQ(block_alloc(c.alloc_size), block);
        }
    }
}

TEST_F(BlockAlloc, ZeroSizesAndNullBlocksAreIgnored) {
    EXPECT_EQ(block_alloc(0), nullptr);
    // Adding the grain or the header to these sizes would wrap around to a small number, which
    // must not be served as a small block.
    EXPECT_EQ(block_alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(block_alloc_hdr(SIZE_MAX - 1), nullptr);

    void* block = block_alloc(G);
    // A size of 0 names no list, so the block is not recycled and the next request gets another
    // address.
    block_free(block, 0);
    block_free(nullptr, G);
    block_free_hdr(nullptr);
    void* next = block_alloc(G);
    EXPECT_NE(next, block);
    EXPECT_NE(next, nullptr);
}

TEST_F(BlockAlloc, LargeBlocksComeFromTheHeapAndGoBack) {
    void* small = block_alloc(BLOCK_SMALL_MAX);
    ASSERT_EQ(Arena::requests, std::vector<size_t>{BLOCK_CHUNK_SIZE});
    block_free(small, BLOCK_SMALL_MAX);
    EXPECT_TRUE(Arena::freed.empty());

    void* large = block_alloc(BLOCK_SMALL_MAX + 1);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(Arena::requests.back(), BLOCK_SMALL_MAX + G);
    block_free(large, BLOCK_SMALL_MAX + 1);
    EXPECT_EQ(Arena::freed, std::vector<void*>{large});

    exhaust_heap();
    EXPECT_EQ(block_alloc(BLOCK_SMALL_MAX + 1), nullptr);
}

TEST_F(BlockAlloc, ChunkTailJoinsItsSizeClass) {
    ASSERT_EQ(block_alloc(2048), at(0));
    ASSERT_EQ(block_alloc(2000), at(2048));
    // 48 bytes left: too few for 64, so a new chunk starts and the tail waits.
    EXPECT_EQ(block_alloc(64), at(BLOCK_CHUNK_SIZE));
    // The tail at 4048 is on the list for 48 by now. The second request finds that list empty and
    // is cut from the new chunk, after the 64 bytes.
    EXPECT_EQ(block_alloc(48), at(4048));
    EXPECT_EQ(block_alloc(48), at(BLOCK_CHUNK_SIZE + 64));
}

// When the heap refuses 4096 bytes, the chunk is the largest multiple of the
// grain it still gives, and nothing below two grains.
TEST_F(BlockAlloc, ExhaustedHeapGivesSmallerChunks) {
    struct Case {
        size_t heap_largest;
        size_t chunk;
    };
    // With a grain of 8, a limit of 4095 gives 4088, and 17 gives 16. A limit of 15 allows only
    // one grain, below the minimum, so even the smallest request fails.
    const Case cases[] = {
        {BLOCK_CHUNK_SIZE + 100, BLOCK_CHUNK_SIZE},
        {BLOCK_CHUNK_SIZE - 1, BLOCK_CHUNK_SIZE - G},
        {1000, 1000 / G * G},
        {2048, 2048},
        {2 * G + 1, 2 * G},
        {2 * G, 2 * G},
        {2 * G - 1, 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heap gives at most " << c.heap_largest);
        block_alloc_reset();
        Arena::clear();
        Arena::largest = c.heap_largest;
        void* first = block_alloc(G);
        if (c.chunk == 0) {
            EXPECT_EQ(first, nullptr);
            continue;
        }
        EXPECT_EQ(first, at(0));
        EXPECT_EQ(Arena::used, c.chunk);  // the trial blocks went back
        exhaust_heap();
        size_t blocks = 1;
        while (block_alloc(G) != nullptr) ++blocks;
        EXPECT_EQ(blocks, c.chunk / G);
    }
}

TEST_F(BlockAlloc, ExhaustedHeapSplitsTheLargestFreeBlock) {
    // At most 192 bytes per request, so the chunk holds exactly these two blocks and leaves no
    // tail to serve later requests.
    Arena::largest = 64 + 128;
    void* b64 = block_alloc(64);
    void* b128 = block_alloc(128);
    ASSERT_EQ(Arena::used, 64u + 128u);
    block_free(b64, 64);
    block_free(b128, 128);
    exhaust_heap();

    // The 128 is cut, not the 64: 24 bytes from its front, and the remaining 104 go to their own
    // list. Taking those 104 next leaves the 64 as the only free block, which is then cut into 24
    // and 40.
    EXPECT_EQ(block_alloc(24), b128);
    EXPECT_EQ(block_alloc(104), at(64 + 24));  // the rest of the 128
    EXPECT_EQ(block_alloc(24), b64);
    EXPECT_EQ(block_alloc(40), at(24));  // the rest of the 64
    EXPECT_EQ(block_alloc(G), nullptr);
}

// Blocks allocated back to back and freed (except the kept one), then a
// request for their joined size with no heap left.
struct MergeCase {
    std::vector<size_t> sizes;
    int kept;  // index of a block left in use, or -1
    bool joined;
};

TEST_F(BlockAlloc, ExhaustedHeapJoinsNeighbouringFreeBlocks) {
    const MergeCase cases[] = {
        {{16, 16}, -1, true},
        {{16, 24}, -1, true},
        {{24, 16}, -1, true},
        {{16, 16, 16}, -1, true},
        {{8, 40, 8}, -1, true},
        {{1016, 1024}, -1, true},    // the largest joined size below 2048
        {{1024, 1024}, -1, false},   // would make a 2048 block
        {{1016, 1032}, -1, false},
        {{16, 8, 16}, 1, false},     // not neighbours
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with " << c.sizes.size() << " blocks, first "
                                        << c.sizes[0] << ", second " << c.sizes[1]);
        block_alloc_reset();
        Arena::clear();
        Arena::largest = std::accumulate(c.sizes.begin(), c.sizes.end(), size_t{0});
        std::vector<void*> blocks;
        for (size_t size : c.sizes) blocks.push_back(block_alloc(size));
        ASSERT_EQ(blocks[0], at(0));
        ASSERT_EQ(Arena::used, Arena::largest);
        size_t freed = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            // In 16, 8, 16 the kept 8 separates the free blocks at 0 and 24, so their 32 bytes
            // cannot be joined.
            if (static_cast<int>(i) == c.kept) continue;
            block_free(blocks[i], c.sizes[i]);
            freed += c.sizes[i];
        }
        exhaust_heap();
        void* joined = block_alloc(freed);
        EXPECT_EQ(joined, c.joined ? at(0) : nullptr);
        // Unjoined blocks are still on their own lists.
        if (!c.joined) {
            // A failed join must not lose blocks. Any of the original addresses will do, since
            // equal sizes share a list; null is not among them.
            void* again = block_alloc(c.sizes.back());
            EXPECT_NE(std::find(blocks.begin(), blocks.end(), again), blocks.end());
        }
    }
}

TEST_F(BlockAlloc, HeaderBlocksRememberTheirSize) {
    struct Case {
        size_t size;
        bool from_heap;
    };
    // Size 0 still gives a block here, as the header alone takes space. `BLOCK_SMALL_MAX` plus the
    // header passes the small limit, so that block comes from the heap.
    const Case cases[] = {{10, false}, {0, false}, {BLOCK_SMALL_MAX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto* block = static_cast<unsigned char*>(block_alloc_hdr(c.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % G, 0u);
        std::memset(block, 0xEE, c.size);
        block_free_hdr(block);
        unsigned char* start = block - BLOCK_HEADER_SIZE;
        const size_t whole = (c.size + G - 1) / G * G + BLOCK_HEADER_SIZE;
        if (c.from_heap) {
            EXPECT_EQ(Arena::freed, std::vector<void*>{start});
        } else {
            EXPECT_EQ(block_alloc(whole), start);
        }
    }
}

TEST_F(BlockAlloc, ZeroedBlocksAreClearedOrNone) {
    auto* block = static_cast<unsigned char*>(block_alloc(40));
    std::memset(block, 0xAB, 40);
    block_free(block, 40);
    // 37 rounds up to 40, so the request gets the block just filled with 0xAB and the zeros must
    // have been written anew.
    auto* zeroed = static_cast<unsigned char*>(block_alloc_zeroed(37));
    ASSERT_EQ(zeroed, block);
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 37, [](unsigned char b) { return b == 0; }));

    block_alloc_reset();
    exhaust_heap();
    EXPECT_EQ(block_alloc_zeroed(40), nullptr);
}

TEST_F(BlockAlloc, SetupEmptiesTheListsOnlyOnce) {
    void* block = block_alloc(56);
    block_free(block, 56);
    block_alloc_setup();
    EXPECT_EQ(block_alloc(56), block);
}

TEST(BlockAllocDefaultHeap, ServesAndRecyclesBlocks) {
    block_alloc_setup();
    block_alloc_set_heap(nullptr, nullptr);
    std::vector<void*> blocks;
    for (size_t size = 1; size <= 3 * BLOCK_SMALL_MAX; size += 97) blocks.push_back(block_alloc(size));
    for (void* block : blocks) ASSERT_NE(block, nullptr);
    size_t size = 1;
    for (void* block : blocks) {
        std::memset(block, 0x5A, size);
        block_free(block, size);
        size += 97;
    }
}

}  // namespace

namespace {

TEST(BlockAllocTotals, UsedAndFreeFollowTheBlocks) {
    block_alloc_setup();
    size_t used0 = 0, free0 = 0;
    block_alloc_totals(&used0, &free0);
    void* small = block_alloc(20);  // raised to 24
    void* large = block_alloc(5000);
    size_t used = 0, spare = 0;
    block_alloc_totals(&used, &spare);
    EXPECT_EQ(used, used0 + 24 + 5000);
    block_free(small, 20);
    block_free(large, 5000);
    size_t used2 = 0, spare2 = 0;
    block_alloc_totals(&used2, &spare2);
    EXPECT_EQ(used2, used0);
    // The 24 bytes go to a free list, while the 5000 go back to the heap. The comparison is with
    // `spare`, taken after the allocations, since fetching a chunk can change the free total.
    EXPECT_EQ(spare2, spare + 24);
}

}  // namespace
