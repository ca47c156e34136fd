#pragma once
// A POSIX message queue through which other programs on the device hand the
// device program short text commands.  The reading side creates the queue
// readable and writable by its own user only; a queue left behind with a
// wider mode is narrowed, and one that belongs to another user is refused,
// since whoever can write to it can command the sign.
#include <string>
#include <vector>

#include "kt/tString.h"

class tMsgQueue {
public:
    // name: "/" followed by a name without further "/" (tests pass their own).
    explicit tMsgQueue(std::string name);
    ~tMsgQueue();
    tMsgQueue(const tMsgQueue&) = delete;
    tMsgQueue& operator=(const tMsgQueue&) = delete;

    // Opens (creating when missing) for non-blocking reading; false with a
    // log line when the queue cannot be opened or cannot be made private.
    bool open();
    void close();
    bool isOpen() const { return q_ >= 0; }
    const std::string& name() const { return name_; }

    // Takes every waiting message, at most maxCount, appending each as one
    // text (cut at its first zero byte); the number taken.
    int readAll(std::vector<tString>& out, int maxCount = 100);
    // The same with every message whole, zero bytes included, for readers
    // that judge the bytes themselves.
    int readAllBytes(std::vector<std::string>& out, int maxCount = 100);

    // Puts one text on a queue without waiting (the sending side, which
    // does not create it); false when the queue is missing or full.
    static bool send(const std::string& name, const std::string& text);
    // Removes a queue name from the system.
    static bool remove(const std::string& name);

private:
    std::string name_;
    int q_ = -1;
    long messageSize_ = 0;
};
