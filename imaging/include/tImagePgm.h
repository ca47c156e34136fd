#pragma once
// Binary PGM ("P5") in the panel's grey levels, and the PGM header reader.
#include "tImage.h"

class tFile;

class tImagePgm : public tImage {
public:
    // 0: one byte per pixel (maximum 255); 1: two pixels per byte (maximum 15).
    enum tePgmMode { PGM_MODE_BYTE = 0, PGM_MODE_NIBBLE = 1 };

    explicit tImagePgm(tePgmMode mode = PGM_MODE_BYTE) : m_mode(mode) {}
    ~tImagePgm() override = default;

    // Writes the image as binary PGM of the mode; false when there are no
    // pixels or the file cannot be written.
    bool save(const tString& path) const;
    // save to the file `name` names.
    bool save() const { return save(name); }

    tePgmMode mode() const { return m_mode; }

private:
    tePgmMode m_mode;
};

// Header of a binary PGM: type 2 for binary grey.
struct pnm_header {
    int type;
    int maxValue;
    int width;
    int height;
};

// Reads "P5", width, height and maximum value; true when width and height
// are positive and the maximum value lies in 1..255.
bool pnm_read_header(tFile& file, pnm_header* header);
// The next decimal number of a PNM header ("#" comments skipped); -1 at the
// end of the file.  Numbers beyond 10^9 read as INT32_MAX.
int pgm_read_int(tFile& file);
// Appends the text to an open file when it is not empty.
bool addToFile(tFile& file, const tString& text);
