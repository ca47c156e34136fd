#pragma once
// What the customer device interface asks of the controller beyond the
// callback table: the controller hands these over when it creates the
// interface.  Any of them may be null; the request that needs a missing one
// is answered with its failure code.
#include <cstdint>

#include "kt/tString.h"

class tBlob;

struct tPcdiCalls {
    // Removes a file of the work or the system-image directory.
    bool (*fileRemove)(const tString& file, bool systemImage, const char* source) = nullptr;
    // Clears the speech text of an image (or of its alternative for visually
    // handicapped users).
    void (*removeTts)(const tString& file, bool ofVhcmImage) = nullptr;
    // One line of this interface for the program log.
    void (*log)(const tString& text) = nullptr;
    // Draws an image part into the reference image's framebuffers.
    bool (*includePart)(tString& referenceName, const tString& partName, tBlob& content, int x, int y,
                        bool clearOverlay) = nullptr;
    bool (*setTime)(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                    const char* source) = nullptr;
    bool (*epdcState)() = nullptr;
    // The files the OpenVPN tunnels name (CA, certificate, key, ovpn): the
    // customer system may neither read, replace nor remove them.
    tStringList (*vpnFiles)() = nullptr;
};
