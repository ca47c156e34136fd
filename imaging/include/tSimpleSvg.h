#pragma once
// Renderer of a small SVG subset: svg, g, rect, circle, ellipse, image and
// text elements with fill, stroke, id, x/y/width/height and translate and
// rotate transforms, @font-face aliases for TrueType fonts, inline Base64
// PNG/JPEG images and image files below the SVG work directory.
//
// tImage::loadSvgFromBlob builds a tree of elements from the document and
// draws it into a white canvas of the document's size.  Everything outside
// the subset is skipped without a message.  The tree lives only during one
// load; separate documents may be rendered on separate threads.
#include <cstdint>
#include <vector>

#include "kt/tString.h"
#include "tImage.h"

class tImageFreetype;
class tXML;

// Module log: messages above the level are dropped; with a sink the text
// "svg : " + message (at most 1024 bytes) goes to it, without one "svg log: "
// + message + "\r\n" goes to standard output.  Levels: 0 errors, 1 failed
// documents, 2 document start and duration, 3 notes, 5 parsing, 7 drawing.
void svg_registerLogCallback(int level, void (*sink)(const char*));
void svg_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Nesting of SVG documents through image elements: a document that refers
// to itself, or documents nested deeper than this, are refused.
constexpr int SVG_MAX_NESTING = 4;
// Groups nested deeper than this are skipped.
constexpr int SVG_MAX_GROUP_DEPTH = 64;
// Largest SVG file read (bytes).
constexpr size_t SVG_MAX_FILE_BYTES = 16u << 20;

class tSimpleSvgElement {
public:
    explicit tSimpleSvgElement(tSimpleSvgElement* parent);
    virtual ~tSimpleSvgElement();
    tSimpleSvgElement(const tSimpleSvgElement&) = delete;
    tSimpleSvgElement& operator=(const tSimpleSvgElement&) = delete;

    virtual const char* type() const { return "base"; }
    virtual void rasterize(tImageFreetype* canvas) = 0;
    virtual tString getBaseDirectory();
    virtual tString getFontDirectory();
    virtual tString getFontByAlias(const tString& family);

    // Applies the matrices of `element` and then of each ancestor to (x, y),
    // truncating to integers after every level; null changes nothing.  The
    // renderer itself maps canvas pixels back through the inverse instead, so
    // that turned shapes keep no holes.
    static void transform(int& x, int& y, void* element);
    // True when this element or an ancestor has a matrix other than identity.
    bool hasTransform() const;

    // Appends an owned child.
    void addChild(tSimpleSvgElement* child) { children.push_back(child); }
    // Multiplies an item onto the matrix from the left (new = item x old).
    void premultiply(double a, double b, double c, double d, double e, double f);

    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    uint32_t fillColour = 0x00FFFFFF;
    bool hasFill = false;
    uint32_t strokeColour = 0;
    int strokeWidth = 1;
    uint8_t strokeOpacity = 255;
    bool hasStroke = false;
    tString id;
    std::vector<tSimpleSvgElement*> children;
    tSimpleSvgElement* parent;
    double ma = 1, mb = 0, mc = 0, md = 1, me = 0, mf = 0;
};

class tSimpleSvgGroup : public tSimpleSvgElement {
public:
    using tSimpleSvgElement::tSimpleSvgElement;
    const char* type() const override { return "group"; }
    void rasterize(tImageFreetype* canvas) override;
};

class tSimpleSvgRect : public tSimpleSvgElement {
public:
    explicit tSimpleSvgRect(tSimpleSvgElement* parent);
    const char* type() const override { return "rect"; }
    void rasterize(tImageFreetype* canvas) override;
    int rx = 0;
    int ry = 0;
};

class tSimpleSvgCircle : public tSimpleSvgElement {
public:
    explicit tSimpleSvgCircle(tSimpleSvgElement* parent);
    const char* type() const override { return "circle"; }
    void rasterize(tImageFreetype* canvas) override;
    int radius = 0;
};

// Parsed and logged; not drawn.
class tSimpleSvgEllipse : public tSimpleSvgElement {
public:
    explicit tSimpleSvgEllipse(tSimpleSvgElement* parent);
    const char* type() const override { return "ellipse"; }
    void rasterize(tImageFreetype* canvas) override;
    int rx = 0;
    int ry = 0;
};

class tSimpleSvgImage : public tSimpleSvgElement {
public:
    using tSimpleSvgElement::tSimpleSvgElement;
    const char* type() const override { return "image"; }
    void rasterize(tImageFreetype* canvas) override;
    tString href;
    bool keepAspectRatio = true;
    bool transparency = false;

private:
    bool loadPicture(tImage& picture);
};

class tSimpleSvgText : public tSimpleSvgElement {
public:
    using tSimpleSvgElement::tSimpleSvgElement;
    const char* type() const override { return "text"; }
    void rasterize(tImageFreetype* canvas) override;
    tString text;
    tString fontFamily;
    int fontSize = 0;
    int anchor = 0;  // 0 start, 1 middle, 2 end
    bool autolinebreak = false;

private:
    // Draws the text at `size` pixels, its left edge at `left`, through the
    // transforms.
    void drawTransformed(tImageFreetype* canvas, int size, int left, bool block);
};

struct tFontDefinition {
    tString alias;
    tString file;
};

class tSimpleSvg : public tSimpleSvgElement {
public:
    tSimpleSvg(const tString& name, const tString& fontDirectory, const tString& baseDirectory);
    const char* type() const override { return "root"; }
    void rasterize(tImageFreetype* canvas) override;
    tString getBaseDirectory() override { return m_baseDirectory; }
    tString getFontDirectory() override { return m_fontDirectory; }
    // Font directory + file of the first alias of that family whose file
    // exists; else font directory + "ARIAL.TTF".
    tString getFontByAlias(const tString& family) override;

    // Reads the @font-face rules of the document's text/css style elements.
    void readFontAliases(tXML& xml);
    // Builds the elements found under an XPath of the document.
    static void parsePath(tXML& xml, const tString& path, tSimpleSvgElement* parent);

    const tString& name() const { return m_name; }
    std::vector<tFontDefinition> fonts;

private:
    tString m_name;
    tString m_fontDirectory;
    tString m_baseDirectory;
};

// Attribute values of the subset (exposed for the tests).
namespace svgvalue {
// A colour: "#rgb", "#rrggbb", "rgb(r,g,b)" or a colour name; 0 otherwise.
uint32_t colour(const tString& text);
// True for "none" and "transparent": no paint at all.
bool isNoPaint(const tString& text);
// A number with an optional fraction (truncated) and an optional "px"; def otherwise.
int integer(const tString& text, int def);
// stroke-opacity: "n%" -> n / 100 x 255, else n x 255; the low 8 bits.
uint8_t opacity(const tString& text);
// Applies a transform list to the element's matrix; path and type for the log.
void applyTransform(const tString& text, tSimpleSvgElement* element, const tString& path);
} // namespace svgvalue
