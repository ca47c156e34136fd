/*
 * Splits a byte stream into JSON objects by tracking brace depth and string and escape state
 * across calls, so each appendAndHandle scans only the new piece. When a piece ends with an object
 * still open, its bytes from the opening brace are kept in parts_ through keep. finishObject joins
 * them with the closing piece only once the object completes, parses the result and hands the tree
 * to the handler. Once the kept and pending bytes pass maxObjectBytes_, the kept text is freed and
 * skipping_ only counts bytes until the closing brace, so held memory stays under the limit. clear
 * resets all of this state.
 */
#include "jsonstream/tJsonStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kt/log.h"

namespace {
// Small pieces are gathered into parts of about this size.
constexpr size_t kPartBytes = 64u << 10;
} // namespace

tJsonStream::tJsonStream(LogHook log, size_t maxObjectBytes) : log_(log), maxObjectBytes_(maxObjectBytes) {}

void tJsonStream::log(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    kt::vlogTo(log_, format, args);
    va_end(args);
}

// A piece is appended to the last part while that part is under kPartBytes; otherwise it starts a
// new part. Many tiny pieces therefore share a few parts instead of one string each. The size
// check comes before the append, so one part can grow past kPartBytes by up to one piece.
void tJsonStream::keep(const char* data, size_t length) {
    if (!parts_.empty() && parts_.back().size() < kPartBytes)
        parts_.back().append(data, length);
    else
        parts_.emplace_back(data, length);
    kept_ += length;
}

void tJsonStream::forgetKept() {
    // Swapping with an empty vector frees the capacity as well, which clear() on the vector would
    // keep.
    std::vector<tString>().swap(parts_);
    kept_ = 0;
}

void tJsonStream::clear() {
    forgetKept();
    depth_ = 0;
    inString_ = false;
    escaped_ = false;
    skipping_ = false;
    skipped_ = 0;
}

int tJsonStream::appendAndHandle(const char* data, size_t length, const Handler& handler) {
    // A null or empty piece, or a missing handler, returns before any state changes, so nothing is
    // scanned or kept.
    if (!data || length == 0 || !handler) return -1;
    int result = 0;
    const char* const end = data + length;
    const char* p = data;
    // For an object begun in an earlier piece, begin stays at the start of this piece, and the
    // earlier bytes are in parts_.
    const char* begin = data;  // the current object's first byte in this piece
    const char* quote = nullptr;  // the next '"' at or after p inside a string (end: none)
    while (p < end) {
        if (depth_ == 0) {
            // Between objects only an opening brace matters, so stray closing braces, arrays and
            // other text before it are skipped and never stored.
            const char* open = static_cast<const char*>(std::memchr(p, '{', static_cast<size_t>(end - p)));
            if (!open) break;  // text between objects
            begin = open;
            // String and escape state is reset at every new object, so an earlier object cannot
            // leave it set.
            depth_ = 1;
            inString_ = false;
            escaped_ = false;
            p = open + 1;
            continue;
        }
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
                ++p;
                continue;
            }
            // Strings carry the bulk (Base64 framebuffers): jump to the next
            // quote or backslash instead of stepping through every byte.
            if (!quote || quote < p) {
                quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
                if (!quote) quote = end;
            }
            // Backslashes are searched for only before the quote, since a backslash after it lies
            // outside this string.
            const char* backslash = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(quote - p)));
            if (backslash) {
                // The escaped character is stepped over on the next iteration, so an escaped quote
                // never ends the string; a backslash ending the piece carries escaped_ into the
                // next piece.
                escaped_ = true;
                p = backslash + 1;
                continue;
            }
            // With no quote left in the piece, the piece ends inside the string and inString_
            // stays set for the next piece.
            if (quote == end) break;
            inString_ = false;
            p = quote + 1;
            continue;
        }
        const char c = *p;
        if (c == '"') {
            inString_ = true;
        } else if (c == '{') {
            ++depth_;
        } else if (c == '}' && --depth_ == 0) {
            finishObject(begin, static_cast<size_t>(p + 1 - begin), handler, result);
        }
        ++p;
    }
    // Ending between objects keeps nothing, so trailing text after the last object is never
    // stored.
    if (depth_ == 0) return result;
    // The piece ends inside an object: keep it for the next piece, or skip
    // it once it is over the limit.
    const size_t tail = static_cast<size_t>(end - begin);
    if (skipping_) {
        skipped_ += tail;
    } else if (kept_ + tail > maxObjectBytes_) {
        log("tJsonStream: object over %zu bytes, skipped to its end", maxObjectBytes_);
        skipping_ = true;
        // The count starts with every byte of the object seen so far, so the log line at its end
        // can give its whole length.
        skipped_ = kept_ + tail;
        forgetKept();
        result = -2;
    } else {
        keep(begin, tail);
    }
    return result;
}

void tJsonStream::finishObject(const char* piece, size_t length, const Handler& handler, int& result) {
    // An object skipped across pieces ends here: it is logged with its full length and nothing is
    // handed out.
    if (skipping_) {
        log("tJsonStream: skipped an object of %zu bytes", skipped_ + length);
        skipping_ = false;
        skipped_ = 0;
        return;
    }
    // This also catches an object that starts and ends inside one piece, or one whose closing
    // piece takes it over the limit.
    if (kept_ + length > maxObjectBytes_) {
        log("tJsonStream: object of %zu bytes over %zu bytes, skipped", kept_ + length, maxObjectBytes_);
        forgetKept();
        result = -2;
        return;
    }
    tJson object;
    objectBytes_ = kept_ + length;
    // An object held entirely in this piece is parsed straight from the piece, without a copy.
    if (parts_.empty()) {
        if (parse(piece, length, object)) handler(std::move(object));
        return;
    }
    bool parsed = false;
    {
        tString whole;
        whole.reserve(kept_ + length);
        for (tString& part : parts_) {
            whole += part;
            // Each part is freed as soon as it is copied, so peak memory is roughly the joined
            // text plus one part.
            tString().swap(part);
        }
        forgetKept();
        whole.append(piece, length);
        parsed = parse(whole.data(), whole.size(), object);
    }
    // The text is gone before the handler runs with the tree.
    if (parsed) handler(std::move(object));
}

bool tJsonStream::parse(const char* text, size_t length, tJson& out) const {
    if (out.parse(text, length)) return true;
    log("tJsonStream: did not find a valid json object (%zu bytes dropped)", length);
    return false;
}
