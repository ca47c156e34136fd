/*
 * File records of the image message: each has an id, a name, a type code derived from its MIME
 * type, the MIME text, its bytes and a checksum. saveToDir writes a record's bytes into a
 * directory, under a given bare name or under one made from the id and the type's extension. The
 * image message holds at most kMaxFiles records, added either with content or with only a
 * checksum.
 */
#include "protocol/pk_messageImage.h"

#include <cstdio>

#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "pk_log.h"

uint8_t pk_msgFile::typeOfMime(const tString& mime) {
    // Matching ignores case, since the text is lowered first; anything not listed gives
    // kTypeUnknown.
    tString m = mime.toLower();
    if (m == "image/png") return TYPE_PNG;
    if (m == "image/jpeg" || m == "image/jpg") return TYPE_JPG;
    if (m == "application/pdf") return TYPE_PDF;
    if (m == "application/x-7z-compressed") return TYPE_7Z;
    if (m == "application/xml" || m == "text/xml") return TYPE_XML;
    return kTypeUnknown;
}

const char* pk_msgFile::extension(uint8_t type) {
    switch (type) {
    case TYPE_PNG: return ".png";
    case TYPE_JPG: return ".jpg";
    case TYPE_PDF: return ".pdf";
    case TYPE_7Z: return ".7z";
    case TYPE_XML: return ".xml";
    // The lone dot for unknown types is what saveToDir recognises by its second character being
    // the terminator.
    default: return ".";
    }
}

tString pk_msgFile::saveToDir(const tString& directory, bool overwrite, const tString& fileName) const {
    tString base = fileName;
    if (base.empty()) {
        // An unknown type is still saved and only noted; for id 7 the name becomes "image_id7.".
        if (extension(type)[1] == '\0') std::printf("unsupported mime type: %u\r\n", unsigned(type));
        base = tString("image_id") + tString::fromUInt(id) + extension(type);
    } else if (!kt::isSafeBaseName(base)) {
        pk_logf("file name \"%s\" is not a bare file name, not saved", base.c_str());
        return tString();
    }
    tString path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += base;
    // Without overwrite an existing file counts as saved: its path is returned, and its content is
    // neither compared nor replaced.
    if (!overwrite && tFileInfo::exists(path.c_str())) return path;
    if (!tFile::writeFileAtomic(path.c_str(), content.data(), content.size())) {
        pk_logf("writing %s failed", path.c_str());
        // An empty path is the failure result of both refusing branches.
        return tString();
    }
    return path;
}

void pk_msgFile::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "id", 1, id);
    pk_field(v, 2, "name", 1, name);
    pk_field(v, 3, "type", 1, type);
    pk_field(v, 4, "mimeType", 2, mimeType);
    pk_field(v, 5, "content", 1, content);
    pk_field(v, 6, "checksum", 3, checksum);
}

bool pk_messageImage::addFile(const pk_msgFile& file) {
    if (files_.size() >= kMaxFiles) return false;
    files_.push_back(file);
    return true;
}

bool pk_messageImage::addFile(uint64_t id, const tString& name, const tString& mimeType, const tBlob& content) {
    pk_msgFile f;
    f.id = id;
    f.name = name;
    f.mimeType = mimeType;
    // The type code always follows the MIME text; callers cannot set it here.
    f.type = pk_msgFile::typeOfMime(mimeType);
    f.content = content.bytes();
    return addFile(f);
}

bool pk_messageImage::addFile(uint64_t id, const tString& name, const tString& checksum) {
    pk_msgFile f;
    f.id = id;
    f.name = name;
    f.checksum = checksum;
    return addFile(f);
}

void pk_messageImage::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "sendFramebufferContent", 1, sendFbc_);
    pk_field(v, 2, "removeImagesNotRelatedToSchedules", 2, removeUnrelated_);
    pk_field(v, 3, "files", 1, files_, kMaxFiles);
}
