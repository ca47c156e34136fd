#pragma once
// The text forms of the image information: fileInfo.xml (id, checksum and
// flags per image) and ttsInfo.xml (speech text per image), both with the
// root "imageInfo" and one "image" element per record.
#include <map>
#include <vector>

#include "core/tImageInfo.h"

tString imageInfoToXml(const std::vector<tImageInfo>& records);
tString ttsInfoToXml(const std::vector<tImageInfo>& records);

// The records of a fileInfo.xml, in file order, speech texts empty.  Names
// are reduced to bare file names; a name that is no safe bare name is
// skipped.  False when the text is no XML document.
bool readImageInfoXml(const tString& text, std::vector<tImageInfo>& out);
// The speech texts of a ttsInfo.xml by image name (the first element of a
// name counts).  False when the text is no XML document.
bool readTtsInfoXml(const tString& text, std::map<tString, tString>& textsByName);
