// The multipart upload: each file is written beside its final place under
// a temporary name and renamed when it is complete, so neither a client's
// name nor a cut transfer ever leaves a file behind.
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
};

std::atomic<unsigned> uploadCounter{0};

int fieldFound(const char* /*key*/, const char* filename, char* path, size_t pathlen, void* data) {
    tUpload& u = *static_cast<tUpload*>(data);
    if (!filename || !*filename) return MG_FORM_FIELD_STORAGE_SKIP;  // an ordinary form field
    const tString name = web::uploadName(filename);
    if (name.empty()) {
        kt::logf("web upload: file refused, no usable name (%u bytes)", static_cast<unsigned>(strlen(filename)));
        return MG_FORM_FIELD_STORAGE_SKIP;
    }
    tWebUploadFilter filter = u.server->uploadFilter();
    if (filter && !filter(u.conn, filename, name.c_str())) return MG_FORM_FIELD_STORAGE_SKIP;
    u.pending = u.directory + name;
    // '~' never survives the name cleaning: no upload can be named like this.
    const tString temporary = u.pending + ".~up" + tString::fromUInt(++uploadCounter);
    if (temporary.size() >= pathlen) return MG_FORM_FIELD_STORAGE_SKIP;
    memcpy(path, temporary.c_str(), temporary.size() + 1);
    return MG_FORM_FIELD_STORAGE_STORE;
}

int fieldStored(const char* path, long long /*size*/, void* data) {
    tUpload& u = *static_cast<tUpload*>(data);
    if (!tFile::renameFile(path, u.pending.c_str())) {
        tFile::removeFile(path);
        kt::logf("web upload: cannot store %s", u.pending.c_str());
        return MG_FORM_FIELD_HANDLE_NEXT;
    }
    ++u.stored;
    if (tWebUploadHook hook = u.server->uploadHook()) hook(u.conn, u.pending.c_str());
    return MG_FORM_FIELD_HANDLE_NEXT;
}

} // namespace

int mg_upload(mg_connection* conn, const char* directory) {
    const mg_request_info* ri = mg_get_request_info(conn);
    auto* server = static_cast<const tWebServer*>(ri->user_data);
    if (!server || !directory) return 0;
    tUpload upload{conn, server, tString(directory).completePath(), tString()};
    mg_form_data_handler handler{};
    handler.field_found = &fieldFound;
    handler.field_store = &fieldStored;
    handler.user_data = &upload;
    mg_handle_form_request(conn, &handler);
    return upload.stored;
}
