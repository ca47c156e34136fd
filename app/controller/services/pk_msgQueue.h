#pragma once
// The controller's side of the message queue: the texts read in one tick.
#include <string>
#include <vector>

#include "kt/tMsgQueue.h"
#include "kt/tString.h"

class pk_msgQueue {
public:
    // Opens (creating) the queue; without it readMessages finds nothing and
    // the program runs without outside commands.
    explicit pk_msgQueue(const tString& name);
    ~pk_msgQueue() = default;
    pk_msgQueue(const pk_msgQueue&) = delete;
    pk_msgQueue& operator=(const pk_msgQueue&) = delete;

    // Takes every waiting message into the list; the number held.
    int readMessages();
    // The raw bytes of message index; false past the list.
    bool getMsg(int index, std::string& bytes) const;
    int count() const { return static_cast<int>(messages_.size()); }
    void clear() { messages_.clear(); }

private:
    tMsgQueue queue_;
    std::vector<std::string> messages_;
};
