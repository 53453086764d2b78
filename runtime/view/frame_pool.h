#pragma once
// The decoder's large buffers (a frame's pixels, its colour planes), kept for the next frame
// while frames keep coming. Under Wine a fresh buffer of megabytes is mapped and faulted in page
// by page on every frame, and unmapped again when the frame goes: that cost as much as the
// decoding itself. A block not reused for a while is given back (TrimUnusedFor), so a page at
// rest holds none.
//
// Safe on any thread: blocks are taken on the reader thread and mostly given back on the GUI
// thread, with the frame that held them.

#include <cstddef>
#include <cstdint>

namespace rt::frame_pool {

// Blocks below this size come from the C heap and go straight back to it; larger ones have pages
// of their own, so that giving one back returns its memory to the system.
constexpr size_t kSmallestPooled = 64 * 1024;

void* Allocate(size_t size);
void* Reallocate(void* block, size_t size); // as realloc
void Release(void* block);                  // null is ignored

// Frees the pooled blocks that waited at least this long for reuse; returns the bytes still
// pooled afterwards.
size_t TrimUnusedFor(uint32_t milliseconds);

size_t PooledBytes();

} // namespace rt::frame_pool
