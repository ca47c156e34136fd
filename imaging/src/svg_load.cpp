// Loading SVG documents into an image: parse, build the tree, draw.
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tXML.h"
#include "tImageFreetype.h"
#include "tSimpleSvg.h"

namespace {

// This namespace is bound to the prefix "ns", which every XPath query below uses.
const char* const kSvgNamespace = "http://www.w3.org/2000/svg";

// Documents being rendered on this thread, outermost first (resolved paths
// of files; an image element may load another SVG file).
thread_local std::vector<std::string> t_openFiles;
// t_openFiles and t_nesting are thread_local, so renderings on different threads neither see nor
// limit each other.
thread_local int t_nesting = 0;

// Both guards undo their change in the destructor, so the counters unwind on every return path,
// including early failures.
struct tNestingGuard {
    tNestingGuard() { ++t_nesting; }
    ~tNestingGuard() { --t_nesting; }
};

struct tOpenFileGuard {
    explicit tOpenFileGuard(const std::string& path) { t_openFiles.push_back(path); }
    ~tOpenFileGuard() { t_openFiles.pop_back(); }
};

// Trims the text, then drops one pair of matching outer quotes: "'Arial'" gives Arial, while a
// mismatched pair is kept as it is.
tString unquote(const tString& text) {
    tString t = text.trim();
    if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && t.back() == t[0]) t = t.substr(1, t.size() - 2);
    return t;
}

// Logs the reason and a generic failure line and returns false, so a caller can write return
// failed(...).
bool failed(const char* reason) {
    svg_log(1, "%s", reason);
    svg_log(1, "parsing svg failed");
    return false;
}

} // namespace

// Only rules with format truetype and a non-empty alias and file name are kept; a rule with src:
// url('fonts/a.ttf') format('truetype') stores a.ttf under its font-family.
void tSimpleSvg::readFontAliases(tXML& xml) {
    static const char kRule[] = "@font-face";
    for (const tXMLNode& style : xml.select("/ns:svg/ns:defs/ns:style[@type='text/css']")) {
        const tString css = style.textUTF8();
        // Each rule is read where it stands and the scan goes on after its
        // block, so a long style is read once, not once per rule.
        for (size_t at = css.find(kRule); at != tString::npos; at = css.find(kRule, at)) {
            // sizeof(kRule) - 1 is the rule's length without the terminating zero, so the search
            // for the brace starts just after "@font-face".
            const size_t open = css.find('{', at + sizeof(kRule) - 1);
            if (open == tString::npos) break;
            const size_t close = css.find('}', open + 1);
            // A block with no closing brace runs to the end of the style text, and the loop stops
            // after reading it.
            const tString block = css.substr(open + 1, close == tString::npos ? tString::npos : close - open - 1);
            const tString alias = unquote(block.strAfter("font-family").strAfter(":").strBefor(";"));
            const tString source = block.strAfter("src").strAfter(":").strBefor(";");
            // fileName keeps only the last path part, so a font is looked up in the font directory
            // alone; "." and ".." are refused below.
            const tString file = unquote(source.strAfter("url").strAfter("(").strBefor(")")).fileName();
            const tString format = unquote(source.strAfter("format").strAfter("(").strBefor(")"));
            if (format == "truetype" && !alias.empty() && !file.empty() && file != "." && file != "..") {
                fonts.push_back(tFontDefinition{alias, file});
                svg_log(3, "font alias: %s (url: %s)", alias.c_str(), file.c_str());
            }
            if (close == tString::npos) break;
            at = close + 1;
        }
    }
}

bool tImage::loadSvg(const tString& path) {
    char resolved[PATH_MAX];
    // The resolved path is used when realpath succeeds, so the same file reached through different
    // links or relative names matches one key; otherwise the path is used as given.
    const std::string key = realpath(path.c_str(), resolved) ? std::string(resolved) : std::string(path);
    for (const std::string& open : t_openFiles) {
        if (open == key) {
            svg_log(1, "svg refers to itself, refused: %s", path.c_str());
            return false;
        }
    }
    tBlob blob;
    if (!blob.loadFromFile(path.c_str(), SVG_MAX_FILE_BYTES)) {
        // An unreadable (or oversized) file is parsed as the empty document
        // it gave, so it fails with the document's own lines.
        svg_log(1, "reading svg file failed: %s", path.c_str());
        blob.clear();
    }
    // The file stays on the list only while it is being rendered, so an image element inside it
    // that loads it again is refused, while loading it again after this call returns is allowed.
    tOpenFileGuard guard(key);
    return loadSvgFromBlob(path, &blob);
}

bool tImage::loadSvgToTimage(const tString& path, tImage* image) { return image ? image->loadSvg(path) : false; }

bool tImage::loadSvgFromBlob(const tString& name, tBlob* data) {
    // The limit is checked before the guard increments, so t_nesting counts the documents being
    // rendered at that moment.
    if (t_nesting >= SVG_MAX_NESTING) {
        svg_log(1, "svg documents nested deeper than %d, refused: %s", SVG_MAX_NESTING, name.c_str());
        return false;
    }
    tNestingGuard nesting;

    tImageFreetype canvas;
    canvas.setSvgConform(true);
    // a duration for the log only, not a wait
    const auto start = std::chrono::steady_clock::now();
    svg_log(2, "load svg file: %s", name.c_str());
    tSimpleSvg root(name, svg_fontDir(), svg_workDir());

    if (!data) return failed("invalid file");
    // the text ends at the first zero byte
    const uint8_t* bytes = data->getBuf();
    // strnlen never looks past the blob's size, so a buffer with no zero byte ends at its size,
    // and a null buffer gives empty text.
    const size_t length = bytes ? strnlen(reinterpret_cast<const char*>(bytes), data->size()) : 0;
    tXML xml;
    xml.setFileName(name.c_str());
    if (!xml.parseText(tString(reinterpret_cast<const char*>(bytes), length)) || !xml.fileOk())
        return failed("loading xml data failed");

    xml.registerNamespace("ns", kSvgNamespace);
    // Missing or negative dimensions become 0, and the 64-bit values go to imageSizeAllowed.
    int width = svgvalue::integer(xml.GetXAttr("width", "/ns:svg[@width]"), 0);
    int height = svgvalue::integer(xml.GetXAttr("height", "/ns:svg[@height]"), 0);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (!imageSizeAllowed(uint64_t(width), uint64_t(height))) {
        svg_log(1, "svg size %d x %d too large", width, height);
        return failed("invalid size");
    }
    root.width = width;
    root.height = height;
    // Font aliases are read before the tree is built, and the canvas is allocated only after
    // parsing, so a document that fails to parse allocates no canvas.
    root.readFontAliases(xml);
    tSimpleSvg::parsePath(xml, "/ns:svg", &root);

    if (!canvas.init(uint32_t(width), uint32_t(height), 3)) return failed("canvas allocation failed");
    // Everything starts on a white background, which shows wherever no element paints.
    canvas.setWhite();
    for (tSimpleSvgElement* child : root.children) child->rasterize(&canvas);

    // The time covers parsing, building the tree and drawing; this image takes the canvas data
    // only here, so every failure above leaves it unchanged.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    svg_log(2, "svg handling took %llu us", static_cast<unsigned long long>(us.count()));
    grabDataFromImage(&canvas);
    return true;
}
