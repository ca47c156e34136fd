#pragma once
// What kind of file a work-directory name is, by the end of the name.
#include "kt/tString.h"

namespace ovra {

bool file_isPng(const tString& name);
bool file_isSvg(const tString& name);  // also needs the image library's SVG support
bool file_isImage(const tString& name);
bool file_isPdf(const tString& name);
bool file_isRealtimeXml(const tString& name);
bool file_isXml(const tString& name);
// A file the sign can display: an image, a PDF or a realtime XML.
bool img_isSupported(const tString& name);

} // namespace ovra
