/*
 * Escapes text for HTML: &, < and > always, the double quote in every context but Text, the single
 * quote only in Any.
 */
#include "kt/html_escape.h"

namespace kt {

tString htmlEscape(const tString& text, HtmlContext context) {
    tString out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            // Example: He said "a" stays as it is in Text and becomes He said &quot;a&quot;
            // elsewhere.
            if (context == HtmlContext::Text)
                out += c;
            else
                out += "&quot;";
            break;
        case '\'':
            if (context == HtmlContext::Any)
                out += "&#39;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

} // namespace kt
