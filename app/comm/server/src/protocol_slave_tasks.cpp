// Generic requests of kind "json": telegrams first, then the server's
// tasks (file check and transfer, showing a file, the line display).
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tImageInfo.h"
#include "kt/safe_name.h"
#include "kt/sha1.h"
#include "protocol/pk_messageSimple.h"
#include "server/pk_protocolSlave.h"
#include "json/tJson.h"

namespace {

// The task's "filename" when it may name a file of ours: a bare name,
// nothing that leads into another directory.
bool safeFileName(const tJson& task, tString& name) {
    // A missing or empty "filename" fails silently. Only a name that fails isSafeBaseName is
    // logged.
    if (!task.getString("filename", name) || name.empty()) return false;
    if (kt::isSafeBaseName(name)) return true;
    dfi_ovra_log("prtS: refused file name from the server: %s", name.c_str());
    return false;
}

} // namespace

// Only generic requests of kind "json" that hold a JSON object are handled. The JSON telegram
// handlers go first; a task is tried only when they do not handle it. A handled telegram without
// response items, a task that fails and any other input leave reply untouched.
void pk_protocolSlave::handleGeneric(const pk_messageGenericReq& request, tBlob* reply) {
    if (request.getKind() != "json") return;
    tJson task;
    if (!task.parse(request.getPayload()) || !task.isObject()) return;
    tJson response;
    tJson answer;
    bool answered = false;
    if (handleJsonTelegram(task, response, TLG_SRC_CENTRAL_SERVER, nullptr)) {
        if (!responseHasItems(response)) return;
        answer = response;
        answered = true;
    } else if (task.getString("action") == "handleTask") {
        answered = handleTask(task, answer);
    }
    if (!answered) return;
    pk_messageGenericRsp rsp(version_);
    rsp.set("json", answer.getJson(false));
    putReply(rsp, reply);
}

// The answer is the task itself, with "present" or "result" added for addFile and showFile.
// refreshLcdDepartures is answered unchanged even when its file name was refused. Unknown tasks
// and stages give no answer. The id is cast to int for logging only.
bool pk_protocolSlave::handleTask(tJson& task, tJson& answer) {
    const tString name = task.getString("task");
    int64_t id = -1;
    task.getInt("id", id);
    dfi_ovra_log("\x1b[30;43mprtS: should handle task: '%s' (id: %d)\x1b[0m", name.c_str(), static_cast<int>(id));
    if (name == "addFile") {
        const tString stage = task.getString("stage");
        if (stage == "checkCs") {
            task.set("present", taskCheckChecksum(task));
        } else if (stage == "sendFile") {
            task.set("result", taskSendFile(task));
        } else {
            dfi_ovra_log("prtS: invalid task stage: %s", stage.c_str());
            return false;
        }
    } else if (name == "showFile") {
        task.set("result", taskShowFile(task));
    } else if (name == "refreshLcdDepartures") {
        tString file;
        if (safeFileName(task, file)) methods_->refreshLcd(file);
    } else {
        dfi_ovra_log("prtS: invalid task: %s", name.c_str());
        return false;
    }
    answer = task;
    return true;
}

bool pk_protocolSlave::taskCheckChecksum(tJson& task) {
    dfi_ovra_log("prtS: task stage: 'checkCs'");
    tString name, sum;
    bool systemFile = false;
    task.getBool("systemFile", systemFile);
    // Example: a stored sum "AB12" matches a "cs" of "ab12", since case is ignored. A refused name
    // stops the check before the file is looked up.
    const bool present = safeFileName(task, name) && methods_->filePresent(name, &sum, systemFile) &&
                         equalsNoCase(sum, task.getString("cs"));
    dfi_ovra_log(present ? "prtS: file matches" : "prtS: file not present or does not match");
    dfi_ovra_log("prtS: task stage: 'checkCs' finished");
    return present;
}

bool pk_protocolSlave::taskSendFile(tJson& task) {
    dfi_ovra_log("prtS: task stage: 'sendFile'");
    std::vector<uint8_t> content;
    const bool hasContent = task.getBinary("content", content);
    // The answer goes back without the file.
    task.remove("content");
    bool systemImage = false, systemFile = false;
    task.getBool("systemImage", systemImage);
    task.getBool("systemFile", systemFile);
    tString name;
    bool saved = false;
    if (!safeFileName(task, name)) {
        dfi_ovra_log("json: save file: failed to get filename");
    } else if (!hasContent) {
        dfi_ovra_log("json: save file: failed to get content");
    } else {
        tBlob blob(content.data(), content.size());
        // Either system flag saves the file as a system file.
        saved = methods_->saveFile(&blob, name, systemImage || systemFile, FILE_SRC_CENTRAL_SERVER);
        if (!saved) dfi_ovra_log("json: save file: failed");
    }
    tString imageId;
    if (saved && task.getString("imageId", imageId))
        methods_->addImageInfo(name, imageId.toUInt64Def(0), tString());
    dfi_ovra_log("prtS: task stage: 'sendFile' finished");
    return saved;
}

bool pk_protocolSlave::taskShowFile(tJson& task) {
    tString name;
    if (!safeFileName(task, name)) return false;
    tImageInfo info;
    methods_->getFileConfig(name, &info);
    info.name = name;
    bool realtime = false;
    task.getBool("realtime", realtime);
    // In real time the file is marked for the slideshow and its config is stored before it is
    // shown.
    if (realtime) {
        info.slideshow = true;
        methods_->setFileConfig(&info, false, true, false);
    }
    int64_t frame = 0;
    // Without "frm" in the task, the frame comes from the server settings.
    if (!task.getInt("frm", frame)) {
        tServerConn connection;
        methods_->srvConn_get(&connection);
        frame = connection.rtFrame;
    }
    // Checked before narrowing, so 70000 or -1 gives false instead of a wrapped frame number.
    if (frame < 0 || frame > 0xFFFF) return false;
    return methods_->showImageToDisplay(name, static_cast<uint16_t>(frame), true, false, false, realtime,
                                        UPD_SRC_SERVER_SHOW_FILE, tString());
}
