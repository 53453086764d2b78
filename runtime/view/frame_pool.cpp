#include "view/frame_pool.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace rt::frame_pool {
namespace {

// Each block starts with its size; the header keeps the malloc alignment the decoder's
// vector code expects.
struct alignas(16) Header {
    size_t size;
};

// More than a few frames' worth is never needed: views of many sizes at once would be odd.
constexpr size_t kMostPooled = 32 * 1024 * 1024;

struct Waiting {
    Header* block;
    uint32_t since; // GetTickCount when it came back
};

struct Pool {
    std::mutex lock;
    std::vector<Waiting> blocks; // the most recently released last
    size_t bytes = 0;
};

// Never destroyed: frames may be released while the process exits.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

Header* HeaderOf(void* block) {
    return static_cast<Header*>(block) - 1;
}

// Large blocks take their pages straight from the system rather than from the C heap, so that
// giving one back returns its memory: the heap keeps what it once grew to, and blocks waiting
// in the pool side by side with the heap's own would leave it larger than it needs to be.
Header* MapBlock(size_t size) {
    if (size > SIZE_MAX - sizeof(Header))
        return nullptr;
    return static_cast<Header*>(
        VirtualAlloc(nullptr, sizeof(Header) + size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void UnmapBlock(Header* header) {
    VirtualFree(header, 0, MEM_RELEASE);
}

} // namespace

void* Allocate(size_t size) {
    if (size >= kSmallestPooled) {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        for (auto at = pool.blocks.rbegin(); at != pool.blocks.rend(); ++at) {
            if (at->block->size == size) {
                Header* header = at->block;
                pool.bytes -= size;
                pool.blocks.erase(std::next(at).base());
                return header + 1;
            }
        }
    }
    Header* header = size >= kSmallestPooled
                         ? MapBlock(size)
                         : static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!header)
        return nullptr;
    header->size = size;
    return header + 1;
}

void* Reallocate(void* block, size_t size) {
    if (!block)
        return Allocate(size);
    void* moved = Allocate(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(size, HeaderOf(block)->size));
    Release(block);
    return moved;
}

void Release(void* block) {
    if (!block)
        return;
    Header* header = HeaderOf(block);
    if (header->size >= kSmallestPooled) {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (pool.bytes + header->size <= kMostPooled) {
            pool.blocks.push_back({header, GetTickCount()});
            pool.bytes += header->size;
            return;
        }
        UnmapBlock(header);
        return;
    }
    std::free(header);
}

size_t TrimUnusedFor(uint32_t milliseconds) {
    Pool& pool = ThePool();
    std::vector<Header*> unused;
    size_t left = 0;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        const uint32_t now = GetTickCount();
        std::vector<Waiting> kept;
        for (const Waiting& waiting : pool.blocks) {
            if (now - waiting.since < milliseconds) { // unsigned: copes with the tick wrapping
                kept.push_back(waiting);
            } else {
                unused.push_back(waiting.block);
                pool.bytes -= waiting.block->size;
            }
        }
        pool.blocks.swap(kept);
        left = pool.bytes;
    }
    for (Header* header : unused)
        UnmapBlock(header); // outside the lock: unmapping megabytes takes a while
    return left;
}

size_t PooledBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.bytes;
}

} // namespace rt::frame_pool
