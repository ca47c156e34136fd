// The image message: the shown content, received images, removals and the
// list of known images the server gets back.
#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "protocol/pk_messageImage.h"
#include "server/pk_protocolSlave.h"

namespace {

// The name a received image is stored under ("image_id" + id + extension).
tString imageFileName(const pk_msgFile& file) {
    // Example: id 7 with a type whose extension is ".png" gives "image_id7.png". An unsupported
    // type yields ".", is reported on stdout, and the name is still built.
    const char* extension = pk_msgFile::extension(file.type);
    if (tString(extension) == ".") printf("unsupported mime type: %u\r\n", file.type);
    return "image_id" + tString::fromUInt(file.id) + extension;
}

} // namespace

// The request message is reused as the answer. Its files are replaced either by the framebuffer
// PNG or by the list of known images. It returns true for every non-null message.
bool pk_protocolSlave::handleImages(pk_messageImage* message) {
    if (!message) return false;
    if (message->getSendFramebufferContent()) {
        dfi_ovra_log("prtS: retrieving fbc advised");
        message->clearFiles();
        tBlob png;
        // A failed capture still returns true, with the message left without files.
        if (methods_->retrieveFbContent(&png, 0))
            message->addFile(0, "fbc", "image/png", png);
        else
            dfi_ovra_log("prtS: retrieving fbc FAILED");
        return true;
    }
    if (message->fileCount() > 0) {
        dfi_ovra_log("prtS: request contains %u images", message->fileCount());
        // One flag chooses between deleting and saving every file of the message, never a mix.
        if (message->getRemoveImagesNotRelatedToSchedules())
            removeImagesOfMessage(*message);
        else
            saveImagesOfMessage(*message);
        methods_->saveImageInfo(false, true, false);
    } else {
        dfi_ovra_log("prtS: request does not contain images");
    }
    // The list is refreshed before it is read back below, so changes just made are included.
    methods_->refreshImgInfoList(false);
    dfi_ovra_log("\r\n");
    dfi_ovra_log("prtS: tell the server the current image information");
    message->clearFiles();
    tString name, checksum;
    uint64_t id = 0;
    for (unsigned i = 0; methods_->getImageInfo(i, &name, &id, &checksum); ++i) {
        // The list stops at the first file the message refuses, so the server may get only part of
        // it.
        if (!message->addFile(id, name, checksum)) break;
    }
    return true;
}

void pk_protocolSlave::removeImagesOfMessage(const pk_messageImage& message) {
    dfi_ovra_log("prtS: remove images not related to schedules");
    // Names are matched against one snapshot of the directory, taken before any removal.
    const tStringList listed = methods_->listAvailableImages(false);
    const tString& workDir = methods_->workDir();
    for (unsigned i = 0; i < message.fileCount(); ++i) {
        const pk_msgFile* file = message.getFile(i);
        const tString name = imageFileName(*file);
        // The entry of exactly that name: "image_id1.png" must not take
        // "image_id11.png" with it.
        bool removed = false;
        for (const tString& entry : listed) {
            if (entry.fileName() != name) continue;
            dfi_ovra_log("prtS: advised to remove file: %s", name.c_str());
            methods_->fileRemove(workDir + name, false, "scheduler");
            removed = true;
            break;
        }
        if (!removed) dfi_ovra_log("prtS: failed to remove file with uid: %llu", (unsigned long long)file->id);
    }
}

void pk_protocolSlave::saveImagesOfMessage(const pk_messageImage& message) {
    dfi_ovra_log("prtS: received image message containing images, save them");
    for (unsigned i = 0; i < message.fileCount(); ++i) {
        const pk_msgFile* file = message.getFile(i);
        // A file without content, such as an entry that only names an id, is skipped.
        if (file->content.empty()) continue;
        dfi_ovra_log("prtS: received new image");
        // Named by id and type only, whatever name the server sent along.
        tBlob content(file->content.data(), file->content.size());
        const tString name = imageFileName(*file);
        // Image info is stored only after the save succeeded, under the full path in the work
        // directory.
        if (methods_->saveFile(&content, name, false, FILE_SRC_CENTRAL_SERVER)) {
            const tString path = methods_->workDir() + name;
            dfi_ovra_log("prtS: saved new image (%s), store information", path.c_str());
            methods_->addImageInfo(path, file->id, tString());
        } else {
            dfi_ovra_log("prtS: saving new image FAILED (%s)", name.c_str());
        }
    }
}
