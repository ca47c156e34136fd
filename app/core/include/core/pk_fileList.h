#pragma once
// The controller's model of the image directory: the displayable files,
// each with a 16-bit number that the station bus's numbered transfer
// addresses, and the per-image information kept in fileInfo.xml and
// ttsInfo.xml of that directory.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/tImageInfo.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class pk_file {
public:
    pk_file(const tString& name, uint16_t number) : name(name), number(number) {}
    tString name;          // bare file name
    bool complete = true;  // false while a numbered transfer writes it
    uint16_t number;
};

class pk_fileList {
public:
    using AcceptFunction = bool (*)(const tString& name);
    using RemoveFunction = bool (*)(const tString& name, bool systemImage, const char* reason);

    // Cleared by the controller after its last save before the program
    // ends; the two info files are written only while it is set.
    bool savingAllowed = true;

    // accept decides which files are displayable, remove deletes an image;
    // either may be null.
    pk_fileList(tString imageDirectory, AcceptFunction accept, RemoveFunction remove);
    ~pk_fileList();
    pk_fileList(const pk_fileList&) = delete;
    pk_fileList& operator=(const pk_fileList&) = delete;

    // Re-reads the information and the directory, deleting what interrupted
    // transfers left behind; the number of entries.
    unsigned loadDirectory();
    pk_file* add(const tString& name);
    pk_file* get(const tString& name);
    bool enlisted(const tString& name) { return get(name) != nullptr; }
    void clear();
    uint16_t count() const { return uint16_t(files_.size()); }
    pk_file* getFileByNumber(uint16_t number);
    tString filename(uint16_t number);

    // Numbered transfer.  The name comes from the station bus: only a safe
    // bare name is taken.
    bool createNewFile(const tString& name, uint16_t number);
    uint16_t checkNumber(uint16_t number);
    // Writes the bytes at offset of the entry's temporary file; a chunk
    // that would leave a gap is refused (null).
    pk_file* addToFile(const unsigned char* data, uint16_t length, uint16_t number, uint32_t offset);
    bool completeFileCreation(uint16_t number);
    tString checksum(uint16_t number);

    // Image information.
    bool loadImageInfoList();
    bool saveImageInfoList(bool noChangeNotice, bool saveMeta, bool saveTts);
    void refreshImgInfoList(bool noChangeNotice);
    void onPcdiFallback();
    bool getFileConfig(const tString& name, tImageInfo* out);
    bool setFileConfig(const tImageInfo* info, bool noChangeNotice, bool saveMeta, bool saveTts);
    void addImageInfo(const tString& name, uint64_t id, const tString& ttsText);
    void addImageInfo(const tString& name, uint64_t id, const tString& checksum, const tString& ttsText,
                      bool slideshow, bool removeOnPcdiFallback, bool removeTtsOnPcdiFallback);
    bool updateTtsTextForImage_ts(const tString& name, const tString& text, bool noChangeNotice);
    bool getImageInfo(unsigned index, tString& name, uint64_t& id, tString& checksum);
    std::vector<uint64_t> getImageUidList();
    void clearImageInfoList();

    // True once after a save changed one of the info files.
    bool configChanged();
    tString configChanged_timeStamp();

    const tString& directory() const { return directory_; }

private:
    uint16_t lowestFreeNumber() const;
    tImageInfo* info_nts(const tString& name);
    bool imageExists(const tString& name) const;
    bool dropVanished_nts();
    bool saveIfChanged(const char* file, const tString& text, bool noChangeNotice, const char* logLine);

    tString directory_;
    AcceptFunction accept_;
    RemoveFunction remove_;
    std::vector<std::unique_ptr<pk_file>> files_;  // serialised by the controller's lock
    tCriticalSection lock_{"_fi"};                 // guards the records and the change notice
    std::vector<tImageInfo> records_;
    std::mutex saveMutex_;                         // one save of the info files at a time
    bool changed_ = false;
    tString changeTime_;
};
