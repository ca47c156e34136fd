// Sign synchronisation, the controller's two ends: a source sends the
// framebuffers of every update, a drain writes received ones into the
// cached framebuffers of a carrier file and shows that.
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/tFbcontainer.h"
#include "facade.h"
#include "json/tJson.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "sync/pk_sync.h"
#include "sync_content.h"
#include "tImage.h"

// Only the source role sends anything; drain, none and unknown roles just log. The role is read
// before the null check, so a null content still costs a configuration read.
void pk_proxy::sync_displayContent(tFbcontainer* content) {
    const tePkSyncRole role = reach(&pk_proxy::config_, PK_SYNC_ROLE_NONE,
                                    [](pk_config& c) { return c.sync_getRole(); });
    if (!content) return;
    switch (role) {
    case PK_SYNC_ROLE_NONE: dfi_ovra_log("prxy: no sync required"); return;
    case PK_SYNC_ROLE_DRAIN: dfi_ovra_log("prxy: no sync required (drain operation configured)"); return;
    case PK_SYNC_ROLE_SOURCE: break;
    default: dfi_ovra_log("prxy: invalid sync role"); return;
    }
    dfi_ovra_log("prxy: sync required (source operation configured)");
    tString text = syncContentMessage(*content).getJson();
    // reach gives false when there is no sync link, so "sync advised" is logged only when the text
    // was actually passed on.
    if (reach(&pk_proxy::sync_, false, [&](pk_sync& link) {
            link.sync(std::move(text));
            return true;
        }))
        dfi_ovra_log("prxy: sync advised");
}

// Builds the request. Each port with a framebuffer buffer becomes one binary member; ports without
// one are left out.
tJson pk_proxy::syncContentMessage(const tFbcontainer& content) {
    tJson message;
    message.set("action", "sync");
    message.set("type", "request");
    for (uint8_t port = 0; port < tFbcontainer::PORT_COUNT; ++port) {
        const epdc_framebuffer* fb = content.getFramebuffer(port);
        if (fb && fb->buf()) message.setBinary(ovra::syncPortMember(port), fb->buf(), fb->fbByteCount());
    }
    return message;
}

// Drain side. It finds or creates the framebuffers of the carrier file sync__.png on the default
// display, and overwrites each port with received content of exactly that port's size. It then
// writes the framebuffers back and queues the carrier for display.
void pk_proxy::onSync(const tJson& json) {
    dfi_ovra_log("prxy: received display snyc request");
    if (!pProxy_save.load() || !ovra::isSyncRequest(json)) return;
    const tString file = s_sWorkDirectory + "sync__.png";
    const uint16_t display = getDefaultLogicalDisplay();

    tFbcontainer container;
    if (imgBuf_getFrambufferForFile_ts(file, static_cast<uint8_t>(display), &container, false)) {
        dfi_ovra_log("prxy: found framebuffers for sync");
    } else {
        dfi_ovra_log("prxy: no framebuffers for sync present, create them");
        if (!tFileInfo::exists(file.c_str())) {
            tImage white;
            tBlob png;
            // Creates a 10 by 10 picture as the carrier, only when no such file exists yet.
            if (white.init(10, 10) && white.savePngToBlob(&png))
                tFile::writeFileAtomic(file.c_str(), png.getBuf(), png.size());
        }
        syncFileSystem();
        imgBuf_addFile_ts(file, static_cast<uint8_t>(display));
        dfi_ovra_log("prxy: added image");
    }
    // Cleared so the second lookup fills an empty container.
    container.clear();
    if (!imgBuf_getFrambufferForFile_ts(file, static_cast<uint8_t>(display), &container, false)) {
        dfi_ovra_log("prxy: unable to get framebuffers for sync");
        return;
    }
    dfi_ovra_log("prxy: framebuffers for sync present");
    for (uint8_t port = 0; port < tFbcontainer::PORT_COUNT; ++port) {
        epdc_framebuffer* fb = container.getFramebuffer(port);
        if (!fb) {
            dfi_ovra_log("prxy: port not active (port %u)", static_cast<unsigned>(port));
            continue;
        }
        tBlob* target = fb->getFb();
        if (!target) {
            dfi_ovra_log("prxy: can't get blob for framebuffer (port %u)", static_cast<unsigned>(port));
            continue;
        }
        std::vector<uint8_t> received;
        // Content is taken only when it has the framebuffer's own byte count; otherwise the old
        // framebuffer stays.
        if (ovra::syncPortContent(json, port, fb->fbByteCount(), received))
            target->setBlob(received.data(), received.size());
        else
            dfi_ovra_log("prxy: no sync content of %u bytes for port %u: framebuffer kept", fb->fbByteCount(),
                         static_cast<unsigned>(port));
    }
    const int written = imgBuf_updateFrambufferForFile_ts(file, static_cast<uint8_t>(display), &container);
    dfi_ovra_log("prxy: try to show synced image (%d fbs updated)", written);
    showImageToDisplay(file, display, true, false, false, false, UPD_SRC_SYNC_DRAIN, tString());
}
