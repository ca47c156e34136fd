/*
 * Builds the fixed single-line select lists of the configuration pages. Each constructor names the
 * form field and passes a static table to fill or fillTexts, which add every row as an option of
 * the pk_web_htmlDropDown base, in table order. With fill, the form submits the row's number as
 * the option value. With fillTexts, options carry no value, so the browser submits the shown text.
 * An option is marked selected when its number, or its position, equals the current setting; a
 * setting that matches no row marks none.
 */
#include "webcore/pk_web_dropDownChoices.h"

namespace {

// A fixed option: a phrase number, or a text when the phrase is kNoPhrase.
constexpr int kNoPhrase = -1;
struct tChoice {
    int phrase;
    const char* text;
    int value;
};

template <size_t N>
void fill(pk_web_htmlDropDown& d, const tChoice (&choices)[N], int selected) {
    // The option value is c.value, not the row's position, so a table may list values in any order
    // or with gaps. If the selected value appeared in more than one row, the last of those rows
    // would end up selected, because the base keeps the latest selected option.
    for (const tChoice& c : choices)
        d.addOptionIntValue(c.phrase == kNoPhrase ? tString(c.text) : pk_lang::get(static_cast<tePkLangPhrase>(c.phrase)),
                            c.value == selected, c.value);
}

// Options without values, selected by their position.
template <size_t N>
void fillTexts(pk_web_htmlDropDown& d, const char* const (&texts)[N], int selected) {
    // A position outside 0..N-1, such as -1, selects no option.
    for (size_t i = 0; i < N; ++i) d.addOption(texts[i], static_cast<int>(i) == selected);
}

// Shared first row of several tables, posting value 0. Its text is a language phrase, so text
// stays nullptr.
const tChoice kNoneChoice{543, nullptr, 0};

} // namespace

pk_web_htmlDropDown_language::pk_web_htmlDropDown_language(tePkLang lang, bool withTest)
    : pk_web_htmlDropDown("cfgLangSelection", 1) {
    static const tChoice choices[] = {{73, nullptr, PK_LANG_GERMAN}, {72, nullptr, PK_LANG_ENGLISH},
                                      {74, nullptr, PK_LANG_POLISH}};
    // lang is compared as an int against each row's value. Without withTest, a PK_LANG_NONE
    // setting leaves the list with nothing selected.
    fill(*this, choices, lang);
    // The optional extra row posts PK_LANG_NONE and is selected exactly when the current language
    // is PK_LANG_NONE.
    if (withTest) addOptionIntValue(pk_lang::get(75), lang == PK_LANG_NONE, PK_LANG_NONE);
}

pk_web_htmlDropDown_powerSupplyType::pk_web_htmlDropDown_powerSupplyType(int type)
    : pk_web_htmlDropDown("cfgPowerSupplyType", 1) {
    static const tChoice choices[] = {
        {kNoPhrase, "12V (DC, Akku)", 0}, {kNoPhrase, "230V (AC)", 1}, {kNoPhrase, "12V (DC, Netzteil)", 2}};
    fill(*this, choices, type);
}

pk_web_htmlDropDown_horAlignment::pk_web_htmlDropDown_horAlignment(const tString& name, int alignment)
    : pk_web_htmlDropDown(name, 1) {
    static const tChoice choices[] = {{609, nullptr, 1}, {611, nullptr, 0}, {610, nullptr, 2}};
    fill(*this, choices, alignment);
}

pk_web_htmlDropDown_verAlignment::pk_web_htmlDropDown_verAlignment(const tString& name, int alignment)
    : pk_web_htmlDropDown(name, 1) {
    static const tChoice choices[] = {{612, nullptr, 1}, {611, nullptr, 0}, {613, nullptr, 2}};
    fill(*this, choices, alignment);
}

pk_web_htmlDropDown_temperatureSpreading::pk_web_htmlDropDown_temperatureSpreading(int spreading)
    : pk_web_htmlDropDown("cfgTempSpreading", 1) {
    static const tChoice choices[] = {{kNoPhrase, "dedicated", 0}, {kNoPhrase, "top display", 1}};
    fill(*this, choices, spreading);
}

pk_web_htmlDropDown_luRadioRole::pk_web_htmlDropDown_luRadioRole(int role)
    : pk_web_htmlDropDown("cfgLuRadioRole", 1) {
    static const char* const texts[] = {"Master", "Slave", "Single"};
    // These options post their text, so role 1 both shows and submits "Slave"; the code reading
    // the form receives the text, not the number.
    fillTexts(*this, texts, role);
}

pk_web_htmlDropDown_luRadioDataRate::pk_web_htmlDropDown_luRadioDataRate(int rate)
    : pk_web_htmlDropDown("cfgLuRadioDataRate", 1) {
    static const tChoice choices[] = {{kNoPhrase, "250_kBit", 0},
                                      {kNoPhrase, "500_kBit", 1},
                                      {kNoPhrase, "1000_kBit", 2},
                                      {kNoPhrase, "2000_kBit", 3}};
    fill(*this, choices, rate);
}

