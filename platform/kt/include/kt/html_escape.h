#pragma once
// Text put into HTML: the characters that would start markup become
// entities.  Where the text lands decides how many.
#include "kt/tString.h"

namespace kt {

enum class HtmlContext {
    Text,       // element content: & < >
    Attribute,  // a double-quoted attribute value: also "
    Any,        // content or an attribute in either kind of quotes: also '
};

tString htmlEscape(const tString& text, HtmlContext context = HtmlContext::Any);

} // namespace kt
