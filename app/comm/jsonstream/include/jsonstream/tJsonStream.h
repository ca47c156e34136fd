#pragma once
// Cuts a TCP byte stream of bare JSON objects, one after the other without
// length or separator, into parsed objects.  Each connection's owner keeps
// one and feeds it every piece it reads, on the one thread that reads.
//
// The cut follows braces outside strings (escapes respected), so a brace
// inside a string never ends or starts an object, and each byte is looked
// at once however the stream is cut into pieces.  Text between objects is
// skipped.  An object that does not parse is dropped with a log line; one
// longer than the size limit is never stored whole: it is skipped to its
// end, so the memory held stays below the limit.
#include <cstddef>
#include <functional>
#include <vector>

#include "json/tJson.h"
#include "kt/tString.h"

class tJsonStream {
public:
    // Above four Base64 framebuffers of the largest panel and the largest
    // customer-system file.
    static constexpr size_t kDefaultMaxObjectBytes = 16u << 20;

    using LogHook = void (*)(const char* line);
    // Called once per complete object, in stream order, on the feeding
    // thread; the object is the handler's.  It must not feed or clear the
    // stream that calls it.
    using Handler = std::function<void(tJson object)>;

    // log may be null (no log lines).
    explicit tJsonStream(LogHook log = nullptr, size_t maxObjectBytes = kDefaultMaxObjectBytes);

    // Feeds the next piece and hands out every object it completes.
    // -1: empty piece or no handler (nothing taken); -2: an object went
    // beyond the limit and is skipped (with a log line; the objects before
    // it were handed out); 0 otherwise.
    int appendAndHandle(const char* data, size_t length, const Handler& handler);
    int appendAndHandle(const tString& text, const Handler& handler) {
        return appendAndHandle(text.data(), text.size(), handler);
    }

    // Bytes of the unfinished object kept for the next piece.
    size_t streamSize() const { return kept_; }
    // Inside the handler: the length of the object's text as it came.
    size_t objectBytes() const { return objectBytes_; }
    // Whether a piece ended inside an object (kept or being skipped).
    bool insideObject() const { return depth_ > 0; }
    // Forgets the unfinished object, e.g. when the owner knows its message ended.
    void clear();

private:
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // An object ends with the length bytes at piece; its bytes of earlier
    // pieces are in parts_.
    void finishObject(const char* piece, size_t length, const Handler& handler, int& result);
    // False (and a log line) for text that is no JSON.
    bool parse(const char* text, size_t length, tJson& out) const;
    void keep(const char* data, size_t length);
    void forgetKept();

    LogHook log_;
    size_t maxObjectBytes_;
    // The unfinished object, from its opening brace, as it came: joined
    // only once it is complete, so a large message is never copied into
    // an ever larger buffer.
    std::vector<tString> parts_;
    size_t kept_ = 0;        // bytes in parts_
    size_t depth_ = 0;       // open braces of the current object (0: between objects)
    bool inString_ = false;
    bool escaped_ = false;   // the previous character inside a string was a backslash
    bool skipping_ = false;  // the current object is over the limit and not kept
    size_t skipped_ = 0;     // its length so far
    size_t objectBytes_ = 0; // of the object being handed out
};
