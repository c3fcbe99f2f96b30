// Block allocator. Class k (1 to BLOCK_CLASSES) holds free blocks of
// k * BLOCK_GRAIN bytes on a stack linked through each block's first word.
// Chunk memory never goes back to the heap; when the heap runs dry the
// allocator takes smaller chunks, splits larger free blocks and finally joins
// neighbouring free blocks before it gives up.
#include "dunmoss/runtime/alloc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t BLOCK_CLASSES = BLOCK_SMALL_MAX / BLOCK_GRAIN;
static_assert((BLOCK_GRAIN & (BLOCK_GRAIN - 1)) == 0);
static_assert(sizeof(size_t) <= BLOCK_HEADER_SIZE);

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock* free_lists[BLOCK_CLASSES + 1];  // [0] unused
char* chunk_free = nullptr;                 // free part of the current chunk
size_t chunk_left = 0;                      // its bytes
bool set_up = false;

BlockHeapAlloc heap_alloc = std::malloc;
BlockHeapFree heap_free = std::free;

// False when the size cannot be raised without overflowing.
bool raise_size(size_t size, size_t* raised) {
    if (size > SIZE_MAX - (BLOCK_GRAIN - 1)) return false;
    *raised = (size + BLOCK_GRAIN - 1) & ~(BLOCK_GRAIN - 1);
    return true;
}

size_t class_of(size_t bytes) { return bytes / BLOCK_GRAIN; }

void push_free(size_t cls, void* block) {
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = free_lists[cls];
    free_lists[cls] = free_block;
}

void* pop_free(size_t cls) {
    FreeBlock* block = free_lists[cls];
    if (block != nullptr) free_lists[cls] = block->next;
    return block;
}

void* carve(size_t bytes) {
    if (chunk_free == nullptr || chunk_left < bytes) return nullptr;
    void* block = chunk_free;
    chunk_free += bytes;
    chunk_left -= bytes;
    return block;
}

// Binary search for the largest block the heap still gives, in grains, at
// least two grains. The step stops halving at two grains while requests
// fail, and goes down to one grain only after a success.
void* largest_heap_block(size_t* size_out) {
    constexpr ptrdiff_t two_grains = 2 * BLOCK_GRAIN;
    ptrdiff_t step = BLOCK_CHUNK_SIZE;
    ptrdiff_t size = BLOCK_CHUNK_SIZE;
    void* block = heap_alloc(BLOCK_CHUNK_SIZE);
    if (block != nullptr) {
        *size_out = BLOCK_CHUNK_SIZE;
        return block;
    }
    for (;;) {
        if (block == nullptr) {
            if (step > two_grains) step /= 2;
            size -= step;
            if (size < two_grains) return nullptr;
        } else {
            if (step < two_grains) break;
            heap_free(block);
            step /= 2;
            size += step;
        }
        block = heap_alloc(static_cast<size_t>(size));
    }
    *size_out = static_cast<size_t>(size);
    return block;
}

// The old chunk's tail goes onto its free list; the new chunk (or none)
// becomes current.
void new_chunk() {
    size_t size = 0;
    void* chunk = largest_heap_block(&size);
    if (chunk_free != nullptr && chunk_left > 0) push_free(class_of(chunk_left), chunk_free);
    chunk_free = static_cast<char*>(chunk);
    chunk_left = chunk == nullptr ? 0 : size;
}

// The first bytes of a block of the largest non-empty class above the
// request's; the rest goes onto the free list of its own size.
void* split_larger(size_t bytes) {
    for (size_t cls = BLOCK_CLASSES; cls > class_of(bytes); --cls) {
        if (free_lists[cls] == nullptr) continue;
        auto* block = static_cast<char*>(pop_free(cls));
        push_free(cls - class_of(bytes), block + bytes);
        return block;
    }
    return nullptr;
}

// Looks, class by class from the block's own, for a free block lying directly
// before or after it whose joined size stays a small class; joins the two
// onto the list of the joined size. Addresses are compared as integers since
// the blocks may come from different chunks.
bool join_with_neighbour(FreeBlock* block, size_t cls) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = start + cls * BLOCK_GRAIN;
    for (size_t partner_cls = cls; cls + partner_cls < BLOCK_CLASSES; ++partner_cls) {
        for (FreeBlock** link = &free_lists[partner_cls]; *link != nullptr; link = &(*link)->next) {
            const uintptr_t partner = reinterpret_cast<uintptr_t>(*link);
            const uintptr_t partner_end = partner + partner_cls * BLOCK_GRAIN;
            if (partner_end != start && partner != end) continue;
            FreeBlock* lower = partner < start ? *link : block;
            *link = (*link)->next;
            push_free(cls + partner_cls, lower);
            return true;
        }
    }
    return false;
}

