#pragma once
// The root of the web interface: it creates the web server, installs the log-in and the session clock,
// registers the pages, actions and AJAX handlers, and answers in its
// request hook what is not one of them: static files, the log-in, uploads,
// downloads and frame buffer snapshots.  Log-in and a safe password come
// before anything else is served.
#include <functional>
#include <memory>

#include "core/pk_generic.h"
#include "core/pk_user.h"
#include "core/system_state.h"
#include "kt/tString.h"
#include "web/tWebServer.h"
#include "webcore/pk_web_startup.h"
#include "webcore/web_test_calls.h"

class tJson;
class pk_web_files;
class pk_web_pages;

// What the web front takes from the controller besides the methods table.
struct tWebFrontCalls {
    // The JSON command handler of "/ajaxLuVorn".
    void (*handleAjax)(tJson& request, tJson& reply, int user, const char* query, mg_connection* conn) = nullptr;
    // The session check of the users store (empty: no such user).
    tString (*sessionStamp)(int user) = nullptr;
    // The user's name for the menu bar (empty: no such user).
    tString (*userName)(int user) = nullptr;
    // cfg.xml with hashes, PIN and passphrases blanked, for the log download.
    tString (*redactedConfig)(const tString& cfgXml) = nullptr;
    // The log-in journal (the program's "/tmp/pkDenial.log").
    tString denialJournal;
    // The directory that "/log/tmp/" names while images are kept there.
    tString tmpDir = "/tmp/";
    // "https[,http]": the HTTPS port and the one that redirects to it
    // (none when not named); empty: 443 and 80.  Without a certificate:
    // plain HTTP on the second port, else the first, else 80.
    tString ports;
    // The IPv4 address the web ports listen on; empty: every address.
    tString address;
    // Registers the pages, actions and AJAX handlers of the status and
    // configuration areas, after the front's own.
    std::function<void(tWebServer& server)> registerPages;
    // The test page's services of the controller.
    tWebTestCalls test;
    // The commissioning form's board record, display hardware and
    // re-initialisations.
    tStartupCalls startup;
};

class pk_web : public pk_generic {
public:
    pk_web(pk_proxy* owner, const tString& workDir, tstPkGeneralMethods* methods,
           const tWebFrontCalls& calls);
    ~pk_web() override;

    // The one instance while it is complete; null before and after.
    static pk_web* pThis;

    static int pre_event_handler(mg_connection* conn);
    static int post_event_handler(mg_connection* conn);
    static void handleUploadCallback(mg_connection* conn, const char* path);
    static bool uploadAllowed(mg_connection* conn, const char* clientName, const char* storedName);
    static int onAuthorize(const char* user, const char* password, unsigned peerIPv4,
                           unsigned char* mustChangePassword);
    static uint32_t getTime();

    static int userId(const mg_connection* conn);
    static bool userHasRight(const mg_connection* conn, teUserRight mask);
    // 302 to location, remembering the request's URI in the cookie
    // "original_url".
    static int redirect(mg_connection* conn, const char* location);

    bool serverRunning() const { return server_ && server_->serverRunning(); }
    int port() const { return server_ ? server_->port() : 0; }
    int httpPort() const { return server_ ? server_->httpPort() : 0; }

private:
    // Stores the request's files; refused receives the names of those not
    // stored.  Returns the number stored.
    int handleUpload(mg_connection* conn, tStringList* refused);
    // An upload that stored every file it sent returns to page; one that
    // refused a file or stored none answers 403 with the names, and the
    // footer of the next page tells it too.
    int answerUpload(mg_connection* conn, int stored, const tStringList& refused, const char* page);
    bool answerDownload(mg_connection* conn, const tString& path);
    void writeJournal(unsigned peerIPv4, bool granted, const tString& user);

    tString workDir_;
    tstPkGeneralMethods* methods_;  // the controller's table; outlives this object
    tWebFrontCalls calls_;
    std::unique_ptr<pk_web_files> files_;
    std::unique_ptr<pk_web_startup> startup_;
    std::unique_ptr<pk_web_pages> pages_;
    std::unique_ptr<tWebServer> server_;
};
