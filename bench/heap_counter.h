#pragma once
// Heap accounting for a benchmark program: every malloc-family call of the
// process is counted (new included, and the C allocations of the codecs),
// so heapPeak - heapLive at a start point is the most held at once since.
// Include it in exactly one file of a program.  Sanitizer builds bring
// their own allocator and count nothing (kHeapCounted false).
#include <malloc.h>

#include <atomic>
#include <cstddef>

#if !defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<long long> heapLive{0};
std::atomic<long long> heapPeak{0};
void heapNote(long long delta) {
    const long long now = heapLive.fetch_add(delta) + delta;
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}
} // namespace
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    if (p) heapNote((long long)malloc_usable_size(p));
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    if (p) heapNote((long long)malloc_usable_size(p));
    return p;
}
void* realloc(void* old, size_t n) {
    const long long before = old ? (long long)malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, n);
    if (p) heapNote((long long)malloc_usable_size(p) - before);
    else if (n == 0 && old) heapNote(-before);
    return p;
}
void free(void* p) {
    if (p) heapNote(-(long long)malloc_usable_size(p));
    __libc_free(p);
}
}
constexpr bool kHeapCounted = true;
#else
namespace {
std::atomic<long long> heapLive{0};
std::atomic<long long> heapPeak{0};
} // namespace
constexpr bool kHeapCounted = false;
#endif
