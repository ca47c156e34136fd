/*
 * Runs the HTTP service on civetweb and routes each request to the registered ajax, action and
 * page objects or to the pre and post hooks. A plain server listens on the asked port. A TLS
 * server listens on a loopback relay port behind a tTlsFront and, if asked, on a second civetweb
 * context that only redirects HTTP to HTTPS. Every request passes through onRequest, which runs
 * dispatch on its own thread; dispatch checks the relay peer and the ready flag before the path
 * lookup. The static helpers find the server again through the connection's context.
 */
#include "web/tWebServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include <thread>

#include "kt/log.h"
#include "web/answer_headers.h"
#include "web/tTlsFront.h"
#include "web/web_names.h"

namespace {

// Missing headers read as the empty string, so callers compare without null checks.
const char* header(const mg_connection* conn, const char* name) {
    const char* v = mg_get_header(conn, name);
    return v ? v : "";
}

// The host[:port] part of an absolute URL ("https://host:443/x" -> "host:443").
tString authorityOf(const tString& url) {
    const size_t scheme = url.find("://");
    if (scheme == tString::npos) return tString();
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    return tString(url.substr(start, end == tString::npos ? tString::npos : end - start)).toLower();
}

// Sends reason as both status text and plain-text body, and returns the status so that handlers
// can return it directly.
int answer(mg_connection* conn, int status, const char* reason) {
    mg_printf(conn, "HTTP/1.1 %d %s\r\n" OVRA_WEB_ANSWER_HEADERS
                    "Content-Type: text/plain\r\nContent-Length: %u\r\n\r\n%s", status, reason,
              static_cast<unsigned>(strlen(reason)), reason);
    return status;
}

// A 200 answer that the browser must revalidate; the body goes through mg_printBinary, so it may
// contain zero bytes.
int sendText(mg_connection* conn, const char* type, const tString& body) {
    mg_printf(conn, "HTTP/1.1 200 OK\r\n" OVRA_WEB_ANSWER_HEADERS
                    "Cache-Control: no-cache\r\nContent-Type: %s\r\nContent-Length: %u\r\n\r\n",
              type, static_cast<unsigned>(body.size()));
    mg_printBinary(conn, body.data(), body.size());
    return 200;
}

class tLibrary {
public:
    // civetweb is set up once per process, before the first server.
    tLibrary() { mg_init_library(0); }
    ~tLibrary() { mg_exit_library(); }
};

// The function-local static initialises the library on the first call only, even from several
// threads, and exits it at program end.
void initLibrary() { static tLibrary library; }

// A civetweb listening port: "address:port", or the port on every address.
tString listenOn(const tString& address, int port) {
    return address.empty() ? tString::fromInt(port) : address + ":" + tString::fromInt(port);
}

// Reads back the port a context really listens on, which matters when it was started on port 0 and
// the system chose one; 0 when the context is null or reports no port.
int firstPort(mg_context* ctx) {
    mg_server_port ports[1];
    return ctx && mg_get_server_ports(ctx, 1, ports) > 0 ? ports[0].port : 0;
}

} // namespace

tWebServer::tWebServer(tWebHook pre, tWebHook post, tWebUploadHook upload)
    : pre_(pre), post_(post), upload_(upload) {}

tWebServer::tWebServer(tWebHook pre, tWebHook post, tWebUploadHook upload, int port, const tString& address)
    : pre_(pre), post_(post), upload_(upload) {
    ctx_ = start(listenOn(address, port), kThreads, kRequestTimeoutMs, &tWebServer::onRequest);
}

