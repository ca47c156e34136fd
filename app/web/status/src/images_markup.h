#pragma once
// Escaping and small pieces shared by the builders of the images page.
// File names, links and chain names come from uploads, the server and
// users: each goes through the escape of the place it lands in.
#include "kt/tString.h"

namespace imagesmarkup {

// A name as one path segment of a URL: everything but unreserved
// characters percent-encoded.
tString urlSegment(const tString& name);
// A name inside a single-quoted JavaScript string that sits in an
// attribute (the attribute itself is escaped by whoever writes it).
tString jsArg(const tString& name);
// An attribute as name="value", the value escaped.
tString attr(const char* name, const tString& value);
// A button of type "button" shown inline.
tString inlineButton(const tString& caption, const tString& onclick);
// The reload that follows every list command.
const char* reloadHandler();
// A 16 x 16 icon that runs a script.
tString icon(const char* source, unsigned titlePhrase, const tString& script);

} // namespace imagesmarkup
