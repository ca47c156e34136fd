#pragma once
// The frame buffer cache: ready-to-send panel framebuffers for the pictures
// of the work directory, so that a display update only copies framebuffers
// instead of decoding and dithering at the moment a picture is shown.
//
// Its thread ("imgBuffer") scans the work directory and renders one file per
// pass for every logical display: bitmap images, PDF documents (first page)
// and XML page layouts are placed on the display's unit array, dithered as
// configured and cut into one framebuffer per e-paper port.  An entry keeps
// only those framebuffers, never the decoded picture.  Entries are found by
// file name (without directory) and logical display or frame id; a file whose
// change time moved is checked by content, and a layout is always rendered
// again.  The capacity is the configuration's "imgBufferCount"; a full cache
// replaces its least recently used entry.
//
// Callers on other threads take copies of the framebuffers through
// tFbcontainer.  The entry list has its own lock ("_vi"), held only for list
// work: decoding, layout, PDF conversion and dithering run outside it, so a
// lookup never waits for a rendering.  Renderings themselves take turns, so
// an unchanged file is never rendered twice when two threads ask for it at
// once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/image_operation_settings.h"
#include "core/system_state.h"
#include "core/tFbcontainer.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

class tDisplayUnitArray;
class tImage;
struct tFrame;
struct tImageBufEntry;

class pk_imgBuffer : public tThread {
public:
    using getImageOperationSettings_fn = void (*)(tstImageOperationSettings* out);
    // A new, empty framebuffer of the port's panel for the caller; null
    // when the port has none.
    using getPortNewFramebuffer_fn = std::unique_ptr<epdc_framebuffer> (*)(uint8_t port);
    // index -1 is the default logical display.
    using getDisplayArray_fn = bool (*)(tDisplayUnitArray* out, int index);
    using logicalDisplayCount_fn = uint16_t (*)();
    using frameById_fn = bool (*)(uint16_t id, tFrame* out);

    // Capacity when the configuration gives none, and its bounds.
    static constexpr int kDefaultCapacity = 50;
    static constexpr int kMinCapacity = 10;
    static constexpr int kMaxCapacity = 100;

    // Any callback may be null: the cache then does without (default
    // settings, no logical display, no port framebuffers, no frames).
    // methods is the controller's table and lives as long as the controller,
    // which outlives the cache.  The thread is started by the owner.
    pk_imgBuffer(const tString& workDir, getImageOperationSettings_fn getImageOperationSettings,
                 getPortNewFramebuffer_fn getPortNewFramebuffer, getDisplayArray_fn getDisplayArray,
                 logicalDisplayCount_fn logicalDisplayCount, frameById_fn frameById,
                 tstPkGeneralMethods* methods);
    // Stops the thread (5500 ms) and empties the cache.
    ~pk_imgBuffer() override;

    // Renders the file for the logical display (or frame id) and stores the
    // entry, replacing one of the same name and index.
    bool addFile_ts(tString file, uint8_t index);
    // Stores an already decoded image as the file's entry (the image is used
    // up: it may be left empty); the entry keeps the file's change time and
    // content hash, so it stays valid until the file itself changes.
    bool addImage_ts(const tString& file, tImage* image, uint8_t index);
    // Empties out, then fills it with copies of the entry's framebuffers;
    // true when an entry was found.  touch renews the entry's last use.  A
    // missing entry is rendered first when renderIfMissing is set.
    bool getFbForFile_ts(const tString& file, uint8_t index, bool touch, tFbcontainer* out, bool renderIfMissing);
    // Writes the contents of in back into the entry: the number of ports
    // written, -1 without container, name or entry.
    int updateFbForFile_ts(const tString& file, uint8_t index, tFbcontainer* in);
    // Whether an entry exists, without checking it against the file.
    bool imgBuffered_ts(tString file, uint8_t index);
    // Removes the first entry of that name, whatever its index.
    bool clearBufferdImage_ts(tString file);
    // Removes every entry whose name ends with ending (either case).
    bool clearBufferdImageByExtension_ts(tString ending);
    void clear_ts();
    bool fileIsNewerThanAtLeastOneBufferedFile_ts(const tString& file);
    // Bytes, as last computed by a pass that rendered nothing.
    unsigned memoryConsumption() const { return memoryConsumption_.load(); }

    // One scan of the work directory: renders at most one file (for every
    // logical display it lacks).  The thread runs it every pass; tests call
    // it directly.
    void checkImages_ts();
    // The remote-file step of a pass: every 5 s (10 s after the first pass)
    // the configured links are fetched again; on the program's first run the
    // local copies are removed before.
    void checkRemoteFiles();

protected:
    int loop() override;

private:
    struct tCanvas {
        tDisplayUnitArray* array;
        uint16_t left, top, width, height;
        bool frame;
    };

    enum class tRender { STORED, FAILED, UNLOADABLE };

    // The file's path for reading: a name inside the work directory, or
    // empty (logged) for one that would leave it.
    tString pathOf(const tString& file) const;
    // Renders unless an entry appeared while waiting for the turn; rendered
    // tells whether a rendering was attempted.
    bool renderIfMissing(const tString& file, uint8_t index, bool* rendered);
    // Renders and stores; an unloadable bitmap is only reported.
    tRender render(const tString& file, uint8_t index);
    // Deletes an unloadable bitmap from the work directory and journals it.
    void removeUnloadable(const tString& file);
    tRender renderBitmap(const tString& file, const tString& path, uint8_t index);
    bool renderPdf(const tString& file, const tString& path, uint8_t index);
    bool renderLayout(const tString& file, const tString& path, uint8_t index);
    // Fills array and canvas for a logical display or a frame id.
    bool chooseCanvas(uint8_t index, tDisplayUnitArray* array, tCanvas* canvas);
    // Places image (used up) on the canvas and assigns each active port's part
    // to a new framebuffer of the entry.
    void assignImageToArray(tImageBufEntry& entry, tImage& image, const tCanvas& canvas);

    // Entry list work; the caller holds listLock_.
    tImageBufEntry* lookup_nts(const tString& file, uint8_t index, bool touch);
    void addImgBufEntry_nts(std::unique_ptr<tImageBufEntry> entry);
    bool full_nts() const;
    void computeMemoryConsumption_nts();
    int capacity() const;

    tString workDir_;
    getImageOperationSettings_fn getImageOperationSettings_;
    getPortNewFramebuffer_fn getPortNewFramebuffer_;
    getDisplayArray_fn getDisplayArray_;
    logicalDisplayCount_fn logicalDisplayCount_;
    frameById_fn frameById_;
    tstPkGeneralMethods* methods_;  // the controller's table, see the constructor

    mutable tCriticalSection listLock_{"_vi"};
    std::vector<std::unique_ptr<tImageBufEntry>> entries_;  // guarded by listLock_

    // Held for a whole rendering (by addFile_ts and by the callers that
    // render only what is missing), so renderings take turns and a late one
    // cannot replace a newer entry; listLock_ is taken inside it, never the
    // other way round.
    std::mutex renderMutex_;
    // Read by renderings on any thread, written by the cache's own thread.
    mutable std::mutex settingsMutex_;
    tstImageOperationSettings settings_;

    tTimeout remoteTimer_{tTimeout::SECONDS};  // the cache's own thread only
    std::atomic<unsigned> memoryConsumption_{0};
};
