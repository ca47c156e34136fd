#pragma once
// What the DAB+ form may change.  The rendering engine is a program the
// sign runs, and the scheduler deletes its output file after each run, so a
// form must not point either anywhere outside the sign's own files:
//  - the script is an existing file directly in the work directory's "bin";
//  - the test file and the output directory lie inside the work directory;
//  - the output file is a plain name.
// An empty text switches the setting off and is always accepted.  A field
// the form does not send keeps the stored value; a number that is not one,
// or does not fit its setting, is refused.  A refused form changes nothing.
#include "core/tParam.h"
#include "kt/tString.h"

class tWebQuery;

namespace webconfig {

// The record's fields changed by query; the reason of a refusal, empty when
// the form was taken (dab then holds the new settings).
tString applyDabForm(const tWebQuery& query, const tString& workDirectory, tDabConfig& dab);

// The 35 Band III channels offered, from 5A to 12D.
struct tDabChannel {
    const char* text;
    uint32_t kHz;
};
extern const tDabChannel kDabChannels[35];

} // namespace webconfig
