// The commands of other programs on the device, read once a second by the
// tick from the message queue.
#include <cstdlib>

#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "msg_command.h"
#include "pk_msgQueue.h"

// When the variable is unset or empty, the name is "/pkMsgIn".
tString pk_proxy::msgQueueName() {
    const char* name = std::getenv("OVRA_MSG_QUEUE");
    return name && *name ? tString(name) : tString("/pkMsgIn");
}

void pk_proxy::checkMessages() {
    // msgQueue_.lock is held across reading, handling and clearing. addDeviceEvent takes
    // eventLock_ while it is held.
    tLockGuard guard(msgQueue_.lock, "");
    pk_msgQueue* queue = msgQueue_.get();
    if (!queue) return;
    queue->readMessages();
    std::string bytes;
    // Reads messages from index 0 upward until getMsg reports no more.
    for (int i = 0; queue->getMsg(i, bytes); ++i) {
        const ovra::tQueueCommand command = ovra::parseQueueCommand(bytes);
        switch (command.kind) {
        case ovra::tQueueCommand::TOO_LONG:
            // Refused commands are only logged; nothing is queued for them.
            dfi_ovra_log("msgQ: command refused (%u bytes, at most %u)", static_cast<unsigned>(bytes.size()),
                         static_cast<unsigned>(ovra::kMaxQueueCommand));
            break;
        case ovra::tQueueCommand::NOT_TEXT:
            dfi_ovra_log("msgQ: command refused (not text, %u bytes)", static_cast<unsigned>(bytes.size()));
            break;
        case ovra::tQueueCommand::COLLECT_LOGS:
            dfi_ovra_log("eMsg: collect log data");
            addDeviceEvent(PK_EVENT_COLLECT_LOG_FILES, tStringList());
            break;
        case ovra::tQueueCommand::EXIT_DELAYED:
            dfi_ovra_log("eMsg: exit application delayed (delay: %d)", static_cast<int>(command.delay_s));
            addDeviceEventDelayed(PK_EVENT_SOFT_EXIT, tStringList(), command.delay_s);
            break;
        case ovra::tQueueCommand::EXIT:
            dfi_ovra_log("eMsg: exit application");
            addDeviceEvent(PK_EVENT_SOFT_EXIT, tStringList());
            break;
        case ovra::tQueueCommand::CONSOLE:
            addDeviceEvent(PK_EVENT_CONSOLE_MESSAGE, tStringList{command.text});
            break;
        case ovra::tQueueCommand::TTS: {
            // Each TTS command takes the next counter value, giving ids such as "ext_direct_0" and
            // then "ext_direct_1". The same id goes to the text update and to the speak event.
            const tString id = "ext_direct_" + tString::fromUInt(ttsMessageId_++);
            dfi_ovra_log("eMsg: play tts string");
            tts_updateTtsTextForImage(id, command.text, true, true);
            addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{command.text, id});
            break;
        }
        case ovra::tQueueCommand::UNKNOWN:
            dfi_ovra_log("eMsg: '%s'", command.text.c_str());
            break;
        }
    }
    // The queue is cleared only after every message is handled, so each message is handled once.
    queue->clear();
}
