/*
 * Routes the library's allocations through malloc, a per-thread fault injector and per-thread
 * caches. allocate_object rounds a size up to a 16-byte class and keeps released blocks on that
 * class's free list, up to kMaxCached per class. allocate_buffer and deallocate_buffer keep one
 * spare buffer per thread, and thread_receive_buffer keeps one buffer that only grows. All caches
 * are thread_local and are emptied by a thread_local owner at thread end, which also sets
 * lists.closed so later calls bypass them. Each allocating function first asks
 * allocation_should_fail, whose countdown belongs to the calling thread; the receive buffer asks
 * only when it grows.
 */
#include "common/allocation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace tolv {
namespace object_pool {
thread_local FreeLists lists{};
std::atomic<bool> injector_armed{false};  // on any thread: only then is the countdown read
}  // namespace object_pool

namespace {
using namespace object_pool;
// Negative means off; a value n lets n more allocations succeed on this thread before one fails.
thread_local long countdown = -1;

// Trivially destructible for the same reason as the free lists.
struct SpareBuffer {
    void* block;
    std::size_t size;
};
thread_local SpareBuffer spare{};
thread_local void* receive_buffer = nullptr;
thread_local std::size_t receive_buffer_size = 0;

// Gives the cached blocks back when the thread ends.
struct FreeListsOwner {
    // Runs at thread exit on each thread that touched owner; closed is set last, so calls made
    // later in that thread's teardown go straight to malloc and free instead of refilling the
    // caches.
    ~FreeListsOwner() {
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* block = lists.heads[c]) {
                lists.heads[c] = block->next;
                std::free(block);
            }
            lists.counts[c] = 0;
        }
        std::free(spare.block);
        spare.block = nullptr;
        std::free(receive_buffer);
        receive_buffer = nullptr;
        receive_buffer_size = 0;
        lists.closed = true;
    }
};
thread_local FreeListsOwner owner;

// Class c holds sizes c*16+1 to (c+1)*16: 40 bytes gives 39/16 = 2, a 48-byte block. Zero maps to
// kClasses, outside every list, so it is served by malloc.
std::size_t class_of(std::size_t bytes) { return bytes == 0 ? kClasses : (bytes - 1) / kGrain; }
}  // namespace

bool allocation_should_fail() {
    if (!injector_armed.load(std::memory_order_relaxed) || countdown < 0) return false;
    // Example: after fail_allocation_after(2) the calls answer false (2 to 1), false (1 to 0),
    // then true once, and the countdown is back at -1.
    if (countdown == 0) {
        countdown = -1;
        return true;
    }
    --countdown;
    return false;
}

void* allocate(std::size_t bytes) {
    if (allocation_should_fail()) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* reallocate(void* block, std::size_t bytes) {
    if (allocation_should_fail()) return nullptr;
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void deallocate(void* block) { std::free(block); }

void* allocate_buffer(std::size_t bytes) {
    if (allocation_should_fail()) return nullptr;
    // The spare may be larger than asked for; it is handed out whole and the slot emptied.
    if (TOLV_OBJECT_POOL && spare.block != nullptr && spare.size >= bytes && !lists.closed) {
        void* block = spare.block;
        spare.block = nullptr;
        return block;
    }
    (void)&owner;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void deallocate_buffer(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    // Keeps whichever buffer is larger: with a 512-byte spare, a returned 256-byte buffer is
    // freed, while a returned 1024-byte one replaces the spare.
    if (!TOLV_OBJECT_POOL || lists.closed || (spare.block != nullptr && spare.size >= bytes)) {
        std::free(block);
        return;
    }
    std::free(spare.block);
    spare.block = block;
    spare.size = bytes;
}

void* thread_receive_buffer(std::size_t bytes) {
    if (lists.closed) return nullptr;
    if (receive_buffer == nullptr || receive_buffer_size < bytes) {
        // Grown to the largest size asked for: a caller never gets less.
        if (allocation_should_fail()) return nullptr;
        (void)&owner;
        // realloc keeps the old contents and leaves the old buffer in place when it fails.
        void* grown = std::realloc(receive_buffer, bytes == 0 ? 1 : bytes);
        if (grown == nullptr) return nullptr;
        receive_buffer = grown;
        receive_buffer_size = bytes;
    }
    return receive_buffer;
}

void* allocate_object(std::size_t bytes) {
    if (allocation_should_fail()) return nullptr;
    const std::size_t c = class_of(bytes);
    if (!TOLV_OBJECT_POOL || c >= kClasses || lists.closed) return std::malloc(bytes == 0 ? 1 : bytes);
    if (FreeBlock* block = lists.heads[c]; block != nullptr) {
        lists.heads[c] = block->next;
        --lists.counts[c];
        return block;
    }
    (void)&owner;  // makes sure this thread's cache is handed back at its end
    return std::malloc((c + 1) * kGrain);  // the whole class, so any object of it fits later
}

void deallocate_object(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    const std::size_t c = class_of(bytes);
    // A cached block is reused for any size of its class, so it must have come from
    // allocate_object with a size of that class.
    if (!TOLV_OBJECT_POOL || c >= kClasses || lists.closed || lists.counts[c] >= kMaxCached) {
        std::free(block);
        return;
    }
    auto* free_block = static_cast<FreeBlock*>(block);
    // The link lives in the block's own first bytes; the smallest class, 16 bytes, has room for
    // it.
    free_block->next = lists.heads[c];
    lists.heads[c] = free_block;
    ++lists.counts[c];
}

namespace fault_injection {
void fail_allocation_after(long successes) {
    countdown = successes;
    if (successes >= 0) injector_armed.store(true, std::memory_order_relaxed);
}

long successes_left() { return countdown; }
}  // namespace fault_injection

}  // namespace tolv
