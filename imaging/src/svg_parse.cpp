// Building the SVG element tree from the parsed document.
//
// The tree is walked node by node (the document comes from tXML, parsed
// without network access and without substituting entities); attribute and
// text values are read from their text nodes only, so entity references are
// never expanded here.
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "kt/tXML.h"
#include "tSimpleSvg.h"

namespace {

const char* const SVG_NAMESPACE = "http://www.w3.org/2000/svg";

// An element with no namespace, or any other namespace, is not an SVG element here and is skipped
// together with its subtree.
bool isSvgElement(const xmlNode* node) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           xmlStrEqual(node->ns->href, BAD_CAST SVG_NAMESPACE);
}

// Joins the text and CDATA of the node and its following siblings, descending into child elements:
// <text>a<tspan>b</tspan>c</text> gives "abc". Entity reference and comment nodes add nothing.
void appendText(const xmlNode* node, tString& out) {
    for (const xmlNode* n = node; n; n = n->next) {
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            out += reinterpret_cast<const char*>(n->content);
        else if (n->type == XML_ELEMENT_NODE)
            appendText(n->children, out);
    }
}

// The attribute of that local name (in any namespace, so "xlink:href" answers
// "href"); *present tells whether it exists.
tString attribute(const xmlNode* node, const char* name, bool* present = nullptr) {
    // The first attribute with that local name wins whatever its prefix, so with both href and
    // xlink:href present the one written first is used. The value is built from text children
    // only.
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (!xmlStrEqual(a->name, BAD_CAST name)) continue;
        if (present) *present = true;
        tString value;
        for (const xmlNode* n = a->children; n; n = n->next)
            if (n->type == XML_TEXT_NODE && n->content) value += reinterpret_cast<const char*>(n->content);
        return value;
    }
    if (present) *present = false;
    return tString();
}

// Tells an absent attribute from an empty one: x="" counts as present.
bool hasAttribute(const xmlNode* node, const char* name) {
    bool present = false;
    attribute(node, name, &present);
    return present;
}

// An absent attribute gives def; a present one goes through svgvalue::integer with the same def.
int intAttribute(const xmlNode* node, const char* name, int def) {
    bool present = false;
    const tString v = attribute(node, name, &present);
    return present ? svgvalue::integer(v, def) : def;
}

// "true"/"1" or "false"/"0" in any case; def otherwise.
bool boolAttribute(const xmlNode* node, const char* name, bool def) {
    // " TRUE " gives true, and "yes" or an absent attribute gives def.
    const tString v = attribute(node, name).trim().toLower();
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    return def;
}

// A no-paint value clears hasFill but leaves fillColour as it was.
void setFill(tSimpleSvgElement* e, const tString& value) {
    if (svgvalue::isNoPaint(value)) {
        e->hasFill = false;
        return;
    }
    e->fillColour = svgvalue::colour(value);
    e->hasFill = true;
}