tWebServer::tWebServer(tWebHook pre, tWebHook post, tWebUploadHook upload, const tString& certificateFile,
                       int httpsPort, int httpPort, const tString& address)
    : pre_(pre), post_(post), upload_(upload) {
    // The relay listener takes a free port on loopback only, and that port is handed to the front.
    ctx_ = start("127.0.0.1:0", kThreads, kRequestTimeoutMs, &tWebServer::onRequest);
    if (!ctx_) return;
    front_ = std::make_unique<tTlsFront>(certificateFile, httpsPort, firstPort(ctx_), address);
    if (front_->running()) {
        // From here on the request threads use the front (until then
        // they answer 503, as the server is not ready either).
        relayPort_.store(firstPort(ctx_));
        // A negative httpPort asks for no redirect listener.
        if (httpPort < 0) return;
        redirect_ = start(listenOn(address, httpPort), kRedirectThreads, kRedirectTimeoutMs, &tWebServer::onRedirect);
        if (redirect_) return;
    }
    // Without its front or its redirect the server does not serve as asked.
    if (redirect_) mg_stop(redirect_);
    redirect_ = nullptr;
    front_.reset();
    mg_stop(ctx_);
    ctx_ = nullptr;
}

// Starts one civetweb context with this server as its user data, which is how peerAddress and
// isHttps find it, and routes every path below "/" to handler. The option strings stay alive
// through mg_start. The result is null when civetweb does not start.
mg_context* tWebServer::start(const tString& ports, int threads, int timeoutMs, mg_request_handler handler) {
    const tString threadCount = tString::fromInt(threads);
    const tString timeout = tString::fromInt(timeoutMs);
    const char* options[] = {"listening_ports", ports.c_str(), "num_threads", threadCount.c_str(),
                             "request_timeout_ms", timeout.c_str(), nullptr};
    initLibrary();
    mg_callbacks callbacks{};
    // civetweb's own complaints (a refused port, a bad certificate) go to
    // the program's log instead of standard error.
    callbacks.log_message = [](const mg_connection*, const char* message) {
        kt::logf("web server: %s", message);
        // Nonzero tells civetweb the message was handled, so it does not print it as well.
        return 1;
    };
    mg_context* ctx = mg_start(&callbacks, this, options);
    if (ctx) mg_set_request_handler(ctx, "/", handler, this);
    return ctx;
}

tWebServer::~tWebServer() {
    // A server notices the stop only between its waits for clients (up to
    // two seconds): both wait at the same time.
    std::thread redirectStop;
    if (redirect_) {
        try {
            // If no thread can be made, the redirect stops first and the two waits add up.
            redirectStop = std::thread(&mg_stop, redirect_);
        } catch (const std::system_error&) {
            mg_stop(redirect_);
        }
    }
    // The request threads ask the front for peers until they have ended.
    if (ctx_) mg_stop(ctx_);
    if (redirectStop.joinable()) redirectStop.join();
    // The front goes last, after ctx_ has stopped, because relayedPeer uses it from request
    // threads.
    front_.reset();
}

// With a front this is the public HTTPS port, not the loopback relay port; otherwise it is the
// listening port, or 0 when the server is not started.
int tWebServer::port() const {
    if (front_) return front_->port();
    return firstPort(ctx_);
}

int tWebServer::httpPort() const { return firstPort(redirect_); }

void tWebServer::addAjax(tWebAjax* ajax) {
    std::lock_guard<std::mutex> lock(objectsLock_);
    // The server takes ownership, and a second object with the same path replaces the earlier one.
    // The pointer must not be null, because its path is read.
    ajax_[ajax->path()].reset(ajax);
}

void tWebServer::addAction(tWebAction* action) {
    std::lock_guard<std::mutex> lock(objectsLock_);
    actions_[action->path()].reset(action);
}

void tWebServer::addPage(tWebPage* page) {
    std::lock_guard<std::mutex> lock(objectsLock_);
    pages_[page->path()].reset(page);
}

// The web library's request threads carry small stacks (100 KB in Debian's
// build), too small for the configuration save and the picture code that
// pages and actions reach.  Each request runs on a thread with an ordinary
// stack while the library's thread waits for it.
int tWebServer::onRequest(mg_connection* conn, void* self) {
    tWebServer* server = static_cast<tWebServer*>(self);
    int result = 0;
    try {
        // Capturing by reference holds because join waits before result is read.
        std::thread worker([&] { result = server->dispatch(conn); });
        worker.join();
    } catch (const std::system_error&) {
        kt::logf("web : no thread for a request, answered on the server's own");
        // Dispatched on civetweb's own thread, with its small stack, rather than left unanswered.
        result = server->dispatch(conn);
    }
    return result;
}

