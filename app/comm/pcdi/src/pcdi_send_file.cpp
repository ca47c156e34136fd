// Image transfer: whole files ("sendImage", "sendFile") and image parts
// drawn into a reference image ("sendImagePart"), and showing images.
#include <vector>

#include "core/system_state.h"
#include "core/tImageInfo.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "pcdi/pcdi_requests.h"

namespace {

// A position as an integer, or as a text the customer system sent by
// mistake; -1 when missing or not a number.
int position(const tJson& request, const char* key, bool& present, bool& wasText) {
    // present depends on the key alone, so a key with a value of the wrong type counts as present
    // and then fails the -1 check in sendFile.
    present = request.has(key);
    wasText = false;
    int64_t value = -1;
    // Integers outside 0..0x7fffffff become -1, which keeps the int cast lossless; for example, -5
    // and 3000000000 both give -1.
    if (request.getInt(key, value)) return value < 0 || value > 0x7fffffff ? -1 : static_cast<int>(value);
    tString text;
    if (!request.getString(key, text)) return -1;
    wasText = true;
    // Text is parsed with -1 as default, so "12" gives 12 with wasText set, and "abc" gives -1.
    const int64_t parsed = text.toInt64Def(-1);
    return parsed < 0 || parsed > 0x7fffffff ? -1 : static_cast<int>(parsed);
}

} // namespace

int tPcdiRequests::sendFile(const tString& action, const tJson& request, const tPcdiParam& settings) {
    const char* act = action.c_str();
    // For parts, name is the system image that is drawn and refName the image it is drawn into and
    // shown. Positions are required, and the whole-file options below do not apply.
    const bool part = action == "sendImagePart";
    tString name;
    if (!request.getString("name", name)) {
        log("%s: no name specified", act);
        return 1;
    }
    tString refName;
    if (part && !request.getString("refName", refName)) {
        log("%s: decoding json request failed (no 'refName' set)", act);
        return 1;
    }
    const bool system = request.getBool("systemImage") || request.getBool("systemFile");
    // A whole file's name is judged with the request's system flag and refused with 2. For a part,
    // the reference is judged as a normal image and the name as a system image, and either refusal
    // gives 3.
    if (!part && !usableName(name, system, act)) return 2;
    if (part && (!usableName(refName, false, act) || !usableName(name, true, act))) return 3;

    tImageInfo info;
    // Settings come from the stored configuration of the image that will be shown; without one, a
    // default config named after that image is used.
    if (!table_ || !table_->getFileConfig || !table_->getFileConfig(part ? refName : name, &info)) {
        info = tImageInfo();
        info.name = part ? refName : name;
    }

    tString once;
    // ttsOnce is handled before any content check, so it is spoken even when the transfer fails
    // later. An empty text does nothing.
    if (request.getString("ttsOnce", once)) {
        if (once.empty()) {
            log("%s: empty string for single tts output received: do nothing", act);
        } else {
            log("%s: string for single tts output received", act);
            if (table_->tts_updateTtsTextForImage) table_->tts_updateTtsTextForImage("ttsOnce", once, true, true);
            if (table_->addDeviceEvent) table_->addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{once, "ttsOnce"});
        }
    }

    bool changed = false;
    int posX = -1, posY = -1;
    if (!part) {
        bool flag = false;
        // Each option present in the request changes info and sets changed, so setFileConfig below
        // stores it.
        if (request.getBool("key", flag)) {
            info.slideshow = flag;
            changed = true;
            log("%s: change key usage (remove: %s)", act, flag ? "true" : "false");
        }
        if (request.getBool("removeOnFallback", flag)) {
            info.removeOnPcdiFallback = flag;
            changed = true;
            log("%s: change fallback behaviour (remove: %s)", act, flag ? "true" : "false");
        }
        // removeTtsOnFallback defaults to true: a request without it sets the stored flag back to
        // true if it was false.
        flag = true;
        request.getBool("removeTtsOnFallback", flag);
        if (flag != info.removeTtsOnPcdiFallback) {
            info.removeTtsOnPcdiFallback = flag;
            changed = true;
            log("%s: change tts fallback behaviour (remove tts: %s)", act, flag ? "true" : "false");
        }
        tString vhcm;
        // An empty vhcmImg removes the assignment; otherwise only the file-name part of the given
        // text is assigned. Either way, changed is set.
        if (request.getString("vhcmImg", vhcm)) {
            if (vhcm.empty()) {
                if (table_->removeVhcmAssignement) table_->removeVhcmAssignement(name);
            } else if (table_->assignImageToRefImage) {
                table_->assignImageToRefImage(name, vhcm.fileName());
            }
            changed = true;
            log("%s: vhcm image determined", act);
        }
    } else {
        struct Axis {
            const char* key;
            int* out;
        } axes[] = {{"posX", &posX}, {"posY", &posY}};
        // Both axes must be present and valid, and the first failure returns 1. Example: posX sent
        // as text "40" gives 40 with a warning, while posY -3 gives -1 and code 1.
        for (const Axis& a : axes) {
            bool present = false, wasText = false;
            *a.out = position(request, a.key, present, wasText);
            if (wasText) log("%s: warning: '%s' is set as string, integer would be correct", act, a.key);
            if (!present) {
                log("%s: decoding json request failed (no '%s' set)", act, a.key);
                return 1;
            }
            if (*a.out == -1) {
                log("%s: decoding json request failed (invalid value %s)", act, a.key);
                return 1;
            }
        }
    }
    // Parts are shown under the reference image they were drawn into.
    const tString shown = part ? refName : name;

    tBlob content;
    // Content in the request must use method "base64": no method gives 1, any other method 9, and
    // a failed decode 3.
    if (request.has("content")) {
        tString method;
        if (!request.getString("method", method)) {
            log("%s: no method specified", act);
            return 1;
        }
        if (method != "base64") {
            log("%s: method not supported (%s)", act, method.c_str());
            return 9;
        }
        if (!request.getBinary("content", content.bytes())) {
            log("%s: error while base64 decoding", act);
            return 3;
        }
    } else if (part) {
        const tString directory = table_->sysImgDir ? table_->sysImgDir() : tString();
        const tString path = directory + name;
        if (directory.empty() || !tFileInfo::exists(path.c_str())) {
            log("%s: referenced system image '%s' not present", act, name.c_str());
            return 3;
        }
        if (!content.loadFromFile(path.c_str())) {
            log("%s: retrieving content from referenced system image '%s' failed", act, name.c_str());
            return 3;
        }
        log("%s: retrieved content from referenced system image '%s'", act, name.c_str());
    } else {
        log("%s: no content specified", act);
        return 1;
    }
    // The incoming copy receives the decoded bytes before saving, so it is kept even if saving
    // fails.
    if (link_.keepIncomingCopy) link_.keepIncomingCopy(name, content);

    tString tts;
    const bool withTts = request.getString("tts", tts);
    if (withTts) info.ttsText = tts;

    if (part) {
        bool clearOverlay = true;
        request.getBool("clearOverlay", clearOverlay);
        tString reference = refName;
        // includePart receives a copy of refName as the reference. A failure or a missing callback
        // gives 3, while a failed whole-file save gives 2.
        if (!calls_.includePart || !calls_.includePart(reference, name, content, posX, posY, clearOverlay)) {
            log("%s: error while including file", act);
            return 3;
        }
    } else if (!table_->saveFile || !table_->saveFile(&content, name, system, FILE_SRC_CUSTOMER_INTERFACE)) {
        log("%s: error while file saving", act);
        return 2;
    }
    // Settings are stored only after the content was saved or included, so every early return
    // leaves the stored config untouched. The last two flags tell setFileConfig which parts
    // changed.
    if ((changed || withTts) && table_->setFileConfig) table_->setFileConfig(&info, true, changed, withTts);

    tString id;
    request.getString("id", id);
    log("received '%s' reqest (id: '%s')", act, id.c_str());
    // sendFile returns the showing result: 0 when the image is not shown, 11 in power-fail mode.
    // The event receives the shown name, "1" and the request id.
    const int code = showWhenRealtime(shown, settings, tStringList{shown, "1", id}, request.getBool("doNotShow"));
    // Each completed transfer restarts the fallback timer, whether or not the image is shown.
    if (link_.restartFallbackTimer) link_.restartFallbackTimer();
    return code;
}

