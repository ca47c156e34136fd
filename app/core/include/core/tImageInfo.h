#pragma once
// The settings the file list keeps for one stored image, copied by value
// between the file list and its callers.
#include <cstdint>

#include "kt/tString.h"

struct tImageInfo {
    tString name;                         // bare file name in the image directory
    uint64_t id = 0;                      // the server's image id; 0 when it gave none
    tString checksum;                     // SHA-1 text of the file; may be empty
    tString ttsText;                      // spoken when the image is shown
    bool slideshow = false;
    bool removeOnPcdiFallback = false;    // delete the image when the customer interface falls back
    bool removeTtsOnPcdiFallback = true;  // empty its speech text then
    bool buffered = false;                // filled by the controller; never stored
};