// Every block of the classes up to half the largest tries once to find a
// neighbour; joined blocks land on higher classes and may join again there.
void merge_free_blocks() {
    for (size_t cls = 1; 2 * cls < BLOCK_CLASSES; ++cls) {
        FreeBlock* pending = free_lists[cls];
        free_lists[cls] = nullptr;
        while (pending != nullptr) {
            FreeBlock* block = pending;
            pending = pending->next;
            if (!join_with_neighbour(block, cls)) push_free(cls, block);
        }
    }
}

// Keeps the chunks that block_alloc_reset forgets reachable, so that leak
// checkers do not report them: a pointer into a chunk is enough, and a free
// block links to the rest of its list. Never freed.
std::vector<void*>* forgotten = nullptr;

void remember(void* pointer) {
    if (pointer == nullptr) return;
    if (forgotten == nullptr) forgotten = new std::vector<void*>;
    forgotten->push_back(pointer);
}

size_t small_in_use = 0;  // bytes of small blocks handed out
size_t large_in_use = 0;  // bytes of large blocks handed out

void* take_block(size_t bytes) {
    const size_t cls = class_of(bytes);
    if (void* block = pop_free(cls)) return block;
    if (void* block = carve(bytes)) return block;
    new_chunk();
    if (void* block = carve(bytes)) return block;
    if (void* block = split_larger(bytes)) return block;
    merge_free_blocks();
    if (void* block = pop_free(cls)) return block;
    return split_larger(bytes);
}

}  // namespace

void block_alloc_setup() {
    if (set_up) return;
    for (FreeBlock*& list : free_lists) list = nullptr;
    set_up = true;
}

void* block_alloc(size_t size) {
    size_t bytes = 0;
    if (size == 0 || !raise_size(size, &bytes)) return nullptr;
    void* block = bytes > BLOCK_SMALL_MAX ? heap_alloc(bytes) : take_block(bytes);
    if (block != nullptr) (bytes > BLOCK_SMALL_MAX ? large_in_use : small_in_use) += bytes;
    return block;
}

void* block_alloc_zeroed(size_t size) {
    void* block = block_alloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void block_free(void* block, size_t size) {
    size_t bytes = 0;
    if (block == nullptr || size == 0 || !raise_size(size, &bytes)) return;
    if (bytes > BLOCK_SMALL_MAX) {
        heap_free(block);
        large_in_use -= std::min(large_in_use, bytes);
        return;
    }
    push_free(class_of(bytes), block);
    small_in_use -= std::min(small_in_use, bytes);  // blocks from before a reset
}

void block_alloc_totals(size_t* used, size_t* free_bytes) {
    size_t spare = chunk_free != nullptr ? chunk_left : 0;
    for (size_t cls = 1; cls <= BLOCK_CLASSES; ++cls)
        for (const FreeBlock* b = free_lists[cls]; b != nullptr; b = b->next) spare += cls * BLOCK_GRAIN;
    *used = small_in_use + large_in_use;
    *free_bytes = spare;
}

// The header holds the raised size; the block handed out starts after it and
// keeps the grain's alignment.
void* block_alloc_hdr(size_t size) {
    size_t bytes = 0;
    if (!raise_size(size, &bytes) || bytes > SIZE_MAX - BLOCK_HEADER_SIZE) return nullptr;
    auto* block = static_cast<char*>(block_alloc(bytes + BLOCK_HEADER_SIZE));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    return block + BLOCK_HEADER_SIZE;
}

void block_free_hdr(void* block) {
    if (block == nullptr) return;
    char* start = static_cast<char*>(block) - BLOCK_HEADER_SIZE;
    size_t bytes = 0;
    std::memcpy(&bytes, start, sizeof bytes);
    block_free(start, bytes + BLOCK_HEADER_SIZE);
}

void block_alloc_set_heap(BlockHeapAlloc alloc, BlockHeapFree free) {
    heap_alloc = alloc != nullptr ? alloc : std::malloc;
    heap_free = free != nullptr ? free : std::free;
}

void block_alloc_reset() {
    for (FreeBlock*& list : free_lists) {
        remember(list);
        list = nullptr;
    }
    remember(chunk_free);
    chunk_free = nullptr;
    chunk_left = 0;
}
