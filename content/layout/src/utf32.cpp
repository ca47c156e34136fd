// UTF-8 text to code points, without any normalisation.
#include <memory>
#include <type_traits>

#include <utf8proc.h>

#include "CLayoutText.h"

static_assert(std::is_same<int, utf8proc_int32_t>::value, "code points are stored as int");

// Returns a new[] array of code points ending in 0, which the caller frees with delete[]. count
// receives the number of code points, and it is 0 on empty input.
int* getTextUtf32(const tString& text, int* count) {
    if (count) *count = 0;
    if (text.empty()) return nullptr;
    // Decoding never yields more code points than there are bytes, so the byte count bounds the
    // buffer. The extra slot holds the terminating 0.
    const utf8proc_ssize_t capacity = utf8proc_ssize_t(text.size());
    std::unique_ptr<int[]> codes(new int[size_t(capacity) + 1]);
    const utf8proc_ssize_t n =
        utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()), 0, codes.get(),
                           capacity, UTF8PROC_NULLTERM);
    // A negative result is a utf8proc error, for example on invalid UTF-8. The unique_ptr frees
    // the buffer and nullptr is returned.
    if (n < 0 || n > capacity) return nullptr;
    codes[size_t(n)] = 0;
    if (count) *count = int(n);
    return codes.release();
}