int tPcdiRequests::showImage(const tJson& request, const tPcdiParam& settings) {
    tString name;
    if (!request.getString("name", name)) return 1;
    tString tts;
    // Unlike ttsOnce, this text is attached to the named image. A missing tts or a missing
    // callback leaves the image's text unchanged.
    if (request.getString("tts", tts) && table_ && table_->tts_updateTtsTextForImage)
        table_->tts_updateTtsTextForImage(name, tts, false, true);
    log("received showImage reqest (id: '%s')", request.getString("id").c_str());
    const int code = showWhenRealtime(name, settings, tStringList{name}, false);
    if (link_.restartFallbackTimer) link_.restartFallbackTimer();
    return code;
}

int tPcdiRequests::showWhenRealtime(const tString& image, const tPcdiParam& settings, const tStringList& eventArgs,
                                    bool doNotShow) {
    // Only the configured realtime image is shown here; any other name ends with 0 and no event.
    if (!showRealtimeImage(image, settings)) return 0;
    tSystemState state;
    // Without a getSystemState callback, the default-constructed state decides whether power-fail
    // mode is active.
    if (table_ && table_->getSystemState) table_->getSystemState(&state);
    if (state.emergencyDisplayMode) {
        log("can't show image because power fail mode is active");
        return 11;
    }
    if (doNotShow) {
        log("don't show image, 'doNotShow' is set");
        return 0;
    }
    if (table_ && table_->addDeviceEvent) table_->addDeviceEvent(PK_EVENT_SHOW_CUSTOMER_IMAGE, eventArgs);
    return 0;
}

bool tPcdiRequests::showRealtimeImage(const tString& name, const tPcdiParam& settings) {
    // Another name is never shown. The realtime image is shown when no countdown to the default
    // runs, and during a countdown only if realtimeStrikesPassengerInput is set.
    if (name != settings.realtimeImage) {
        log("des img != rt img");
        return false;
    }
    if (link_.countdownRunning && link_.countdownRunning()) {
        if (settings.realtimeStrikesPassengerInput) {
            log("des img == rt img, cntdwn to def active, rt has high prio");
            return true;
        }
        log("des img == rt img, cntdwn to def active, rt has low prio");
        return false;
    }
    log("des img == rt img, no cntdwn to def active");
    return true;
}
