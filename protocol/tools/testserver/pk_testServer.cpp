#include "pk_testServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "json/tJson.h"
#include "pk_messageEnvelope.h"

namespace {
constexpr size_t kMaxJsonBuffer = size_t(16) << 20;

int listenOn(const char* bindAddress, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, bindAddress, &a.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool timedOut = false;
    tBlob reply;
};

void onResponse(uint32_t, tBlob* reply, void*, bool timedOut, void* context) {
    auto* holder = static_cast<std::shared_ptr<Waiter>*>(context);
    std::shared_ptr<Waiter> w = *holder;
    delete holder;
    std::lock_guard<std::mutex> g(w->m);
    w->timedOut = timedOut;
    if (reply) w->reply = *reply;
    w->done = true;
    w->cv.notify_all();
}
} // namespace

pk_testServer::pk_testServer() = default;

pk_testServer::~pk_testServer() { stop(); }

bool pk_testServer::start(uint16_t port, const char* bindAddress) {
    if (running_) return false;
    // With port 0, try ports the system hands out until port + 100 is free too.
    for (int attempt = 0; attempt < 50; ++attempt) {
        listen1_ = listenOn(bindAddress, port);
        if (listen1_ < 0) return false;
        uint16_t p = boundPort(listen1_);
        if (p <= 65435) listen2_ = listenOn(bindAddress, static_cast<uint16_t>(p + 100));
        if (listen2_ >= 0) {
            port_ = p;
            break;
        }
        ::close(listen1_);
        listen1_ = -1;
        if (port != 0) return false;
    }
    if (listen2_ < 0) return false;
    protocol_ = std::make_unique<pk_protocol>(pk_protocol::kAddressServer, &pk_testServer::onDeviceRequest, this,
                                              32, &pk_testServer::onLateReply, this, nullptr);
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void pk_testServer::stop() {
    if (!running_) return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopping_ = true;
    }
    thread_.join();
    running_ = false;
    protocol_.reset();
    closeClient(client1_);
    closeClient(client2_);
    ::close(listen1_);
    ::close(listen2_);
    listen1_ = listen2_ = -1;
}

void pk_testServer::closeClient(int& fd) {
    std::lock_guard<std::mutex> g(mutex_);
    if (fd >= 0) ::close(fd);
    fd = -1;
    changed_.notify_all();
}

void pk_testServer::acceptOn(int listenFd, int& clientFd, const char* what) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    closeClient(clientFd);
    {
        std::lock_guard<std::mutex> g(mutex_);
        clientFd = fd;
        changed_.notify_all();
    }
    record(what == std::string("link 1") ? 1 : 2, "connect", 0, nullptr, what);
}

void pk_testServer::dropLinks() {
    std::unique_lock<std::mutex> g(mutex_);
    dropRequested_ = true;
    changed_.wait_for(g, std::chrono::seconds(5), [this] { return !dropRequested_; });
}

void pk_testServer::run() {
    for (;;) {
        bool drop;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (stopping_) return;
            drop = dropRequested_;
        }
        if (drop) {
            if (client1_ >= 0) record(1, "disconnect", 0, nullptr, "dropped by the server");
            if (client2_ >= 0) record(2, "disconnect", 0, nullptr, "dropped by the server");
            closeClient(client1_);
            closeClient(client2_);
            std::lock_guard<std::mutex> g(mutex_);
            dropRequested_ = false;
            changed_.notify_all();
        }
        pollfd fds[4] = {{listen1_, POLLIN, 0}, {listen2_, POLLIN, 0}, {client1_, POLLIN, 0}, {client2_, POLLIN, 0}};
        ::poll(fds, 4, 5);
        if (fds[0].revents & POLLIN) acceptOn(listen1_, client1_, "link 1");
        if (fds[1].revents & POLLIN) acceptOn(listen2_, client2_, "link 2");
        protocol_->poll(this, nullptr, &pk_testServer::sendLink1, &pk_testServer::receiveLink1);
        readJsonLink();
    }
}

int pk_testServer::sendLink1(void* server, void*, const uint8_t* data, int length, int* error) {
    auto* self = static_cast<pk_testServer*>(server);
    if (self->client1_ < 0) return 0;
    ssize_t n = ::send(self->client1_, data, static_cast<size_t>(length), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
        *error = errno;
        return 0;
    }
    return static_cast<int>(n);
}

int pk_testServer::receiveLink1(void* server, void*, uint8_t* buffer, int maxLength, int* error) {
    auto* self = static_cast<pk_testServer*>(server);
    if (self->client1_ < 0) return 0;
    ssize_t n = ::recv(self->client1_, buffer, static_cast<size_t>(maxLength), MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        *error = n == 0 ? 0 : errno;
        self->closeClient(self->client1_);
        self->record(1, "disconnect", 0, nullptr, "link 1");
    }
    return 0;
}