int tWebServer::onRedirect(mg_connection* conn, void* self) {
    return static_cast<tWebServer*>(self)->redirectToHttps(conn);
}

int tWebServer::dispatch(mg_connection* conn) {
    // relayPort_ is set only once the front runs, so plain servers skip this check.
    if (relayPort_.load()) {
        // Only the front talks to the relay listener.
        tString peer;
        if (!relayedPeer(conn, &peer)) return answer(conn, 403, "Forbidden");
    }
    if (!ready_.load()) return answer(conn, 503, "Service Unavailable");
    // A pre hook that returns true has already answered the request.
    if (pre_ && pre_(conn)) return 200;

    const mg_request_info* ri = mg_get_request_info(conn);
    const tString path = ri->local_uri ? ri->local_uri : "";
    const char* query = ri->query_string ? ri->query_string : "";
    tWebAjax* ajax = nullptr;
    tWebAction* action = nullptr;
    tWebPage* page = nullptr;
    {
        // The lock covers only the lookup; the handlers run without it, so requests proceed in
        // parallel.
        std::lock_guard<std::mutex> lock(objectsLock_);
        if (auto it = ajax_.find(path); it != ajax_.end()) ajax = it->second.get();
        if (auto it = actions_.find(path); it != actions_.end()) action = it->second.get();
        if (auto it = pages_.find(path); it != pages_.end()) page = it->second.get();
    }
    // A path found in several tables goes to the ajax object first, then to the action, then to
    // the page.
    if (ajax) {
        const tString body = ajax->handleAjax(query, conn);
        // With memberList the handler returns bare members, which are wrapped here: "a":1 is sent
        // as {"a":1}.
        return sendText(conn, "application/json", ajax->memberList() ? tString("{" + body + "}") : body);
    }
    if (action) {
        if (!action->isAllowed(conn)) return answer(conn, 403, "Forbidden");
        // Every action changes the sign: a page of another site must not
        // submit one with the operator's session.
        if (!sameOrigin(conn)) return answer(conn, 403, "Forbidden");
        // A POST action writes its own answer.
        if (action->type() == tWebAction::POST) {
            action->handleActionPost(conn);
            return 200;
        }
        action->handleAction(query);
        // After a GET action the browser is sent on to the action's target.
        mg_printf(conn, "HTTP/1.1 302 Found\r\n" OVRA_WEB_ANSWER_HEADERS
                        "Location: %s\r\nContent-Length: 0\r\n\r\n", action->target().c_str());
        return 302;
    }
    if (page) {
        if (!page->isAllowed(conn)) return answer(conn, 403, "Forbidden");
        tStringList parts;
        tString body;
        // A page that fills a part list is sent as the joined parts; otherwise page() gives the
        // whole body.
        if (page->pageContentList(conn, parts)) {
            for (const tString& part : parts) body += part;
        } else {
            body = page->page(conn, query);
        }
        return sendText(conn, "text/html", body);
    }
    // The post hook is tried only for "/"; returning 0 leaves the request to civetweb itself.
    if (path == "/" && post_) return post_(conn) ? 302 : 0;
    return answer(conn, 404, "Not Found");
}

// Reads the request body up to maxBytes and asks for one byte more, to tell an exact fit from an
// overflow. With maxBytes 10 and an 11-byte body, the first read asks for 11 and gets 11; the body
// is then cut back to 10 and *tooLong is set. A read of 0 or less ends the body.
tString tWebServer::getPostContent(mg_connection* conn, size_t maxBytes, bool* tooLong) {
    tString body;
    if (tooLong) *tooLong = false;
    char buffer[4096];
    for (;;) {
        const size_t want = std::min(sizeof buffer, maxBytes + 1 - body.size());
        const int n = mg_read(conn, buffer, want);
        if (n <= 0) break;
        body.append(buffer, static_cast<size_t>(n));
        if (body.size() > maxBytes) {
            body.resize(maxBytes);
            if (tooLong) *tooLong = true;
            break;
        }
    }
    return body;
}

