/*
 * Runs the sign's side of the station bus. The constructor hands the creator's callbacks and the
 * static handlers to the bus library, publishes the object in s_instance and starts the thread,
 * whose loop polls the library every 10 ms. Each static handler except the state request loads
 * s_instance and forwards to a member function; with no slave it does nothing, refuses or answers
 * a neutral value. A download runs through startDownload and then appendBlock once per block, both
 * under downloadLock_ and then the creator's file-list lock. tKelosBlockSequence decides which
 * blocks are written, and text graphic telegrams take the same path through
 * handleKelosGraphicPart.
 */
#include "kelos/pk_prot_kelos.h"

#include <algorithm>
#include <cstring>

#include "core/dfi_ovra_log.h"
#include "core/pk_fileList.h"
#include "core/system_state.h"
#include "kelos/graphic_part.h"
#include "kt/tTime.h"
#include "stationbus/lib_kelos.h"

namespace {
constexpr const char* kApplicationVersion = "2.39.0.1933 - REL 94";
constexpr int kPassMs = 10;
} // namespace

// The library calls plain functions, so the handlers reach the object only through this pointer.
// It is set once registration is done and cleared in the destructor.
std::atomic<pk_prot_kelos*> pk_prot_kelos::s_instance{nullptr};

pk_prot_kelos::pk_prot_kelos(GetAddress getAddress, Receive receive, Send send, SetNewAddress setNewAddress,
                             ShowImage showImage, SetDateTime setDateTime, pk_fileList* fileList,
                             tCriticalSection* fileListLock, GetTemperatures getTemperatures, BypassData bypassData,
                             GetSystemState getSystemState)
    : tThread(false, "kelos"),
      showImage_(showImage),
      getSystemState_(getSystemState),
      fileList_(fileList),
      fileListLock_(fileListLock) {
    // A null handle is only logged; registration and the thread still go ahead with it.
    bus_ = lib_kelos_init(send, receive, getAddress, kApplicationVersion);
    if (!bus_) dfi_ovra_log("kelos: station bus not initialised, the line is missing");
    lib_kelos_registerOnStateRequest(bus_, &pk_prot_kelos::onStateRequest);
    lib_kelos_registerOnShowGrphic(bus_, &pk_prot_kelos::onShowGraphic);
    lib_kelos_registerOnSetNewKelosAddress(bus_, setNewAddress);
    lib_kelos_registerOnGetHumidity(bus_, &pk_prot_kelos::onGetHumidity);
    lib_kelos_registerOnGetGraphicChecksum(bus_, &pk_prot_kelos::onGetGraphicChecksum);
    lib_kelos_registerOnSetDateTime(bus_, setDateTime);
    lib_kelos_registerOnInitFileDownload(bus_, &pk_prot_kelos::onInitFileDownload);
    lib_kelos_registerOnFileDownload(bus_, &pk_prot_kelos::onFileDownload);
    lib_kelos_registerOnGetTemeratures(bus_, getTemperatures);
    lib_kelos_registerOnBypassKelosData(bus_, bypassData);
    // Published before the thread starts, so the first poll can already reach the handlers.
    s_instance.store(this);
    start();
}

pk_prot_kelos::~pk_prot_kelos() {
    // The thread stops first, so no poll is running when the pointer is cleared and the library is
    // ended.
    stopAndWaitForExit(500);
    s_instance.store(nullptr);
    // A handler that took the pointer just before may still be running.
    tTime::sleep(150);
    lib_kelos_exit(bus_);
}

int pk_prot_kelos::loop() {
    // The library gets the current time in ms with each poll; lastContact reports times on this
    // clock.
    lib_kelos_poll(bus_, tTime::sysTime_ms());
    stayIdle(kPassMs);
    return 1;
}

int64_t pk_prot_kelos::lastContact() const { return lib_kelos_lastContact(bus_); }

// ---- handlers ---------------------------------------------------------------

void pk_prot_kelos::onStateRequest() { dfi_ovra_log("kelos: state request"); }

void pk_prot_kelos::onShowGraphic(uint16_t number) {
    if (pk_prot_kelos* self = s_instance.load()) self->showGraphic(number);
}

uint8_t pk_prot_kelos::onGetHumidity() {
    pk_prot_kelos* self = s_instance.load();
    // With no slave the answer is kNoHumidity, which the tests expect as 200.
    return self ? self->humidity() : tSystemState::kNoHumidity;
}

uint16_t pk_prot_kelos::onGetGraphicChecksum(char* buffer, uint16_t length, uint16_t number) {
    pk_prot_kelos* self = s_instance.load();
    return self ? self->graphicChecksum(buffer, length, number) : 0;
}

bool pk_prot_kelos::onInitFileDownload(const char* name, uint16_t number) {
    pk_prot_kelos* self = s_instance.load();
    // A null name is refused before any tString is built from it.
    return self && name && self->startDownload(tString(name), number);
}

bool pk_prot_kelos::onFileDownload(const uint8_t* content, uint16_t size, uint16_t number, bool last,
                                   uint16_t block) {
    pk_prot_kelos* self = s_instance.load();
    if (!self) {
        dfi_ovra_log("kelos: block %u of file %u refused, no station-bus slave", unsigned(block), unsigned(number));
        return false;
    }
    return self->appendBlock(content, size, number, last, block);
}