void pk_testServer::readJsonLink() {
    if (client2_ < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(client2_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            std::lock_guard<std::mutex> g(mutex_);
            if (jsonIn_.size() + size_t(n) > kMaxJsonBuffer) jsonIn_.clear();
            jsonIn_.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            closeClient(client2_);
            record(2, "disconnect", 0, nullptr, "link 2");
            return;
        }
        break;
    }
    // Cut whole objects out: brace depth outside strings, escapes honoured.
    std::vector<std::string> objects;
    std::string out;
    {
        std::lock_guard<std::mutex> g(mutex_);
        size_t start = std::string::npos, consumed = 0;
        int depth = 0;
        bool inString = false, escaped = false;
        for (size_t i = 0; i < jsonIn_.size(); ++i) {
            char c = jsonIn_[i];
            if (inString) {
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"') inString = false;
                continue;
            }
            if (depth == 0 && c != '{') {
                consumed = i + 1;  // bytes between objects
                continue;
            }
            if (c == '"') inString = true;
            else if (c == '{' && depth++ == 0) start = i;
            else if (c == '}' && --depth == 0) {
                objects.push_back(jsonIn_.substr(start, i - start + 1));
                consumed = i + 1;
            }
        }
        jsonIn_.erase(0, consumed);
        out.swap(jsonOut_);
    }
    for (const std::string& o : objects) record(2, "in", 0, nullptr, o);
    if (!objects.empty()) {
        std::lock_guard<std::mutex> g(mutex_);
        jsonAnswers_.insert(jsonAnswers_.end(), objects.begin(), objects.end());
        changed_.notify_all();
    }
    size_t sent = 0;
    while (sent < out.size()) {
        ssize_t n = ::send(client2_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

bool pk_testServer::waitForDevice(int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return client1_ >= 0; });
}

bool pk_testServer::waitForJsonLink(int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return client2_ >= 0; });
}

bool pk_testServer::request(pk_message& message, uint32_t destination, int timeout_s, tBlob& reply) {
    if (!running_) return false;
    pk_serializer bytes;
    if (!message.serializeMsg(&bytes)) return false;
    record(1, "out", destination, &bytes, "");
    auto waiter = std::make_shared<Waiter>();
    auto* holder = new std::shared_ptr<Waiter>(waiter);
    if (!protocol_->enqueue_TS(bytes, destination, &onResponse, timeout_s, holder)) {
        delete holder;
        return false;
    }
    std::unique_lock<std::mutex> g(waiter->m);
    // The transport answers within timeout_s; the margin only guards a stuck link.
    if (!waiter->cv.wait_for(g, std::chrono::seconds(timeout_s + 10), [&] { return waiter->done; })) return false;
    if (waiter->timedOut) {
        record(1, "timeout", destination, nullptr, "");
        return false;
    }
    reply = waiter->reply;
    record(1, "in", destination, &reply, "");
    return true;
}

bool pk_testServer::sendJson(const std::string& telegram, std::string& answer, int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    if (client2_ < 0) return false;
    jsonAnswers_.clear();
    jsonOut_ += telegram;
    g.unlock();
    record(2, "out", 0, nullptr, telegram);
    g.lock();
    if (!changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return !jsonAnswers_.empty(); }))
        return false;
    answer = jsonAnswers_.front();
    jsonAnswers_.erase(jsonAnswers_.begin());
    return true;
}

void pk_testServer::setAnswer(std::unique_ptr<pk_message> answer) {
    std::lock_guard<std::mutex> g(mutex_);
    answer_ = std::move(answer);
}

std::vector<std::string> pk_testServer::records() const {
    std::lock_guard<std::mutex> g(mutex_);
    return records_;
}

void pk_testServer::setRecordSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> g(mutex_);
    sink_ = std::move(sink);
}

void pk_testServer::record(int link, const char* direction, uint32_t address, const tBlob* message,
                           const std::string& text) {
    tJson line;
    line.set("link", link);
    line.set("dir", direction);
    if (address) line.set("address", tString::sprintfmt("%08X", address));
    if (message) {
        std::unique_ptr<pk_message> m(pk_message::getMessage(message));
        if (m) line.set("message", pk_messageToEnvelope(*m));
        else line.set("undecodable", static_cast<int64_t>(message->size()));
    }
    if (!text.empty()) {
        tJson parsed;
        if (link == 2 && (direction == std::string("in") || direction == std::string("out")) && parsed.parse(text))
            line.set("json", parsed);
        else line.set("text", text);
    }
    std::string s = line.getJson(false);
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> g(mutex_);
        records_.push_back(s);
        sink = sink_;
    }
    if (sink) sink(s);
}

void pk_testServer::onDeviceRequest(uint32_t source, tBlob* message, void* context) {
    auto* self = static_cast<pk_testServer*>(context);
    self->record(1, "in", source, message, "");
    message->clear();
    std::lock_guard<std::mutex> g(self->mutex_);
    if (!self->answer_) return;
    pk_serializer reply;
    if (self->answer_->serializeMsg(&reply)) message->setBlob(reply.getBuf(), reply.size());
}

void pk_testServer::onLateReply(uint32_t source, tBlob* reply, void* context) {
    static_cast<pk_testServer*>(context)->record(1, "late", source, reply, "");
}
