#pragma once
// A display update request and the refresh engine's queue of them.  Any
// thread that wants a picture shown queues a task; the engine's thread takes
// the oldest one while it is idle, so at most one task is in work.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/controller_types.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tUpdateTask {
public:
    static constexpr uint8_t INVALID_DISPLAY = 255;

    tUpdateTask() = default;
    tUpdateTask(const tString& filename, uint8_t logicalDisplay, bool clearScreen, bool invert, bool removeFile,
                bool realtime, teUpdateSource updateSource, bool omitImageComparisson, const tString& id,
                const tString& ttsText);

    void set(const tUpdateTask& other) { *this = other; }
    void setInvalid();
    bool isValid() const { return !filename_.empty() && logicalDisplay_ != INVALID_DISPLAY; }
    // The same request: same bare file name, logical display and invert
    // flag; who asked and how does not count.
    bool compare(const tString& filename, uint8_t logicalDisplay, bool invert) const;
    bool compare(const tUpdateTask& other) const {
        return compare(other.filename_, other.logicalDisplay_, other.invert_);
    }

    const tString& filename() const { return filename_; }
    tString filenameWithoutPath() const { return filename_.fileName(); }
    const tString& id() const { return id_; }
    const tString& ttsText() const { return ttsText_; }
    uint8_t logicalDisplay() const { return logicalDisplay_; }
    teUpdateSource updateSource() const { return updateSource_; }
    bool clearScreen() const { return clearScreen_; }
    bool realtime() const { return realtime_; }
    bool invert() const { return invert_; }
    bool removeFile() const { return removeFile_; }
    bool omitImageComparisson() const { return omitImageComparisson_; }

private:
    tString filename_;
    uint8_t logicalDisplay_ = 0;
    bool clearScreen_ = false;
    bool invert_ = false;
    bool removeFile_ = false;
    bool realtime_ = false;
    teUpdateSource updateSource_ = UPD_SRC_NONE;
    bool omitImageComparisson_ = false;
    tString id_;
    tString ttsText_;
};

class tUpdateTaskList {
public:
    tUpdateTaskList() = default;
    ~tUpdateTaskList() { clearUpdateTasks(); }
    tUpdateTaskList(const tUpdateTaskList&) = delete;
    tUpdateTaskList& operator=(const tUpdateTaskList&) = delete;

    // False (nothing queued) when the same request already waits.
    bool addUpdateTask(const tString& filename, uint8_t logicalDisplay, bool clearScreen, bool invert,
                       bool removeFile, bool realtime, teUpdateSource updateSource, bool omitImageComparisson,
                       const tString& id, const tString& ttsText);
    // Moves the oldest task into *task; false, *task untouched, when the
    // list is empty or task is null.
    bool getTask(tUpdateTask* task);
    void clearUpdateTasks();
    // Whether any queued task shows this file, on whatever display.
    bool fileIsEnlisted(const tString& filename);
    size_t count();
    // The caller holds lock().
    bool taskPresent_nts(const tUpdateTask& task) const;
    tCriticalSection& lock() { return lock_; }

private:
    tCriticalSection lock_{"_ut"};
    std::vector<std::unique_ptr<tUpdateTask>> tasks_;  // oldest first, guarded by lock_
};
