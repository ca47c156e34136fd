#pragma once
// Texts from a browser that the server turns into names and header values.
#include "kt/tString.h"

namespace web {

// The name an uploaded file is stored under: the client's name without any
// directory, every character but letters, digits, '.', '_' and '-' made
// '_', leading dots dropped, at most 128 characters (the end with the
// extension kept).  Empty when nothing usable is left.
tString uploadName(const tString& clientName);

// The temporary name an upload to path is written under until it is
// complete: path, ".~up" and number.  '~' never survives uploadName, so no
// upload is named like this.
tString uploadTemporaryName(const tString& path, unsigned number);
// Whether a file name is such a temporary name (one a crash left behind).
bool isUploadTemporary(const tString& fileName);

// Percent-encodes everything but letters, digits and "-._~/:?=&#", so the
// text is safe inside a header value (no CR, LF, ';', ',' or space).
tString headerValueEncode(const tString& text);

// The host of a Host header ("name", "name:port", "[v6]", "[v6]:port")
// without its port, for a redirect to another port of the same host.
// Empty unless it is a plain name or address.
tString hostWithoutPort(const tString& hostHeader);

} // namespace web
