/*
 * Writes and reads two XML files of image records, both rooted at "imageInfo". One holds the
 * checksum and fallback flags, the other holds ttsText. Both writers share recordsToXml for the
 * name and id attributes. The image reader drops records whose name is not a safe bare file name.
 */
#include "core/image_info_file.h"

#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tXML.h"

namespace {

const char* boolText(bool b) { return b ? "true" : "false"; }

// Only what the directory could hold under that name; the rest is noise
// or worse.
bool bareName(const tString& raw, tString& name) {
    // Keeps only the last path component before the check; a refused name is logged and its record
    // skipped.
    name = raw.fileName();
    if (kt::isSafeBaseName(name)) return true;
    dfi_ovra_log("fLst: image info name '%s' refused", raw.c_str());
    return false;
}

} // namespace

namespace {

// Both files list one "image" element per record, named and numbered; each
// adds its own attributes after those two.
template <class AddAttributes>
tString recordsToXml(const std::vector<tImageInfo>& records, AddAttributes addAttributes) {
    tXML xml;
    xml.createRoot("imageInfo");
    const tXMLNode root = xml.first("/imageInfo");
    for (const tImageInfo& r : records) {
        const tXMLNode node = root.addChildUTF8("image");
        node.setAttrUTF8("name", r.name.c_str());
        node.setAttrUTF8("id", tString::fromUInt(r.id).c_str());
        addAttributes(node, r);
    }
    return xml.toText();
}

} // namespace

tString imageInfoToXml(const std::vector<tImageInfo>& records) {
    return recordsToXml(records, [](const tXMLNode& node, const tImageInfo& r) {
        node.setAttrUTF8("checksum", r.checksum.c_str());
        node.setAttrUTF8("slideshow", boolText(r.slideshow));
        node.setAttrUTF8("removeOnPcdiFallback", boolText(r.removeOnPcdiFallback));
        node.setAttrUTF8("removeTtsOnPcdiFallback", boolText(r.removeTtsOnPcdiFallback));
    });
}

tString ttsInfoToXml(const std::vector<tImageInfo>& records) {
    return recordsToXml(records, [](const tXMLNode& node, const tImageInfo& r) {
        node.setAttrUTF8("ttsText", r.ttsText.c_str());
    });
}

bool readImageInfoXml(const tString& text, std::vector<tImageInfo>& out) {
    tXML xml;
    if (!xml.parseText(text)) return false;
    for (const tXMLNode& node : xml.select("/imageInfo/image")) {
        tImageInfo r;
        if (!bareName(node.attrUTF8("name"), r.name)) continue;
        // An id that does not parse reads as 0.
        r.id = node.attrUTF8("id").toUInt64Def(0);
        r.checksum = node.attrUTF8("checksum");
        // slideshow and removeOnPcdiFallback are set only by the exact text "true".
        // removeTtsOnPcdiFallback is cleared only by "false", so a missing attribute leaves it
        // set.
        r.slideshow = node.attrUTF8("slideshow") == "true";
        r.removeOnPcdiFallback = node.attrUTF8("removeOnPcdiFallback") == "true";
        r.removeTtsOnPcdiFallback = node.attrUTF8("removeTtsOnPcdiFallback") != "false";
        out.push_back(std::move(r));
    }
    return true;
}

bool readTtsInfoXml(const tString& text, std::map<tString, tString>& textsByName) {
    tXML xml;
    if (!xml.parseText(text)) return false;
    for (const tXMLNode& node : xml.select("/imageInfo/image[@name]"))
        textsByName.emplace(node.attrUTF8("name"), node.attrUTF8("ttsText"));
    return true;
}
