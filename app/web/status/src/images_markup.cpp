/*
 * Small string builders for the images page, each escaping its input for the place it lands in: a
 * URL segment, a JavaScript argument or an attribute. Buttons and icons are built from these
 * escaped parts.
 */
#include "images_markup.h"

#include "core/pk_lang.h"
#include "webcore/pk_web_htmlHelper.h"

namespace imagesmarkup {

// Works byte by byte, so each byte of a multi-byte UTF-8 character is encoded on its own; a blank
// becomes "%20" and "a/b" becomes "a%2Fb".
tString urlSegment(const tString& name) {
    tString out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~')
            out += static_cast<char>(c);
        else
            out += tString::sprintfmt("%%%02X", c);
    }
    return out;
}

tString jsArg(const tString& name) { return pk_web_htmlHelper::jsString(name); }

tString attr(const char* name, const tString& value) {
    return tString(" ") + name + "=\"" + pk_web_htmlHelper::htmlAttr(value) + "\"";
}

tString inlineButton(const tString& caption, const tString& onclick) {
    return "<button type=\"button\" style=\"display: inline;\"" + attr("onclick", onclick) + ">" + caption +
           "</button>";
}

const char* reloadHandler() { return "function(data){location.href='/images.html';});"; }

tString icon(const char* source, unsigned titlePhrase, const tString& script) {
    return pk_web_htmlHelper::image(source, 16, 16, pk_lang::get(titlePhrase), script);
}

} // namespace imagesmarkup
