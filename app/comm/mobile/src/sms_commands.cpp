// SMS commands.  Messages come from anyone who knows the number: each is
// deleted from the SIM first, then the sender is checked against the white
// list before anything is done, and an image name becomes a path only as a
// safe base name.
#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "mobile/link_parse.h"
#include "mobile/mobile_link.h"
#include "mobile/pk_mobileControl.h"

// Empties the SIM's message store. checkForSms switches the modem to text mode, lists all stored
// messages with at+cmgl, and hands each "+cmgl:" header, with the line after it as the text, to
// handleSms. handleSms parses the header and deletes the message by its index before doing
// anything else. This way refused messages are removed too and are not read again on the next
// poll. The sender is then checked against the white list, unless any sender is allowed. The text
// is matched against the restart, start and reboot commands; any other text is taken as an image
// name to show.
void tMobileLink::checkForSms() {
    // Nothing is sent to the modem while SMS handling is switched off in the configuration.
    if (!mc_.mobileConfig().smsEnabled) return;
    if (!mc_.atCommand(nullptr, "at+cmgf=1", 200, true)) {
        dfi_ovra_log("umts: set sms mode to text failed");
        return;
    }
    tString answer;
    if (!mc_.atCommand(&answer, "at+cmgl=\"ALL\"", 500, true)) {
        dfi_ovra_log("umts: read sms storage failed");
        return;
    }
    tStringList lines;
    lines.separateString(answer, "\n");
    // Trailing CRs are removed so that startsWith and the header parser see clean lines.
    for (tString& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith("+cmgl:")) continue;
        // Only the single line after a header is taken as the message text. A header on the last
        // line gets an empty text.
        const tString text = i + 1 < lines.size() ? lines[i + 1] : tString();
        // substr(6) drops the six characters of "+cmgl:". For example, "+cmgl: 3,\"rec
        // unread\",..." reaches the parser as " 3,\"rec unread\",...".
        handleSms(lines[i].substr(6), text);
        // The text line is skipped, so a message whose text starts with "+cmgl:" is never read as
        // a header.
        ++i;
    }
}

void tMobileLink::handleSms(const tString& header, const tString& text) {
    const mobile::tSmsHeader h = mobile::parseSmsHeader(header);
    // With no valid index nothing can be deleted, so the message is neither deleted nor acted on.
    if (!h.valid) {
        dfi_ovra_log("umts: sms storage index is invalid");
        return;
    }
    const tString command = mobile::smsCommandText(text);
    dfi_ovra_log("umts: received sms (idx: %d; state: '%s'; number: '%s'): %s", h.index, h.status.c_str(),
                 h.sender.c_str(), command.c_str());
    // The delete comes before the sender check, and its result is ignored.
    mc_.atCommand(nullptr, "at+cmgd=" + tString::fromInt(h.index), 200, true);

    const tMobileConfig& cfg = mc_.mobileConfig();
    if (!cfg.allowAnySender) {
        if (!mobile::senderAllowed(h.sender, cfg.whiteList)) {
            dfi_ovra_log("umts: received sms from blacklisted sender %s (content: %s)", h.sender.c_str(),
                         command.c_str());
            return;
        }
        dfi_ovra_log("umts: access for sender of sms is granted");
    }

    tstPkGeneralMethods* m = mc_.methods();
    if (command.contains("cmd.luvorn.mobile.restart")) {
        // A restart only stops the link, and only when the data link is enabled by the user.
        if (cfg.umtsControl.userEnabled) mc_.stopLink(tString(), "mobile restart requested (sms)", false);
    } else if (command.contains("cmd.luvorn.mobile.start")) {
        // Start works only when data is off and the callback exists. After enabling, the link is
        // stopped with "configuration changed" so the new setting is picked up.
        if (!cfg.umtsControl.userEnabled && mc_.callbacks().enableMobileData) {
            mc_.callbacks().enableMobileData();
            mc_.stopLink(tString(), "configuration changed", false);
        }
    } else if (command.contains("cmd.luvorn.reboot")) {
        dfi_ovra_log("umts: reboot device");
        if (m && m->addDeviceEvent) m->addDeviceEvent(PK_EVENT_REBOOT, tStringList{tString("sms reboot advised")});
    } else {
        // smsImageName returns an empty name for anything path-like; a plain name comes back
        // lowercased with ".png", as in "Bild7" -> "bild7.png".
        const tString image = mobile::smsImageName(command);
        if (image.empty()) {
            dfi_ovra_log("umts: sms names no image that can be shown (%s)", command.c_str());
            return;
        }
        if (m && m->showImageToDisplay) {
            // If there is no default-display lookup, display 0 is used.
            const uint16_t display = m->getDefaultLogicalDisplay ? m->getDefaultLogicalDisplay() : 0;
            m->showImageToDisplay(image, display, false, false, false, false, UPD_SRC_SMS, tString());
        }
    }
}
