#pragma once
// The sign as a slave on the KELOS station bus of a station controller:
// the controller asks for state, humidity and temperatures, sets the bus
// address and the clock, downloads pictures in blocks into the file list
// and has one of them shown.  The bus protocol is the station-bus
// library's; this thread registers the handlers with it and polls it
// every 10 ms.  It is optional and the sign's program creates none; a
// creator hands in the controller's station-bus members as the callbacks.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "kelos/block_sequence.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tThread.h"

class pk_fileList;
struct tKelosLib;
struct tSystemState;

class pk_prot_kelos : public tThread {
public:
    using GetAddress = uint8_t (*)();
    using Receive = uint8_t (*)(uint8_t* buffer);
    using Send = uint16_t (*)(const uint8_t* buffer, uint16_t length);
    using SetNewAddress = void (*)(uint8_t address);
    using ShowImage = bool (*)(const tString& name, bool removeFile);
    using SetDateTime = uint8_t (*)(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                    uint8_t second, const char* source);
    using GetTemperatures = void (*)(double* display1, double* display2, short* caseTemperature);
    using BypassData = void (*)(const uint8_t* buffer, uint16_t length);
    using GetSystemState = void (*)(tSystemState* state);
    using OnStart = bool (*)(const char* name, uint16_t number);
    using OnData = bool (*)(const uint8_t* content, uint16_t size, uint16_t number, bool last, uint16_t block);

    // fileList and fileListLock belong to the creator and outlive the
    // slave; every use of the list holds the lock.  Starts the thread.
    pk_prot_kelos(GetAddress getAddress, Receive receive, Send send, SetNewAddress setNewAddress,
                  ShowImage showImage, SetDateTime setDateTime, pk_fileList* fileList,
                  tCriticalSection* fileListLock, GetTemperatures getTemperatures, BypassData bypassData,
                  GetSystemState getSystemState);
    ~pk_prot_kelos() override;

    // The library's time (ms) of the master's last frame; 0 before any.
    int64_t lastContact() const;

    // A graphic telegram in text form (kelos/graphic_part.h): "S" goes to
    // onStart with the name, the bytes of every kind to onData.  True when
    // acknowledged.
    bool handleKelosGraphicPart(const tString& telegram, OnStart onStart = &onInitFileDownload,
                                OnData onData = &onFileDownload);

    // The library's handlers; they reach the one slave of the process.
    static void onStateRequest();
    static void onShowGraphic(uint16_t number);
    static uint8_t onGetHumidity();
    static uint16_t onGetGraphicChecksum(char* buffer, uint16_t length, uint16_t number);
    // The file list makes a fresh entry of the name (its path dropped) at
    // number; only a picture with a safe name is taken.
    static bool onInitFileDownload(const char* name, uint16_t number);
    // Appends the block to the download it belongs to: the next block is
    // written, a repeated or older one acknowledged and dropped, a gap
    // refused; the last block completes the file.
    static bool onFileDownload(const uint8_t* content, uint16_t size, uint16_t number, bool last, uint16_t block);

protected:
    int loop() override;

private:
    bool startDownload(const tString& name, uint16_t number);
    bool appendBlock(const uint8_t* content, uint16_t size, uint16_t number, bool last, uint16_t block);
    void showGraphic(uint16_t number);
    uint16_t graphicChecksum(char* buffer, uint16_t length, uint16_t number);
    uint8_t humidity();

    static std::atomic<pk_prot_kelos*> s_instance;

    tKelosLib* bus_ = nullptr;  // the library's handle, ended in the destructor
    ShowImage showImage_;
    GetSystemState getSystemState_;
    pk_fileList* fileList_;           // the creator's, see the constructor
    tCriticalSection* fileListLock_;  // the creator's, see the constructor

    // The download under way: the bus and a caller of
    // handleKelosGraphicPart may both write.
    std::mutex downloadLock_;
    bool downloading_ = false;           // guarded by downloadLock_
    // After the last block only repetitions are acknowledged.
    bool downloadComplete_ = false;      // guarded by downloadLock_
    uint16_t downloadNumber_ = 0;        // guarded by downloadLock_
    uint32_t downloadOffset_ = 0;        // guarded by downloadLock_
    tKelosBlockSequence downloadBlocks_;  // guarded by downloadLock_
};
