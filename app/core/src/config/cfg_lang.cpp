// The user-interface language.
#include "config/cfg_section.h"

namespace {

// Checks the 32-bit range before the cast to tePkLang, so pk_lang::valid never sees a truncated
// value. A value such as 2^40 becomes English.
int64_t knownLanguage(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX && pk_lang::valid(tePkLang(v)) ? v : int64_t(PK_LANG_ENGLISH);
}

const tCfgAttr kLang[] = {
    tCfgAttr{"lang", "lang", tCfgType::I32, CFG_REF(lang), PK_LANG_ENGLISH, "", false, 0, 0, false, false, nullptr,
             knownLanguage},
};

} // namespace

extern const tCfgSection cfgSectionLang = {"lang", 3, kLang, 1, nullptr, nullptr};