// The attributes every element understands.
void readCommonAttributes(const xmlNode* node, tSimpleSvgElement* e, const tString& path) {
    const char* p = path.c_str();
    const char* t = e->type();
    bool present = false;
    if (hasAttribute(node, "x")) {
        e->x = intAttribute(node, "x", e->x);
        svg_log(5, "%s - [%s] x: '%d'", p, t, e->x);
    }
    if (hasAttribute(node, "y")) {
        e->y = intAttribute(node, "y", e->y);
        svg_log(5, "%s - [%s] y: '%d'", p, t, e->y);
    }
    tString value = attribute(node, "id", &present);
    if (present) {
        e->id = value;
        svg_log(5, "%s - [%s] id: '%s'", p, t, e->id.c_str());
    }
    if (hasAttribute(node, "width")) {
        e->width = intAttribute(node, "width", e->width);
        svg_log(5, "%s - [%s] width: '%d'", p, t, e->width);
    }
    if (hasAttribute(node, "height")) {
        e->height = intAttribute(node, "height", e->height);
        svg_log(5, "%s - [%s] height: '%d'", p, t, e->height);
    }
    value = attribute(node, "fill", &present);
    if (present) {
        setFill(e, value);
        svg_log(5, "%s - [%s] fill: '%08X'", p, t, e->fillColour);
    }
    value = attribute(node, "stroke-width", &present);
    if (present) {
        e->strokeWidth = svgvalue::integer(value, 1);
        e->hasStroke = true;
        svg_log(5, "%s - [%s] stroke-width: '%d'", p, t, e->strokeWidth);
    }
    value = attribute(node, "stroke-opacity", &present);
    if (present) {
        e->strokeOpacity = svgvalue::opacity(value);
        e->hasStroke = true;
        svg_log(5, "%s - [%s] stroke-opacity: '%s'", p, t, value.c_str());
    }
    value = attribute(node, "stroke", &present);
    if (present) {
        e->strokeColour = svgvalue::colour(value);
        e->hasStroke = true;
        svg_log(5, "%s - [%s] stroke: '%08X'", p, t,
                (uint32_t(e->strokeOpacity) << 24) | (e->strokeColour & 0xFFFFFFu));
    }
    value = attribute(node, "style", &present);
    // Only the fill part of style is read: style="fill:#f00;stroke:blue" passes "#f00" to setFill.
    if (present && value.contains("fill:")) {
        setFill(e, value.strAfter("fill:").strBefor(";"));
        svg_log(5, "%s - [%s] s fill: '%08X'", p, t, e->fillColour);
    }
    value = attribute(node, "transform", &present);
    // The transform is applied to the element's matrix after every other attribute has been read.
    if (present) svgvalue::applyTransform(value, e, path);
}

// Text is gathered from every descendant text node. A font-size of "12px" is cut to "12" before
// parsing, and any other unit is left for svgvalue::integer to handle.
void readText(const xmlNode* node, tSimpleSvgText* e, const tString& path) {
    const char* p = path.c_str();
    appendText(node->children, e->text);
    svg_log(5, "%s -   text: '%s'", p, e->text.c_str());
    e->fontFamily = attribute(node, "font-family");
    e->autolinebreak = boolAttribute(node, "autolinebreak", false);
    svg_log(5, "%s -   autolinebreak: '%s'", p, e->autolinebreak ? "true" : "false");
    tString size = attribute(node, "font-size");
    const size_t px = size.find("px");
    if (px != tString::npos) size = size.substr(0, px);
    e->fontSize = svgvalue::integer(size, 0);
    svg_log(5, "%s -   ftsz: '%d' pixel", p, e->fontSize);
    bool present = false;
    const tString anchor = attribute(node, "text-anchor", &present);
    if (present) {
        // "middle" gives 1, "end" gives 2 and any other value gives 0; an absent text-anchor
        // leaves anchor as the constructor set it.
        e->anchor = anchor == "middle" ? 1 : anchor == "end" ? 2 : 0;
        svg_log(5, "%s - [%s] text-anchor: '%s'", p, e->type(), anchor.c_str());
    }
}

void readImage(const xmlNode* node, tSimpleSvgImage* e, const tString& path) {
    // Any transparency value above 0 turns on alpha compositing for the image.
    if (intAttribute(node, "transparency", 0) > 0) {
        e->transparency = true;
        svg_log(5, "%s - image: transparency '1'", path.c_str());
    }
    e->href = attribute(node, "href");
    // Only the exact value "none" clears keepAspectRatio; any other value leaves it unchanged.
    if (attribute(node, "preserveAspectRatio") == "none") e->keepAspectRatio = false;
}