bool tWebServer::sameOrigin(const mg_connection* conn) {
    const tString host = tString(header(conn, "Host")).toLower();
    const tString origin = header(conn, "Origin");
    if (!origin.empty()) return authorityOf(origin) == host && !host.empty();
    const tString referer = header(conn, "Referer");
    if (!referer.empty()) return authorityOf(referer) == host && !host.empty();
    return true;
}

bool tWebServer::relayedPeer(const mg_connection* conn, tString* peer) const {
    const mg_request_info* ri = mg_get_request_info(conn);
    const int relay = relayPort_.load();
    // A request counts as relayed only if it arrived on the relay port from loopback and the front
    // knows the peer behind that loopback source port; the front writes that peer to *peer.
    return relay && ri->server_port == relay && strcmp(ri->remote_addr, "127.0.0.1") == 0 &&
           front_->peerOf(ri->remote_port, peer);
}

int tWebServer::redirectToHttps(mg_connection* conn) const {
    // The Host header, checked and stripped of any port, gives the only host used; a bad one gets
    // 400.
    const tString host = web::hostWithoutPort(header(conn, "Host"));
    if (host.empty()) return answer(conn, 400, "Bad Request");
    const int https = port();
    const mg_request_info* ri = mg_get_request_info(conn);
    const tString location = "https://" + host + (https == 443 ? tString() : ":" + tString::fromInt(https)) +
                             web::headerValueEncode(ri->local_uri ? ri->local_uri : "/");
    mg_printf(conn, "HTTP/1.1 301 Moved Permanently\r\n" OVRA_WEB_ANSWER_HEADERS
                    "Location: %s\r\nContent-Length: 0\r\n\r\n",
              location.c_str());
    return 301;
}

tString tWebServer::peerAddress(const mg_connection* conn) {
    const auto* self = static_cast<const tWebServer*>(mg_get_user_data(mg_get_context(conn)));
    tString peer;
    // Behind the front, the client address comes from the front; it is empty when the request was
    // not relayed.
    if (self && self->relayPort_.load()) return self->relayedPeer(conn, &peer) ? peer : tString();
    return mg_get_request_info(conn)->remote_addr;
}

bool tWebServer::isHttps(const mg_connection* conn) {
    const auto* self = static_cast<const tWebServer*>(mg_get_user_data(mg_get_context(conn)));
    tString peer;
    // True only for requests relayed by the front.
    return self && self->relayedPeer(conn, &peer);
}

int mg_printBinary(mg_connection* conn, const void* bytes, size_t n) {
    const char* p = static_cast<const char*>(bytes);
    size_t sent = 0;
    // mg_write may send less than asked, so the loop continues where it stopped; the first failed
    // write returns -1.
    while (sent < n) {
        const int w = mg_write(conn, p + sent, n - sent);
        if (w <= 0) return -1;
        sent += static_cast<size_t>(w);
    }
    return static_cast<int>(sent);
}

void tWebServer::sendFile(mg_connection* conn, const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A missing, unreadable or non-regular path, such as a directory, gets 404.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        mg_printf(conn, "HTTP/1.1 404 Not Found\r\n" OVRA_WEB_ANSWER_HEADERS
                        "Content-Type: text/plain\r\nContent-Length: 9\r\n\r\nNot Found");
        return;
    }
    // Content-Length comes from fstat before reading; the copy stops at end of file, on a read
    // error or on a failed write.
    mg_printf(conn,
              "HTTP/1.1 200 OK\r\n" OVRA_WEB_ANSWER_HEADERS
              "Content-Type: %s\r\nContent-Length: %lld\r\nCache-Control: no-cache\r\n\r\n",
              mg_get_builtin_mime_type(path), static_cast<long long>(st.st_size));
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        if (mg_write(conn, buffer, static_cast<size_t>(n)) <= 0) break;
    ::close(fd);
}
