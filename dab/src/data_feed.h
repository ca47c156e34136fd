#pragma once
// The raw data feed for local listeners: every received block, with the
// chip's reply description in front and the current service behind, goes to
// a numbered file and to every client of a TCP server.  The server listens
// on the loopback interface unless told otherwise: the feed carries
// unchecked broadcast bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chip_records.h"
#include "dab/dab_service.h"
#include "kt/tBlob.h"
#include "kt/tString.h"

class tServerSocket;

// Reply record (28 bytes, little-endian, padding zero) + payload + service
// record of `current` (all zero, no name, no applications when null).
tBlob dabFeedRecord(const _get_digital_service_data__data& block, const tDabService* current);

class cDabDataFeed {
public:
    static constexpr uint16_t kPort = 55510;
    // Files dab_1.bin .. dab_2000.bin, then again from 1.
    static constexpr unsigned kFileCycle = 2000;
    // All feed files together; a record that would pass it is not written.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    cDabDataFeed();
    ~cDabDataFeed();
    cDabDataFeed(const cDabDataFeed&) = delete;
    cDabDataFeed& operator=(const cDabDataFeed&) = delete;

    // Take effect at the next open; port 0 picks a free one.
    void setAddress(const tString& address) { address_ = address; }
    void setPort(uint16_t port) { port_ = port; }
    // Where the numbered files go; empty writes none.
    void setDirectory(const tString& directory) { directory_ = directory; }

    // Opens the server when it is not up, writes the next file, sends the
    // record to every client; the number of clients reached.
    int publish(const tBlob& record);
    uint16_t listeningPort() const;
    unsigned counter() const { return counter_; }

private:
    void writeFile(const tBlob& record);

    std::unique_ptr<tServerSocket> server_;
    tString address_ = "127.0.0.1";
    uint16_t port_ = kPort;
    tString directory_ = "/tmp";
    unsigned counter_ = 0;
    std::vector<size_t> fileBytes_ = std::vector<size_t>(kFileCycle + 1, 0);
    size_t totalBytes_ = 0;
};
