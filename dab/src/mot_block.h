#pragma once
// One MOT data block (a data group of the MOT component): a header
// announces a file, a body segment is added to it.
#include <cstddef>
#include <cstdint>

#include "crc16.h"
#include "kt/tBlob.h"
#include "kt/tString.h"
#include "mot_files.h"

using MotFileCallback = void (*)(tBlob*, unsigned short, tString);
using MotErrorCallback = void (*)(unsigned short, tString);

// The ContentName of a MOT header (the last one found), bounded by the group.
// False when there is none.
bool motContentName(const u8* data, size_t length, tString* name);

// The broadcast name as a base name we may store: '/' and every character
// other than a letter, digit, '.', '_' or '-' becomes '_'.  False when the
// result is still no safe base name (empty, only dots, too long).
bool motSafeFileName(const tString& broadcast, tString* name);

// True when the block was consumed (a header that created a file, or a
// stored segment).
bool receiveMotBlock(dab_mot_files* files, const u8* data, size_t length, MotFileCallback file,
                     MotErrorCallback motError);

// A file not complete this long after its header is dropped.
constexpr int64_t kMotFileTimeoutSeconds = 600;

// Hands every complete file to `file` as (content, transport id, name) and
// removes it; drops files older than kMotFileTimeoutSeconds.
void deliverMotFiles(dab_mot_files* files, MotFileCallback file);