// The first pass only counts SVG children for the log. Indexes in childPath count SVG elements
// alone, matching the XPath step ns:*[i], and unknown element names still use up an index.
void parseChildren(const xmlNode* node, const tString& path, tSimpleSvgElement* parent, int depth) {
    int count = 0;
    for (const xmlNode* n = node->children; n; n = n->next)
        if (isSvgElement(n)) ++count;
    if (count == 0) {
        svg_log(3, "no elements found in path %s", path.c_str());
        return;
    }
    svg_log(5, "found %d elements in path %s", count, path.c_str());
    int i = 0;
    for (const xmlNode* n = node->children; n; n = n->next) {
        if (!isSvgElement(n)) continue;
        ++i;
        const tString childPath = path + "/ns:*[" + tString::fromInt(i) + "]";
        const char* name = reinterpret_cast<const char*>(n->name);
        svg_log(5, "%s - name: '%s'", childPath.c_str(), name);
        const tString elementName = name;
        tSimpleSvgElement* e = nullptr;
        if (elementName == "g") {
            // A group nested too deep is skipped with all of its content; depth grows by one for
            // each group level.
            if (depth >= SVG_MAX_GROUP_DEPTH) {
                svg_log(1, "groups nested too deep, skipped: %s", childPath.c_str());
                continue;
            }
            // The group's own children are parsed before the group is added to its parent, so the
            // subtree is complete when it joins the tree.
            e = new tSimpleSvgGroup(parent);
            parseChildren(n, childPath, e, depth + 1);
        } else if (elementName == "circle") {
            auto* c = new tSimpleSvgCircle(parent);
            // The centre comes from cx and cy; readCommonAttributes runs later and can replace it
            // with x or y.
            c->radius = intAttribute(n, "r", 0);
            c->x = intAttribute(n, "cx", 0);
            c->y = intAttribute(n, "cy", 0);
            e = c;
        } else if (elementName == "ellipse") {
            auto* c = new tSimpleSvgEllipse(parent);
            c->rx = intAttribute(n, "rx", 0);
            c->ry = intAttribute(n, "ry", 0);
            c->x = intAttribute(n, "cx", 0);
            c->y = intAttribute(n, "cy", 0);
            e = c;
        } else if (elementName == "rect") {
            auto* r = new tSimpleSvgRect(parent);
            r->rx = intAttribute(n, "rx", 0);
            r->ry = intAttribute(n, "ry", 0);
            e = r;
        } else if (elementName == "image") {
            auto* im = new tSimpleSvgImage(parent);
            readImage(n, im, childPath);
            e = im;
        } else if (elementName == "text") {
            auto* t = new tSimpleSvgText(parent);
            readText(n, t, childPath);
            e = t;
        } else {
            continue;
        }
        // The element is added before its common attributes are read, so the parent owns it from
        // here and it is freed with the tree.
        parent->addChild(e);
        readCommonAttributes(n, e, childPath);
    }
}

} // namespace

// Evaluates path as XPath with "ns" bound to the SVG namespace and builds children from the first
// matching node only. A missing document or parent, a failed context or a match that is not an
// element builds nothing, and the context and result are freed on every path after creation.
void tSimpleSvg::parsePath(tXML& xml, const tString& path, tSimpleSvgElement* parent) {
    xmlDoc* doc = static_cast<xmlDoc*>(xml.rawDocument());
    if (!doc || !parent) return;
    xmlXPathContext* ctx = xmlXPathNewContext(doc);
    if (!ctx) return;
    const xmlNode* node = nullptr;
    xmlXPathObject* found = nullptr;
    if (xmlXPathRegisterNs(ctx, BAD_CAST "ns", BAD_CAST SVG_NAMESPACE) == 0) {
        found = xmlXPathEvalExpression(BAD_CAST path.c_str(), ctx);
        if (found && found->nodesetval && found->nodesetval->nodeNr > 0) node = found->nodesetval->nodeTab[0];
    }
    if (node && node->type == XML_ELEMENT_NODE)
        parseChildren(node, path, parent, 0);
    else
        svg_log(3, "no elements found in path %s", path.c_str());
    if (found) xmlXPathFreeObject(found);
    xmlXPathFreeContext(ctx);
}