pk_web_htmlDropDown_keyUsage::pk_web_htmlDropDown_keyUsage(unsigned key, int usage)
    : pk_web_htmlDropDown("cfgkeyUsage" + tString::fromUInt(key), 1) {
    static const tChoice choices[] = {kNoneChoice,
                                      {544, nullptr, 1},
                                      {545, nullptr, 2},
                                      {582, nullptr, 3},
                                      {583, nullptr, 4},
                                      {587, nullptr, 5},
                                      {588, nullptr, 6},
                                      {kNoPhrase, "kq_demo procedure 1", 7},
                                      {kNoPhrase, "kq_demo procedure 2", 8},
                                      {kNoPhrase, "kq_demo procedure 3", 9}};
    fill(*this, choices, usage);
}

pk_web_htmlDropDown_keyEvent::pk_web_htmlDropDown_keyEvent(unsigned key, int event)
    : pk_web_htmlDropDown("cfgkeyEvnt" + tString::fromUInt(key), 1) {
    static const tChoice choices[] = {{547, nullptr, 0}, {548, nullptr, 1}};
    fill(*this, choices, event);
}

pk_web_htmlDropDown_ttsLang::pk_web_htmlDropDown_ttsLang(int lang) : pk_web_htmlDropDown("cfgTtsLang", 1) {
    static const tChoice choices[] = {{kNoPhrase, "de-DE", 0}, {kNoPhrase, "en-GB", 1}, {kNoPhrase, "en-US", 2},
                                      {kNoPhrase, "es-ES", 3}, {kNoPhrase, "fr-FR", 4}, {kNoPhrase, "it-IT", 5}};
    fill(*this, choices, lang);
}

pk_web_htmlDropDown_ttsEngineType::pk_web_htmlDropDown_ttsEngineType(int engine)
    : pk_web_htmlDropDown("cfgTtsEngineType", 1) {
    static const tChoice choices[] = {
        {kNoPhrase, "picoTTS", 0}, {kNoPhrase, "Acapella", 1}, {kNoPhrase, "Nuance", 2}, {kNoPhrase, "Aristech", 3}};
    fill(*this, choices, engine);
}

pk_web_htmlDropDown_ttsTrigger::pk_web_htmlDropDown_ttsTrigger(int trigger)
    : pk_web_htmlDropDown("cfgTtsTrigger", 1) {
    static const tChoice choices[] = {kNoneChoice, {550, nullptr, 1}, {551, nullptr, 2}};
    fill(*this, choices, trigger);
}

pk_web_htmlDropDown_syncRole::pk_web_htmlDropDown_syncRole(int role) : pk_web_htmlDropDown("cfgSyncRole", 1) {
    static const tChoice choices[] = {kNoneChoice, {552, nullptr, 1}, {553, nullptr, 2}};
    fill(*this, choices, role);
    // Set after fill; both are rendered into the select tag, so choosing a role runs the page's
    // cfg_sync() script.
    id = "idSyncRole";
    onchange = "cfg_sync();";
}

pk_web_htmlDropDown_colorDepth::pk_web_htmlDropDown_colorDepth(int depth)
    : pk_web_htmlDropDown("cfgColorDepth", 1) {
    static const char* const texts[] = {"1Bit", "4Bit"};
    // depth 0 selects "1Bit" and 1 selects "4Bit"; the form posts that text.
    fillTexts(*this, texts, depth);
}

pk_web_htmlDropDown_ditherAlgorithmn::pk_web_htmlDropDown_ditherAlgorithmn(int algorithm)
    : pk_web_htmlDropDown("cfgDitherAlgorithmn", 1) {
    static const tChoice choices[] = {{kNoPhrase, "Atkinson", 0},
                                      {kNoPhrase, "Rimersma", 1},
                                      {kNoPhrase, "Floyd/Steinberg", 2},
                                      {kNoPhrase, "Burkes 1988", 3},
                                      {kNoPhrase, "Jarvis/Judice/Ninke", 4}};
    fill(*this, choices, algorithm);
}

pk_web_htmlDropDown_luVornBaseRevision::pk_web_htmlDropDown_luVornBaseRevision(int revision)
    : pk_web_htmlDropDown("cfgLuvornBaseRevision", 1) {
    static const tChoice choices[] = {{kNoPhrase, "Rev0", 0},
                                      {kNoPhrase, "Rev1", 1},
                                      {kNoPhrase, "Rev2", 2},
                                      {kNoPhrase, "Rev4", 4},
                                      {kNoPhrase, "Cape_Rev0", 5}};
    // No row has value 3, so a stored revision 3 is shown as the Rev4 row: fill receives 4 and
    // marks Rev4. Choosing that row posts 4, not 3.
    fill(*this, choices, revision == 3 ? 4 : revision);
}

pk_web_htmlDropDown_vhcmActivator::pk_web_htmlDropDown_vhcmActivator(int mode)
    : pk_web_htmlDropDown("cfgVhcmActivator", 1) {
    static const tChoice choices[] = {{kNoPhrase, "key 0", 0},
                                      {kNoPhrase, "key 0 + key 7", 1},
                                      {kNoPhrase, "key 7", 3},
                                      {kNoPhrase, "key 0 | key 7", 2}};
    // Rows are in display order, which differs from value order: the third row posts 3 and the
    // fourth posts 2.
    fill(*this, choices, mode);
}
