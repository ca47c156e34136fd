#include "kt/tMsgQueue.h"

#include "kt/log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mqueue.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr long kMaxMessages = 10;     // the default limit for an unprivileged queue
constexpr long kMessageSize = 1024;
// Larger messages than this from a queue made by someone else are refused
// rather than allocated for.
constexpr long kLargestAccepted = 65536;

bool validName(const std::string& name) {
    return name.size() > 1 && name.size() < 255 && name[0] == '/' && name.find('/', 1) == std::string::npos;
}
} // namespace

tMsgQueue::tMsgQueue(std::string name) : name_(std::move(name)) {}

tMsgQueue::~tMsgQueue() { close(); }

bool tMsgQueue::open() {
    close();
    if (!validName(name_)) {
        kt::logf("message queue '%s': invalid name", name_.c_str());
        return false;
    }
    mq_attr attr{};
    attr.mq_maxmsg = kMaxMessages;
    attr.mq_msgsize = kMessageSize;
    mqd_t q = ::mq_open(name_.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600, &attr);
    if (q == static_cast<mqd_t>(-1)) {
        kt::logf("message queue %s: cannot open (%s)", name_.c_str(), std::strerror(errno));
        return false;
    }
    // The mode given above only applies when the queue is created; a queue
    // that already existed keeps its own owner and mode.  Read with statx():
    // mq_open() and mq_close() are invisible to the tools that follow
    // descriptors between threads, and an fstat() on the queue would be
    // taken for a race with whatever used the same number before.
    struct statx stx {};
    if (::statx(q, "", AT_EMPTY_PATH, STATX_UID | STATX_MODE, &stx) != 0) {
        kt::logf("message queue %s: cannot check its owner (%s)", name_.c_str(), std::strerror(errno));
        ::mq_close(q);
        return false;
    }
    if (stx.stx_uid != ::geteuid()) {
        kt::logf("message queue %s: belongs to user %u, not used", name_.c_str(), static_cast<unsigned>(stx.stx_uid));
        ::mq_close(q);
        return false;
    }
    if ((stx.stx_mode & 077) != 0) {
        if (::fchmod(q, 0600) != 0) {
            kt::logf("message queue %s: open to other users and cannot be narrowed (%s), not used", name_.c_str(),
                     std::strerror(errno));
            ::mq_close(q);
            return false;
        }
        kt::logf("message queue %s: was open to other users, narrowed to its owner", name_.c_str());
    }
    if (::mq_getattr(q, &attr) != 0 || attr.mq_msgsize <= 0 || attr.mq_msgsize > kLargestAccepted) {
        kt::logf("message queue %s: unusable message size", name_.c_str());
        ::mq_close(q);
        return false;
    }
    messageSize_ = attr.mq_msgsize;
    q_ = q;
    return true;
}

void tMsgQueue::close() {
    if (q_ >= 0) ::mq_close(q_);
    q_ = -1;
}

int tMsgQueue::readAll(std::vector<tString>& out, int maxCount) {
    std::vector<std::string> whole;
    const int taken = readAllBytes(whole, maxCount);
    for (const std::string& bytes : whole) out.emplace_back(bytes.substr(0, bytes.find('\0')));
    return taken;
}

int tMsgQueue::readAllBytes(std::vector<std::string>& out, int maxCount) {
    if (q_ < 0) return 0;
    std::vector<char> buf(static_cast<size_t>(messageSize_));
    int taken = 0;
    while (taken < maxCount) {
        ssize_t n = ::mq_receive(q_, buf.data(), buf.size(), nullptr);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) kt::logf("message queue %s: read failed (%s)", name_.c_str(), std::strerror(errno));
            break;
        }
        out.emplace_back(buf.data(), static_cast<size_t>(n));
        ++taken;
    }
    return taken;
}

bool tMsgQueue::send(const std::string& name, const std::string& text) {
    if (!validName(name)) return false;
    mqd_t q = ::mq_open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (q == static_cast<mqd_t>(-1)) return false;
    const bool ok = ::mq_send(q, text.data(), text.size(), 0) == 0;
    ::mq_close(q);
    return ok;
}

bool tMsgQueue::remove(const std::string& name) { return validName(name) && ::mq_unlink(name.c_str()) == 0; }
