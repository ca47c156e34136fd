#pragma once
// The rules a new web password must meet, the same as the browser's check
// in "password.js": at least 12 characters, a lower-case and an upper-case
// letter, a character that is neither a letter nor a digit, and the
// repetition equal to the password.
#include "core/pk_lang.h"
#include "kt/tString.h"

namespace webconfig {

struct tPasswordRule {
    const char* elementId;  // the rule's list item in the dialog
    tePkLangPhrase phrase;
};
extern const tPasswordRule kPasswordRules[5];

// The phrase of the first rule the pair fails; 0 when it meets all.
tePkLangPhrase failedPasswordRule(const tString& password, const tString& repetition);

} // namespace webconfig
