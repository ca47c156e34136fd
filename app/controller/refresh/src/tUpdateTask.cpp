/*
 * Holds display update requests and a queue of them, where every list method runs under the same
 * lock_. addUpdateTask builds a task and appends it unless a queued task already matches it;
 * getTask hands out and removes the oldest task; the other methods count, search or empty the
 * queue. Tasks match on the bare file name with the directory dropped, the logical display and the
 * invert flag, and on nothing else.
 */
#include "refresh/tUpdateTask.h"

#include "core/dfi_ovra_log.h"

tUpdateTask::tUpdateTask(const tString& filename, uint8_t logicalDisplay, bool clearScreen, bool invert,
                         bool removeFile, bool realtime, teUpdateSource updateSource, bool omitImageComparisson,
                         const tString& id, const tString& ttsText)
    : filename_(filename),
      logicalDisplay_(logicalDisplay),
      clearScreen_(clearScreen),
      invert_(invert),
      removeFile_(removeFile),
      realtime_(realtime),
      updateSource_(updateSource),
      omitImageComparisson_(omitImageComparisson),
      id_(id),
      ttsText_(ttsText) {}

void tUpdateTask::setInvalid() {
    // An empty file name together with the display marker makes the task invalid; the tests read
    // the marker back as logical display 255.
    filename_.clear();
    logicalDisplay_ = INVALID_DISPLAY;
}

bool tUpdateTask::compare(const tString& filename, uint8_t logicalDisplay, bool invert) const {
    // Only the bare names are compared, so "/work/dir/a.png" matches "a.png"; clearScreen, id,
    // speech text and the other flags play no part.
    return filename_.fileName() == filename.fileName() && logicalDisplay_ == logicalDisplay && invert_ == invert;
}

bool tUpdateTaskList::addUpdateTask(const tString& filename, uint8_t logicalDisplay, bool clearScreen, bool invert,
                                    bool removeFile, bool realtime, teUpdateSource updateSource,
                                    bool omitImageComparisson, const tString& id, const tString& ttsText) {
    // The task is built before the lock is taken, so the allocation happens outside the critical
    // section.
    auto task = std::make_unique<tUpdateTask>(filename, logicalDisplay, clearScreen, invert, removeFile, realtime,
                                              updateSource, omitImageComparisson, id, ttsText);
    tLockGuard guard(lock_, "addUpdateTask");
    // A matching task already in the queue wins: the new request is dropped with false and the
    // queued one keeps its id and flags.
    if (taskPresent_nts(*task)) return false;
    tasks_.push_back(std::move(task));
    return true;
}

bool tUpdateTaskList::getTask(tUpdateTask* task) {
    if (!task) return false;
    tLockGuard guard(lock_, "getTask");
    // On an empty queue the caller's task is left as it was.
    if (tasks_.empty()) return false;
    *task = *tasks_.front();
    tasks_.erase(tasks_.begin());
    return true;
}

void tUpdateTaskList::clearUpdateTasks() {
    // count() takes lock_ itself, so it is called before this method's guard is set up.
    dfi_ovra_log("plat: clear update tasks (count: %u)", static_cast<unsigned>(count()));
    tLockGuard guard(lock_, "clearUpdateTasks");
    tasks_.clear();
}

bool tUpdateTaskList::fileIsEnlisted(const tString& filename) {
    const tString name = filename.fileName();
    tLockGuard guard(lock_, "fileIsEnlisted");
    // Display and invert are ignored here: any queued task with the same bare name counts.
    for (const auto& t : tasks_)
        if (t->filenameWithoutPath() == name) return true;
    return false;
}

size_t tUpdateTaskList::count() {
    tLockGuard guard(lock_, "count");
    return tasks_.size();
}

// Takes no lock of its own; its caller addUpdateTask already holds lock_.
bool tUpdateTaskList::taskPresent_nts(const tUpdateTask& task) const {
    for (const auto& t : tasks_)
        if (t->compare(task)) return true;
    return false;
}