void pk_prot_kelos::showGraphic(uint16_t number) {
    if (!fileList_) return;
    tString name;
    {
        tLockGuard guard(*fileListLock_, "kelos show");
        // Only the name is taken under the lock, so showing the image runs without holding the
        // file list.
        name = fileList_->filename(number).fileName();
    }
    if (name.empty()) {
        dfi_ovra_log("kelos: show graphic %u: no such file", unsigned(number));
        return;
    }
    if (showImage_) showImage_(name, false);
}

uint8_t pk_prot_kelos::humidity() {
    tSystemState state;
    if (!getSystemState_) return tSystemState::kNoHumidity;
    getSystemState_(&state);
    return state.humidity_percent;
}

uint16_t pk_prot_kelos::graphicChecksum(char* buffer, uint16_t length, uint16_t number) {
    if (!fileList_ || !buffer || length == 0) return 0;
    tString sum;
    {
        tLockGuard guard(*fileListLock_, "kelos checksum");
        sum = fileList_->checksum(number);
    }
    // The checksum text is cut to the caller's buffer, and no terminator is added: with length 6
    // exactly six characters are copied and 6 is returned.
    const uint16_t copied = uint16_t(std::min<size_t>(sum.size(), length));
    std::memcpy(buffer, sum.c_str(), copied);
    return copied;
}

// Takes downloadLock_ before the file-list lock, in the same order as appendBlock. Every start
// resets the download state, so even a refused start ends the download that was under way.
bool pk_prot_kelos::startDownload(const tString& name, uint16_t number) {
    if (!fileList_) return false;
    const tString bare = name.fileName();
    bool created = false;
    {
        std::lock_guard<std::mutex> download(downloadLock_);
        {
            tLockGuard guard(*fileListLock_, "kelos download");
            created = fileList_->createNewFile(bare, number);
        }
        // Only a created entry opens the download; otherwise every following block is refused as
        // belonging to no download.
        downloading_ = created;
        downloadComplete_ = false;
        downloadNumber_ = number;
        downloadOffset_ = 0;
        downloadBlocks_.restart();
    }
    dfi_ovra_log("kelos: download of file %u '%s' %s", unsigned(number), bare.c_str(),
                 created ? "started" : "refused");
    return created;
}

// The checks run in a fixed order: data present, then the running file, then the block sequence,
// then completion. Because repetitions are judged before completion, a repeated last block is
// still acknowledged.
bool pk_prot_kelos::appendBlock(const uint8_t* content, uint16_t size, uint16_t number, bool last, uint16_t block) {
    if (!fileList_ || !content || size == 0) {
        dfi_ovra_log("kelos: block %u of file %u refused: no data", unsigned(block), unsigned(number));
        return false;
    }
    std::lock_guard<std::mutex> download(downloadLock_);
    if (!downloading_ || downloadNumber_ != number) {
        dfi_ovra_log("kelos: block %u of file %u refused: no download of that file", unsigned(block),
                     unsigned(number));
        return false;
    }
    switch (downloadBlocks_.check(block)) {
    case tKelosBlockSequence::REPEATED:
        dfi_ovra_log("kelos: block %u of file %u repeated, ignored", unsigned(block), unsigned(number));
        return true;
    case tKelosBlockSequence::GAP:
        dfi_ovra_log("kelos: block %u of file %u refused: blocks missing", unsigned(block), unsigned(number));
        return false;
    case tKelosBlockSequence::NEXT:
        break;
    }
    // Reached only by a NEXT block, so after the last block any new block is refused.
    if (downloadComplete_) {
        dfi_ovra_log("kelos: block %u of file %u refused: file complete", unsigned(block), unsigned(number));
        return false;
    }
    tLockGuard guard(*fileListLock_, "kelos block");
    // downloadOffset_ is the byte position where this block goes, the total size of the blocks
    // written so far.
    pk_file* file = fileList_->addToFile(content, size, number, downloadOffset_);
    if (!file) {
        dfi_ovra_log("kelos: block %u of file %u refused: cannot append", unsigned(block), unsigned(number));
        return false;
    }
    // The block is counted only after the append succeeded, so after a failed append the same
    // block is judged NEXT again when resent.
    downloadBlocks_.accept(block);
    downloadOffset_ += size;
    dfi_ovra_log("kelos: block received, size %u, file %u, block %u", unsigned(size), unsigned(number),
                 unsigned(block));
    if (!last) return true;
    // Set before completing, so even a failed completion refuses any further blocks.
    downloadComplete_ = true;
    // The name is taken from the entry before completion and used in both log lines.
    const tString name = file->name;
    if (!fileList_->completeFileCreation(number)) {
        dfi_ovra_log("kelos: file %s could not be completed", name.c_str());
        return false;
    }
    dfi_ovra_log("kelos: file %s received", name.c_str());
    return true;
}

bool pk_prot_kelos::handleKelosGraphicPart(const tString& telegram, OnStart onStart, OnData onData) {
    tKelosGraphicPart part;
    if (!parseKelosGraphicPart(telegram, &part)) {
        dfi_ovra_log("kelos: graphic telegram refused: malformed");
        return false;
    }
    // For "S" the start runs first; its bytes then go to onData with the start's block number,
    // which begins the count. "039998Sa.png|024142" starts file 3 and writes block 9998.
    if (part.kind == 'S') {
        if (!onStart || !onStart(part.name.c_str(), part.file)) return false;
        // A start may carry no bytes; the first data block then begins the count.
        if (part.bytes.empty()) return true;
    }
    // The byte count has two hex digits, so it is at most 255 and fits the uint16_t size. Only "L"
    // marks the last block.
    return onData && onData(part.bytes.data(), uint16_t(part.bytes.size()), part.file, part.kind == 'L', part.block);
}
