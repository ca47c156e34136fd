#pragma once
// The bytes of one encoded message: a tBlob that the message classes write
// their fields into and read them back from.
#include "kt/tBlob.h"

class pk_serializer : public tBlob {
public:
    enum teSerDirection { SER_WRITE = 0, SER_READ = 1 };
    using tBlob::tBlob;
};
