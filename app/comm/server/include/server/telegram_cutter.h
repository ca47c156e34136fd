#pragma once
// Cuts bare JSON objects out of the byte stream of the server's JSON link:
// one object after the other, no separator, found by counting braces
// outside strings.  Bytes before an object's opening brace are dropped.
// An object that grows beyond the limit is dropped whole, and the cutter
// skips the rest of it before looking for the next one, so the link goes
// on after a hostile or broken sender.
#include <cstddef>
#include <functional>
#include <string>

class tTelegramCutter {
public:
    // Above the largest image message the server sends.
    static constexpr size_t kDefaultMaxTelegram = 16u << 20;

    // telegram: called once per complete object, in stream order.
    // dropped: called with the size reached when an object was dropped.
    using tTelegramFn = std::function<void(std::string&& telegram)>;
    using tDroppedFn = std::function<void(size_t bytes)>;

    explicit tTelegramCutter(size_t maxTelegram = kDefaultMaxTelegram) : max_(maxTelegram) {}

    void feed(const char* data, size_t length, const tTelegramFn& telegram, const tDroppedFn& dropped);
    // Forgets a partial object (stale data, a new connection).
    void reset();
    // Bytes of the object begun and not yet complete.
    size_t pending() const { return current_.size(); }

private:
    size_t max_;
    std::string current_;  // the object begun, from its opening brace
    unsigned depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool skipping_ = false;  // inside an object that was dropped
};
