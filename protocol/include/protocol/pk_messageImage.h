#pragma once
// The image message: the server sends image files (or asks for the shown
// content, or for the list of known images) and gets the same message
// back, filled by the device.
#include <deque>
#include <vector>

#include "kt/tBlob.h"
#include "protocol/pk_message.h"

class pk_msgFile {
public:
    enum teType : uint8_t { TYPE_PNG = 0, TYPE_JPG = 1, TYPE_PDF = 2, TYPE_7Z = 3, TYPE_XML = 4 };
    static constexpr uint8_t kTypeUnknown = 0xff;

    uint64_t id = 0;
    tString name;
    uint8_t type = TYPE_PNG;
    tString mimeType;
    std::vector<uint8_t> content;
    tString checksum;

    // The type code of a MIME type text (kTypeUnknown for others).
    static uint8_t typeOfMime(const tString& mime);
    // ".png", ".jpg", ".pdf", ".7z", ".xml"; "." for another code.
    static const char* extension(uint8_t type);

    // Writes the content into the directory, atomically.  The file is
    // named "image_id" + id + extension when name is empty, else name,
    // which must be a bare file name.  An existing file is kept unless
    // overwrite is set.  The path, or empty (with a log line) on failure.
    tString saveToDir(const tString& directory, bool overwrite, const tString& name) const;

    void fields(pk_fieldVisitor& v);
};

class pk_messageImage : public pk_message {
public:
    static constexpr size_t kMaxFiles = 256;

    explicit pk_messageImage(unsigned version) : pk_message(TYPE_IMAGE, version) {}

    bool getSendFramebufferContent() const { return sendFbc_; }
    void setSendFramebufferContent(bool on) { sendFbc_ = on; }
    bool getRemoveImagesNotRelatedToSchedules() const { return removeUnrelated_; }
    void setRemoveImagesNotRelatedToSchedules(bool on) { removeUnrelated_ = on; }

    // A file with content (the type code follows the MIME type); false when full.
    bool addFile(uint64_t id, const tString& name, const tString& mimeType, const tBlob& content);
    // A file known by name and checksum only; false when full.
    bool addFile(uint64_t id, const tString& name, const tString& checksum);
    // A whole file record; false when full.
    bool addFile(const pk_msgFile& file);
    void clearFiles() { files_.clear(); }
    unsigned fileCount() const { return static_cast<unsigned>(files_.size()); }
    const pk_msgFile* getFile(unsigned index) const { return index < files_.size() ? &files_[index] : nullptr; }

    void fields(pk_fieldVisitor& v) override;

private:
    bool sendFbc_ = false;
    bool removeUnrelated_ = false;
    std::deque<pk_msgFile> files_;
};
