/*
 * Splits a byte stream into top-level brace-delimited objects. Depth, string and escape state
 * carry over between feed calls, so an object can span chunks. Braces inside strings do not count.
 */
#include "server/telegram_cutter.h"

void tTelegramCutter::reset() {
    current_.clear();
    depth_ = 0;
    inString_ = false;
    escaped_ = false;
    skipping_ = false;
}

void tTelegramCutter::feed(const char* data, size_t length, const tTelegramFn& telegram,
                           const tDroppedFn& dropped) {
    for (size_t i = 0; i < length; ++i) {
        const char c = data[i];
        if (depth_ == 0) {
            // Between objects only an opening brace matters.
            if (c != '{') continue;
            depth_ = 1;
            current_.assign(1, c);
            continue;
        }
        // While skipping, bytes are still scanned so the end of the oversized object is found, but
        // they are not stored.
        if (!skipping_) current_.push_back(c);
        if (inString_) {
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == '"')
                inString_ = false;
        } else if (c == '"') {
            inString_ = true;
        } else if (c == '{') {
            ++depth_;
        } else if (c == '}') {
            if (--depth_ == 0) {
                // State is reset before the callback runs, and an object that overflowed is not
                // delivered.
                const bool wasSkipping = skipping_;
                std::string whole;
                whole.swap(current_);
                reset();
                if (!wasSkipping) telegram(std::move(whole));
                continue;
            }
        }
        // Going past max_ frees the buffer and reports the size reached, once per object.
        if (!skipping_ && current_.size() > max_) {
            const size_t reached = current_.size();
            current_.clear();
            current_.shrink_to_fit();
            skipping_ = true;
            dropped(reached);
        }
    }
}
