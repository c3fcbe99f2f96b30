// Block allocator: small blocks from 4 KiB chunks recycled through per-size
// free lists, large blocks from the heap. The caller passes the size again
// when freeing, so blocks carry no header.
//
// Sizes are raised to a multiple of BLOCK_GRAIN, the pointer size: every
// block is then aligned for the pointers stored in it, and a free block can
// hold the link of its free list. Not thread-safe.
#pragma once

#include <cstddef>

inline constexpr size_t BLOCK_GRAIN = sizeof(void*);
inline constexpr size_t BLOCK_SMALL_MAX = 2048;   // larger blocks come from the heap
inline constexpr size_t BLOCK_CHUNK_SIZE = 4096;  // what a chunk asks the heap for
inline constexpr size_t BLOCK_HEADER_SIZE = BLOCK_GRAIN;  // of block_alloc_hdr

void block_alloc_setup();
void* block_alloc(size_t size);
void* block_alloc_zeroed(size_t size);
void block_free(void* block, size_t size);
// Bytes handed out and not given back, and bytes held ready on the free
// lists and in the current chunk.
void block_alloc_totals(size_t* used, size_t* free_bytes);
void* block_alloc_hdr(size_t size);
void block_free_hdr(void* block);

// Test seam: the heap the allocator takes chunks and large blocks from.
// Passing none restores malloc and free.
using BlockHeapAlloc = void* (*)(size_t size);
using BlockHeapFree = void (*)(void* block);
void block_alloc_set_heap(BlockHeapAlloc heap_alloc, BlockHeapFree heap_free);
// Test seam: forgets every free list and the current chunk (chunks leak).
void block_alloc_reset();
