#include "msg_command.h"

namespace ovra {
namespace {

constexpr const char* kDelayedExit = "exit application (delay:";

// Printable UTF-8 (tabs allowed): a command is one line of text, and what
// it carries ends up in the log, on the display or in the speech engine.
bool isText(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
            ++i;
            continue;
        }
        size_t follow = 0;
        unsigned code = 0;
        if ((c & 0xe0) == 0xc0) {
            follow = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            follow = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            follow = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + follow >= bytes.size()) return false;
        for (size_t k = 1; k <= follow; ++k) {
            const unsigned char f = static_cast<unsigned char>(bytes[i + k]);
            if ((f & 0xc0) != 0x80) return false;
            code = (code << 6) | (f & 0x3f);
        }
        static const unsigned kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[follow] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        if (code >= 0x80 && code < 0xa0) return false;  // C1 controls
        i += follow + 1;
    }
    return true;
}

// The delay text up to the next ")": a whole decimal number of seconds,
// 0 otherwise; kept within what the event queue can delay.
uint16_t delayOf(const tString& rest) {
    const size_t close = rest.find(')');
    const int64_t n = tString(rest.substr(0, close)).toInt64Def(0);
    if (n <= 0) return 0;
    return n > 0xffff ? 0xffff : static_cast<uint16_t>(n);
}

} // namespace

tQueueCommand parseQueueCommand(const std::string& bytes) {
    tQueueCommand command;
    if (bytes.size() > kMaxQueueCommand) {
        command.kind = tQueueCommand::TOO_LONG;
        return command;
    }
    if (!isText(bytes)) {
        command.kind = tQueueCommand::NOT_TEXT;
        return command;
    }
    const tString text(bytes);
    if (text == "collect log files") {
        command.kind = tQueueCommand::COLLECT_LOGS;
    } else if (text.startsWith(kDelayedExit)) {
        command.kind = tQueueCommand::EXIT_DELAYED;
        command.delay_s = delayOf(text.substr(std::char_traits<char>::length(kDelayedExit)));
    } else if (text == "exit application") {
        command.kind = tQueueCommand::EXIT;
    } else if (text.startsWith("console:")) {
        command.kind = tQueueCommand::CONSOLE;
        command.text = text.substr(8);
    } else if (text.startsWith("tts:")) {
        command.kind = tQueueCommand::TTS;
        command.text = text.substr(4);
    } else {
        command.text = text;
    }
    return command;
}

} // namespace ovra
