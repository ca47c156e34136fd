// Fetching a picture from a URL into the work directory through the
// download wrapper, with its journal entries.
#include <mutex>
#include <set>

#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_fileList.h"
#include "download_result.h"
#include "facade.h"
#include "fbc/remote_file_name.h"
#include "kt/tProcess.h"

namespace {

// Twenty seconds, handed to the command runner as its wait for the download wrapper.
constexpr int kWrapperWait_ms = 20000;
// Journal entries made here all go to category 1; failures take level 1 and the one success entry
// takes level 2.
constexpr uint16_t kCategoryGeneral = 1;
constexpr uint8_t kLevelFailure = 1;
constexpr uint8_t kLevelSuccess = 2;

bool isWebUrl(const tString& url) {
    const tString lower = url.toLower();
    return lower.startsWith("http://") || lower.startsWith("https://");
}

// The name detail is always present; the reason is added only when it is not empty, so the 200
// case writes a single detail line.
void journal(const char* text, uint8_t level, const tString& name, const tString& reason) {
    tStringList details{"name: " + name};
    if (!reason.empty()) details.push_back("reason: " + reason);
    pk_proxy::events_addEvent_(text, kCategoryGeneral, level, &details, tString());
}

// The links being fetched: a second fetch of one link while the first runs
// is refused instead of writing the same target twice.
class tFetchesInFlight {
public:
    // The set's insert reports false for a link already present, so a second caller is refused;
    // each true begin is followed by an end for the same link.
    bool begin(const tString& url) {
        std::lock_guard<std::mutex> guard(mutex_);
        return links_.insert(url).second;
    }
    void end(const tString& url) {
        std::lock_guard<std::mutex> guard(mutex_);
        links_.erase(url);
    }

private:
    std::mutex mutex_;
    std::set<tString> links_;
};

// A function-local static: created on first use and shared by every call of retrieveFile.
tFetchesInFlight& fetchesInFlight() {
    static tFetchesInFlight fetches;
    return fetches;
}

} // namespace

tString pk_proxy::downloadWrapperPath() { return workDir() + "bin/wrap_curl.sh"; }

bool pk_proxy::retrieveFile(const tString& url, bool show, uint8_t logicalDisplay) {
    const tString name = ovra::remoteFileName(url);
    if (!isWebUrl(url) || name.empty()) {
        dfi_ovra_log("prxy: remoteFile: refused to fetch '%s'", url.c_str());
        return false;
    }
    // The link stays marked only while the wrapper runs; it is released before the output is
    // parsed, so a later fetch of the same link may start at once.
    if (!fetchesInFlight().begin(url)) {
        dfi_ovra_log("prxy: remoteFile: '%s' is being fetched already", url.c_str());
        return false;
    }
    // The wrapper gets the link and the target path, the work directory plus the name derived from
    // the link, and its output is parsed below.
    const kt::CommandResult run =
        kt::commandRunner().run({downloadWrapperPath(), url, workDir() + name}, kWrapperWait_ms);
    fetchesInFlight().end(url);

    const ovra::tDownloadResult result = ovra::parseDownloadOutput(run.output);
    // Only an HTTP status falls through to the status switch; every other kind of result ends the
    // fetch as failed.
    switch (result.kind) {
    case ovra::tDownloadResult::NO_RESPONSE:
        dfi_ovra_log("prxy: remoteFile: no response (checking '%s')", url.c_str());
        return false;
    case ovra::tDownloadResult::CURL_ERROR:
        journal("file download not possible", kLevelFailure, name, result.text);
        return false;
    case ovra::tDownloadResult::UNKNOWN:
        dfi_ovra_log("prxy: invalid curl response content (%s)", result.text.c_str());
        return false;
    case ovra::tDownloadResult::HTTP_STATUS:
        break;
    }
    // 200 and 304 count as success, 404 and every other status as failure; only 404 and the
    // default case add a journal entry.
    switch (result.status) {
    case 200: {
        dfi_ovra_log("prxy: remoteFile: downloaded file: '%s'", url.c_str());
        journal("remote file downloaded", kLevelSuccess, name, tString());
        const bool slideshow = get_globalBool(CFG_BOOL_WEB_NEW_IMAGE_SLIDESHOW_KEY);
        // The slideshow flag is set only when the file list already holds an entry for the name;
        // without one, nothing is changed.
        reachVoid(&pk_proxy::fileList_, [&](pk_fileList& f) {
            tImageInfo info;
            if (!f.getFileConfig(name, &info)) return;
            info.slideshow = slideshow;
            f.setFileConfig(&info, true, true, false);
        });
        if (show)
            addDeviceEvent(PK_EVENT_SHOW_IMAGE,
                           tStringList{name, tString::fromUInt(logicalDisplay), tString::fromInt(UPD_SRC_REMOTE_FILE)});
        return true;
    }
    case 304:
        dfi_ovra_log("prxy: file allready present (%s)", url.c_str());
        return true;
    case 404:
        dfi_ovra_log("prxy: file not found on server (%s)", url.c_str());
        journal("remote file download not possible", kLevelFailure, name, "file not present");
        return false;
    case -1:
        dfi_ovra_log("prxy: invalid curl response (%d)", -1);
        return false;
    default:
        dfi_ovra_log("prxy: invalid curl response (%s)", result.text.c_str());
        journal("remote file download error", kLevelFailure, name, "invalid response");
        return false;
    }
}
