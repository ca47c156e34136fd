#pragma once
// The local name of a picture fetched from a remote link: the link's last
// path element, when that is a safe base name of a displayable picture that
// is not one of the program's own files.  Empty otherwise, so a link can
// never name (and so replace or remove) cfg.xml, a schedule or anything
// outside the work directory.
#include "kt/tString.h"

namespace ovra {

tString remoteFileName(const tString& link);

} // namespace ovra
