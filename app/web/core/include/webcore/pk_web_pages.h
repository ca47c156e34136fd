#pragma once
// The frame of every HTML page: the head with the menu the user's rights
// allow, the footer with its message poll, and the log-in and
// commissioning pages built on them.  One instance, owned by the web
// front; the static builders reach the controller through it and still
// answer (without configured values) before and after it.
#include <atomic>
#include <functional>

#include "core/system_state.h"
#include "kt/tString.h"

struct mg_connection;

class pk_web_pages {
public:
    // The highlighted menu entry; none shows no menu at all.
    enum teHeadLineSelection {
        hlNone = 0,
        hlIndex = 1,
        hlSchedule = 2,
        hlConfig = 3,
        hlStartup = 4,
        hlInfo = 5,
        hlLog = 6,
        hlImages = 7,
        hlUpdate = 8,
        hlDab = 9,
        hlNetwork = 10,
        hlEvents = 11,
        hlSystem = 12,
        hlTest = 13,
    };

    // The content of the commissioning page for the request's user.
    using tStartupForm = std::function<tString(const mg_connection*)>;

    // userName: the session user's name (empty for none).
    pk_web_pages(tstPkGeneralMethods* methods, tString (*userName)(int user));
    ~pk_web_pages();
    pk_web_pages(const pk_web_pages&) = delete;
    pk_web_pages& operator=(const pk_web_pages&) = delete;

    // Set once before the server answers requests.
    void setStartupForm(tStartupForm form) { startupForm_ = std::move(form); }

    // From "<!DOCTYPE html>" to the opened "<div id=\"content_container\">".
    // scripts and styles name files below /web/js/ and /web/css/.
    static tString responseHead_(const mg_connection* conn, teHeadLineSelection selection,
                                 const tStringList& scripts, const tStringList& styles, bool withPageScript,
                                 bool lightScript);
    // From the closing of the content container to "</body></html>\r\n";
    // bare leaves out the status row.
    static tString responseTail(tstPkGeneralMethods* methods, bool bare, const mg_connection* conn);

    // Empty while there is no commissioning form.
    tString startupPage(const mg_connection* conn) const;
    tString loginPage(const mg_connection* conn) const;
    // The log-in page's note of a lock-out named by its query
    // ("locked=account|address&s=<seconds>"); empty without one.
    static tString loginLockNote(const char* query);

private:
    static std::atomic<pk_web_pages*> pThis;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives this object
    tString (*userName_)(int user);
    tStartupForm startupForm_;
};
