/*
 * The last constructed instance is published through an atomic pointer that the static lookups
 * read. get answers "invalid" without an instance or for an out-of-range phrase, and an invalid
 * language falls back to English.
 */
#include "core/pk_lang.h"

std::atomic<pk_lang*> pk_lang::instance_{nullptr};

pk_lang::pk_lang(tePkLang lang) {
    selectLang(lang);
    instance_.store(this);
}

pk_lang::~pk_lang() {
    pk_lang* self = this;
    instance_.compare_exchange_strong(self, nullptr);
}

bool pk_lang::selectLang(tePkLang lang) {
    const bool ok = valid(lang);
    lang_.store(ok ? lang : PK_LANG_ENGLISH);
    return ok;
}

tString pk_lang::get(tePkLangPhrase phrase) {
    const pk_lang* self = instance_.load();
    if (!self || phrase >= PK_LANG_PHRASE_COUNT) return "invalid";
    const char* text = stPkLangEntry[phrase][self->lang_.load()];
    return text ? text : "";
}

tePkLang pk_lang::getLangIdx() {
    const pk_lang* self = instance_.load();
    return self ? static_cast<tePkLang>(self->lang_.load()) : PK_LANG_GERMAN;
}
