#pragma once
// The web server of the base library, on civetweb: a pool of request
// threads, a request hook that sees every request first, and the pages,
// form actions and AJAX handlers registered by URI path.
//
// Requests are answered with 503 until the program declares the server
// ready (setReady): a request never reaches a half-registered interface
// or a hook whose owner is still being built.
//
// Served with a certificate, the public port speaks HTTPS only (tTlsFront
// relays to a loopback listener of the server), and the optional plain
// HTTP port answers every request with a redirect to HTTPS, on request
// threads of its own with a short request time-out: clients of the
// redirect, idle or not, never hold a thread of the pages.
//
// address names the IPv4 address the public ports listen on (empty: all).
#include <civetweb.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "kt/tString.h"

class tTlsFront;
class tWebPage;
class tWebAction;
class tWebAjax;

// 1: the hook answered the request; 0: the server dispatches by path.
using tWebHook = int (*)(mg_connection*);
// Called once for every file an upload stored, with the stored path.
using tWebUploadHook = void (*)(mg_connection*, const char* path);
// Asked once per file before a byte of it is written: the name the client
// sent and the safe base name it would be stored under.
using tWebUploadFilter = bool (*)(mg_connection*, const char* clientName, const char* storedName);

class tWebServer {
public:
    // Serves nothing (serverRunning() is false): the server of a program
    // whose ports were refused.
    tWebServer(tWebHook pre, tWebHook post, tWebUploadHook upload);
    // HTTP on port.
    tWebServer(tWebHook pre, tWebHook post, tWebUploadHook upload, int port, const tString& address = tString());
    // HTTPS on httpsPort with the certificate and key of the PEM file, and
    // the redirect to it on httpPort (none when negative).
    tWebServer(tWebHook pre, tWebHook post, tWebUploadHook upload, const tString& certificateFile, int httpsPort,
               int httpPort, const tString& address = tString());
    ~tWebServer();
    tWebServer(const tWebServer&) = delete;
    tWebServer& operator=(const tWebServer&) = delete;

    bool serverRunning() const { return ctx_ != nullptr; }
    // The port of the pages, HTTPS when served with a certificate (tests
    // start the server on port 0).
    int port() const;
    // The port that redirects to HTTPS; 0 without one.
    int httpPort() const;
    // The loopback listener behind the HTTPS port; 0 without HTTPS.
    int relayPort() const { return relayPort_.load(); }
    void setReady() { ready_.store(true); }
    void setUploadFilter(tWebUploadFilter filter) { uploadFilter_ = filter; }

    // The objects are kept by the server and deleted with it.
    void addAjax(tWebAjax* ajax);
    void addAction(tWebAction* action);
    void addPage(tWebPage* page);

    // The request body, at most maxBytes of it.  tooLong (when given) tells
    // whether the body was longer; the rest is left unread.
    static tString getPostContent(mg_connection* conn, size_t maxBytes, bool* tooLong = nullptr);
    // Whether the request's Origin (or, without it, its Referer) names this
    // server's host; a request with neither is a direct one and passes.
    static bool sameOrigin(const mg_connection* conn);
    // Answers with the file (200 with its type and length), or 404 when it
    // cannot be read.  Unlike mg_send_file it formats no date header: the
    // library does that with gmtime(), whose buffer every thread shares.
    static void sendFile(mg_connection* conn, const char* path);
    // The client's address, also behind the HTTPS front.
    static tString peerAddress(const mg_connection* conn);
    // Whether the request came over HTTPS.
    static bool isHttps(const mg_connection* conn);

    // Request threads of the pages.  Only complete requests reach them
    // (the front holds connections until their first request has come);
    // handlers block for seconds (saves, commits), and a page load asks for
    // up to six files at once per browser: room for two operators while a
    // save runs, and for the footer polls of a few more.
    static constexpr int kThreads = 16;
    // The longest wait for a request's next bytes (slow uploads over the
    // mobile link).
    static constexpr int kRequestTimeoutMs = 30000;
    // Request threads of the redirect port and its time-out for a request.
    static constexpr int kRedirectThreads = 2;
    static constexpr int kRedirectTimeoutMs = 5000;

    // Used by the upload layer (web_upload.cpp).
    tWebUploadHook uploadHook() const { return upload_; }
    tWebUploadFilter uploadFilter() const { return uploadFilter_; }

private:
    // A server on ports with its request handler; null when it does not run.
    mg_context* start(const tString& ports, int threads, int timeoutMs, mg_request_handler handler);
    static int onRequest(mg_connection* conn, void* self);
    static int onRedirect(mg_connection* conn, void* self);
    int dispatch(mg_connection* conn);
    // The client's address when the front relays the request; false for
    // any other request.
    bool relayedPeer(const mg_connection* conn, tString* peer) const;
    int redirectToHttps(mg_connection* conn) const;

    tWebHook pre_;
    tWebHook post_;
    tWebUploadHook upload_;
    tWebUploadFilter uploadFilter_ = nullptr;
    std::atomic<bool> ready_{false};
    mg_context* ctx_ = nullptr;
    mg_context* redirect_ = nullptr;  // the plain port of an HTTPS server
    std::unique_ptr<tTlsFront> front_;  // stopped before the server
    std::atomic<int> relayPort_{0};     // set once front_ serves

    std::mutex objectsLock_;  // registration runs while requests are answered with 503
    std::map<tString, std::unique_ptr<tWebAjax>> ajax_;
    std::map<tString, std::unique_ptr<tWebAction>> actions_;
    std::map<tString, std::unique_ptr<tWebPage>> pages_;
};

class tWebPage {
public:
    explicit tWebPage(const char* path) : path_(path) {}
    virtual ~tWebPage() = default;
    const tString& path() const { return path_; }
    virtual bool isAllowed(mg_connection*) { return true; }
    // True: the list's texts are sent in order; false: page() is sent.
    virtual bool pageContentList(mg_connection*, tStringList&) { return false; }
    virtual tString page(mg_connection*, const char* /*query*/) { return tString(); }

private:
    tString path_;
};

class tWebAction {
public:
    enum Type { GET_FORM = 0, POST = 1 };
    // A GET form is redirected to target after handleAction.
    tWebAction(const char* path, const char* target, Type type = GET_FORM)
        : path_(path), target_(target), type_(type) {}
    virtual ~tWebAction() = default;
    const tString& path() const { return path_; }
    const tString& target() const { return target_; }
    Type type() const { return type_; }
    virtual bool isAllowed(mg_connection*) = 0;
    virtual void handleAction(const char* /*query*/) {}
    // Answers the request itself.
    virtual void handleActionPost(mg_connection*) {}

private:
    tString path_;
    tString target_;
    Type type_;
};

class tWebAjax {
public:
    // memberList: the handler answers object members without braces, and
    // the server sends them enclosed in braces.
    explicit tWebAjax(const char* path, bool memberList = false) : path_(path), memberList_(memberList) {}
    virtual ~tWebAjax() = default;
    const tString& path() const { return path_; }
    bool memberList() const { return memberList_; }
    virtual tString handleAjax(const char* query, mg_connection* conn) = 0;

private:
    tString path_;
    bool memberList_;
};

// Sends n bytes as they are.
int mg_printBinary(mg_connection* conn, const void* bytes, size_t n);
// Stores each file of a multipart POST in directory under a safe base name
// (tWebServer's upload filter decides first), calls the upload hook with
// each stored path and returns the number of files stored; refused (when
// given) receives the cleaned names of the files not stored.
int mg_upload(mg_connection* conn, const char* directory, tStringList* refused = nullptr);
