// Attribute values of the SVG subset: colours, numbers, opacity, transforms.
#include <cmath>
#include <cstdlib>

#include "tSimpleSvg.h"

namespace {

// Returns the value 0-15 of a hex digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number of the subset: optional sign, digits, optional fraction, optional
// "px", blanks around.  False for anything else.
bool parseNumber(const tString& text, double& value) {
    // "12px" is accepted as 12. Blanks inside, as in "12 px", leave a character after the digits,
    // and the number is rejected.
    tString t = text.trim();
    if (t.endsWith("px")) t = t.substr(0, t.size() - 2);
    size_t i = 0;
    bool negative = false;
    // At most one leading sign.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    double v = 0;
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        // Once v reaches 1e12, further integer digits are dropped rather than scaled. Any longer
        // integer part therefore stays at or above 1e12, which integer() rejects, and v never
        // overflows.
        if (v < 1e12) v = v * 10 + (t[i] - '0');
        digits = true;
        ++i;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        // Fraction digits add 0.1, 0.01 and so on: "2.25" gives 2 + 0.2 + 0.05.
        double scale = 0.1;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            v += (t[i] - '0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    // At least one digit is needed, and nothing may follow it. "-", "." and "1e3" are all
    // rejected.
    if (!digits || i != t.size()) return false;
    value = negative ? -v : v;
    return true;
}

} // namespace

namespace svgvalue {

// "#1a3" expands each digit twice to 0x11AA33, so both forms end up as 24-bit RGB. A bad length or
// digit returns 0, which has alpha 0. Because rgb never exceeds 0xFFFFFF, adding 0xFF000000 works
// like OR-ing in an opaque alpha.
uint32_t colour(const tString& text) {
    if (text.startsWith("#")) {
        const tString hex = text.substr(1);
        if (hex.size() != 3 && hex.size() != 6) return 0;
        uint32_t rgb = 0;
        for (char c : hex) {
            const int v = hexDigit(c);
            if (v < 0) return 0;
            rgb = (rgb << 4) | uint32_t(v);
            if (hex.size() == 3) rgb = (rgb << 4) | uint32_t(v);
        }
        return 0xFF000000u + rgb;
    }
    // The text between "rgb(" and ")" is split on commas. Missing or non-numeric parts count as 0,
    // so "rgb(255)" gives 0xFFFF0000.
    if (text.startsWith("rgb(")) {
        tStringList parts;
        parts.separateString(tString(text.substr(4)).strBefor(")"), ",", true);
        int v[3] = {0, 0, 0};
        for (size_t i = 0; i < 3 && i < parts.size(); ++i) v[i] = parts[i].toIntDef(0);
        // combined as written, without clamping
        return 0xFF000000u + (uint32_t(v[0]) << 16) + (uint32_t(v[1]) << 8) + uint32_t(v[2]);
    }
    // Anything else goes to the named-colour table.
    return tImageMin::nameColorToRGB(text);
}

// Case and surrounding blanks are ignored.
bool isNoPaint(const tString& text) {
    const tString t = text.trim().toLower();
    return t == "none" || t == "transparent";
}

// Returns def for text parseNumber rejects or for values outside int. Otherwise it truncates
// toward zero: "3.9" gives 3 and "-3.9" gives -3.
int integer(const tString& text, int def) {
    double v = 0;
    if (!parseNumber(text, v) || v > 2147483647.0 || v < -2147483648.0) return def;
    return int(v);
}

// "50%" gives 50 / 100 * 255 = 127.5 and "0.5" gives 127.5, both stored as 127. Unreadable text
// falls back to 100% or 1, which is 255.
uint8_t opacity(const tString& text) {
    double v = 0;
    if (text.endsWith("%"))
        v = tString(text.substr(0, text.size() - 1)).toDoubleDef(100) / 100 * 255;
    else
        v = text.toDoubleDef(1) * 255;
    // Negative, NaN and infinite values give 0.
    if (!std::isfinite(v) || v < 0) return 0;
    // The cap keeps the conversion to uint32_t defined.
    if (v >= 4294967295.0) v = 4294967295.0;
    return uint8_t(uint32_t(v) & 0xFFu);
}

// Each pass cuts rest at its last ')', takes the arguments after the last '(' and leaves the name
// as the end of what remains. That is why endsWith is used: earlier items are still in front of
// the name. Only translate and rotate change the element, and translate offsets go through
// integer(), so "10.7" moves by 10.
void applyTransform(const tString& text, tSimpleSvgElement* element, const tString& path) {
    if (!element) return;
    tString rest = text;
    // items from the last to the first, each multiplied on from the left
    while (rest.contains(")")) {
        rest = rest.substr(0, rest.rfind(')'));
        const size_t open = rest.rfind('(');
        // A ')' with no '(' before it ends the parsing.
        if (open == tString::npos) break;
        tString args = tString(rest.substr(open + 1)).trim();
        rest = rest.substr(0, open);
        const tString kind = tString(rest).trim();
        // Commas become blanks, so "10,20" and "10 20" split alike.
        args.replace(",", " ");
        tStringList items;
        items.separateString(args, " ", false);
        if (kind.endsWith("translate")) {
            const int tx = items.size() > 0 ? integer(items[0], 0) : 0;
            const int ty = items.size() > 1 ? integer(items[1], 0) : 0;
            element->premultiply(1, 0, 0, 1, tx, ty);
            svg_log(5, "%s - [%s] transform: translate %d / %d", path.c_str(), element->type(), tx, ty);
        } else if (kind.endsWith("rotate")) {
            double angle = items.size() > 0 ? items[0].toDoubleDef(0) : 0;
            if (!std::isfinite(angle)) angle = 0;
            // Unreadable, non-finite and zero angles leave the matrix unchanged.
            if (angle == 0) {
                svg_log(5, "%s - [%s] transform: invalid rotation value %s", path.c_str(), element->type(),
                        args.c_str());
                continue;
            }
            const double rad = angle * M_PI / 180.0;
            const double s = std::sin(rad);
            const double c = std::cos(rad);
            if (items.size() >= 2) {
                const int cx = integer(items[1], 0);
                const int cy = items.size() > 2 ? integer(items[2], 0) : 0;
                // A rotation about (cx, cy): the rotated point plus C - R C. For 90 degrees about
                // (10, 0) this gives e = 10 and f = -10, and (10, 0) maps to itself.
                element->premultiply(c, s, -s, c, (1 - c) * cx + s * cy, (1 - c) * cy - s * cx);
                svg_log(5, "%s - [%s] transform: rotate %f around center %d, %d", path.c_str(), element->type(),
                        angle, cx, cy);
            } else {
                element->premultiply(c, s, -s, c, 0, 0);
                svg_log(5, "%s - [%s] transform: rotate %f", path.c_str(), element->type(), angle);
            }
        }
    }
}

} // namespace svgvalue
