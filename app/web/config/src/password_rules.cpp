/*
 * Checks a new password against a fixed, ordered list of rules and reports the first rule it
 * breaks. kPasswordRules pairs each rule's page element id with its phrase, and failedPasswordRule
 * tests the rules in the same order as the table.
 */
#include "webconfig/password_rules.h"

namespace webconfig {

// The index order must match the order of checks in failedPasswordRule, which reads the phrases by
// position.
const tPasswordRule kPasswordRules[5] = {
    {"idPwRuleLen12", 649},           {"idPwRuleLowerCase", 650},       {"idPwRuleUpperCase", 651},
    {"idPwRuleSpecialCharacter", 652}, {"idPwRuleMatchRepitition", 653},
};

namespace {

// Characters, not bytes: a UTF-8 continuation byte does not count.
size_t characterCount(const tString& text) {
    // Counts every byte that is not of the form 10xxxxxx. For example, "é" (0xC3 0xA9) counts as
    // 1.
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool any(const tString& text, bool (*test)(unsigned char)) {
    for (unsigned char c : text)
        if (test(c)) return true;
    return false;
}

bool lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
// Anything that is not an ASCII letter or digit counts, including a space and every byte at 0x80
// or above, so a non-ASCII letter satisfies this rule.
bool special(unsigned char c) { return !lower(c) && !upper(c) && !(c >= '0' && c <= '9'); }

} // namespace

// Returns the phrase of the first failing rule, or 0 when all pass. The length rule is tested
// first and the match with the repetition last, so a short password that also mismatches reports
// only the length.
tePkLangPhrase failedPasswordRule(const tString& password, const tString& repetition) {
    if (characterCount(password) < 12) return kPasswordRules[0].phrase;
    if (!any(password, lower)) return kPasswordRules[1].phrase;
    if (!any(password, upper)) return kPasswordRules[2].phrase;
    if (!any(password, special)) return kPasswordRules[3].phrase;
    if (password != repetition) return kPasswordRules[4].phrase;
    return 0;
}

} // namespace webconfig
