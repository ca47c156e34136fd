#pragma once
// The words of the web interface in the operator's language.  Texts are
// ready for HTML: German special letters are entities, Polish letters UTF-8.
// One instance per process holds the selected column; lookups read constant
// data and one integer and take no lock.
#include <atomic>

#include "kt/tString.h"

enum tePkLang : int {
    PK_LANG_GERMAN = 0,
    PK_LANG_ENGLISH = 1,
    PK_LANG_POLISH = 2,
    PK_LANG_NONE = 3,  // a column without texts
};

// Phrase number, 0 .. PK_LANG_PHRASE_COUNT - 1.
using tePkLangPhrase = unsigned int;

enum : unsigned int { PK_LANG_PHRASE_COUNT = 663, PK_LANG_COLUMNS = 4 };

// The phrase table: row = phrase number, column = language.
extern const char* const stPkLangEntry[PK_LANG_PHRASE_COUNT][PK_LANG_COLUMNS];

class pk_lang {
public:
    // Selects the language (as selectLang) and becomes the process's instance.
    explicit pk_lang(tePkLang lang);
    ~pk_lang();
    pk_lang(const pk_lang&) = delete;
    pk_lang& operator=(const pk_lang&) = delete;

    static bool valid(tePkLang lang) { return lang >= PK_LANG_GERMAN && lang <= PK_LANG_NONE; }
    // Selects lang when valid, otherwise English; whether it was valid.
    bool selectLang(tePkLang lang);

    // The phrase in the selected language; "invalid" without an instance or
    // for a number past the table.
    static tString get(tePkLangPhrase phrase);
    // The selected language; German (0) without an instance.
    static tePkLang getLangIdx();

private:
    std::atomic<int> lang_{PK_LANG_ENGLISH};
    static std::atomic<pk_lang*> instance_;
};
