#pragma once
// The plain-text commands other programs on the device send through the
// message queue: what one message asks for, judged from its raw bytes.
#include <cstdint>
#include <string>

#include "kt/tString.h"

namespace ovra {

// The longest command taken, in bytes: the message size of the queue ovra
// creates.  A queue left behind by someone else may carry longer messages.
constexpr size_t kMaxQueueCommand = 1024;

struct tQueueCommand {
    enum Kind {
        TOO_LONG,      // refused: longer than kMaxQueueCommand
        NOT_TEXT,      // refused: zero or control bytes, or not UTF-8
        COLLECT_LOGS,  // "collect log files"
        EXIT_DELAYED,  // "exit application (delay:<n>)": delay_s
        EXIT,          // "exit application"
        CONSOLE,       // "console:<text>": text
        TTS,           // "tts:<text>": text
        UNKNOWN,       // only logged: text is the whole message
    };
    Kind kind = UNKNOWN;
    tString text;
    uint16_t delay_s = 0;
};

tQueueCommand parseQueueCommand(const std::string& bytes);

} // namespace ovra
