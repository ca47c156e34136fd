// The multipart upload: each file is written beside its final place under
// a temporary name, synced and renamed when it is complete, so neither a
// client's name nor a cut transfer ever leaves a file behind.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "kt/log.h"
#include "kt/tFile.h"
#include "web/tWebServer.h"
#include "web/web_names.h"

namespace {

struct tUpload {
    mg_connection* conn;
    const tWebServer* server;
    tString directory;
    tString pending;  // final path of the file being written
    int stored = 0;
    tStringList refused;  // the names of the files not stored
};

std::atomic<unsigned> uploadCounter{0};

int fieldFound(const char* /*key*/, const char* filename, char* path, size_t pathlen, void* data) {
    tUpload& u = *static_cast<tUpload*>(data);
    if (!filename || !*filename) return MG_FORM_FIELD_STORAGE_SKIP;  // an ordinary form field
    const tString name = web::uploadName(filename);
    if (name.empty()) {
        kt::logf("web upload: file refused, no usable name (%u bytes)", static_cast<unsigned>(strlen(filename)));
        u.refused.push_back("(no usable name)");
        return MG_FORM_FIELD_STORAGE_SKIP;
    }
    tWebUploadFilter filter = u.server->uploadFilter();
    const tString temporary = web::uploadTemporaryName(u.directory + name, ++uploadCounter);
    if ((filter && !filter(u.conn, filename, name.c_str())) || temporary.size() >= pathlen) {
        u.refused.push_back(name);
        return MG_FORM_FIELD_STORAGE_SKIP;
    }
    u.pending = u.directory + name;
    memcpy(path, temporary.c_str(), temporary.size() + 1);
    return MG_FORM_FIELD_STORAGE_STORE;
}

int fieldStored(const char* path, long long /*size*/, void* data) {
    tUpload& u = *static_cast<tUpload*>(data);
    // Durable as every save: the content synced before the rename, the
    // directory after it (moveIntoPlace removes the temporary file when the
    // rename fails).
    const bool synced = tFile::syncFile(path);
    if (!synced) tFile::removeFile(path);
    if (!synced || !tFile::moveIntoPlace(path, u.pending.c_str())) {
        kt::logf("web upload: cannot store %s", u.pending.c_str());
        u.refused.push_back(u.pending.fileName());
        return MG_FORM_FIELD_HANDLE_NEXT;
    }
    ++u.stored;
    if (tWebUploadHook hook = u.server->uploadHook()) hook(u.conn, u.pending.c_str());
    return MG_FORM_FIELD_HANDLE_NEXT;
}

} // namespace

int mg_upload(mg_connection* conn, const char* directory, tStringList* refused) {
    const mg_request_info* ri = mg_get_request_info(conn);
    auto* server = static_cast<const tWebServer*>(ri->user_data);
    if (!server || !directory) return 0;
    tUpload upload{conn, server, tString(directory).completePath(), tString(), 0, {}};
    mg_form_data_handler handler{};
    handler.field_found = &fieldFound;
    handler.field_store = &fieldStored;
    handler.user_data = &upload;
    mg_handle_form_request(conn, &handler);
    if (refused) *refused = upload.refused;
    return upload.stored;
}
