// The phrase table and its language selection.  The table is generated from
// the phrase files of app/core/lang; these tests read the files themselves,
// so a table that was not regenerated after a change shows up here.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/pk_lang.h"

namespace {

// Parses phrases_<lang>.txt from the source tree. Blank lines and lines starting with # are
// skipped, and every other line must read like - 72: "English", which sets texts[72]. Lines that
// do not match, numbers out of range or repeated, and numbers never seen are all reported as
// failures.
std::vector<std::string> readPhraseFile(const char* lang) {
    const std::string path = std::string(OVRA_SOURCE_DIR) + "/app/core/lang/phrases_" + lang + ".txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> texts(PK_LANG_PHRASE_COUNT);
    std::vector<bool> seen(PK_LANG_PHRASE_COUNT, false);
    // The greedy (.*) runs to the last quote on the line, so double quotes inside a phrase stay
    // part of the text.
    const std::regex line(R"re(^- (\d+): "(.*)"$)re");
    std::string l;
    while (std::getline(in, l)) {
        if (l.empty() || l[0] == '#') continue;
        std::smatch m;
        if (!std::regex_match(l, m, line)) {
            ADD_FAILURE() << path << ": not a phrase line: " << l;
            continue;
        }
        const unsigned n = static_cast<unsigned>(std::stoul(m[1]));
        if (n >= PK_LANG_PHRASE_COUNT || seen[n]) {
            ADD_FAILURE() << path << ": phrase " << n << " out of range or repeated";
            continue;
        }
        seen[n] = true;
        texts[n] = m[2];
    }
    for (unsigned n = 0; n < PK_LANG_PHRASE_COUNT; ++n) EXPECT_TRUE(seen[n]) << path << ": phrase " << n << " missing";
    return texts;
}

std::vector<std::string> all(const std::regex& pattern, const std::string& text) {
    std::vector<std::string> found;
    // Collects every match in order, so comparing two results checks both count and order.
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back(it->str());
    return found;
}

// Returns the run of trailing spaces, for example " " for "image: "; a string made only of spaces
// comes back whole.
std::string trailingBlanks(const std::string& s) {
    const size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? s : s.substr(last + 1);
}

std::string stripTrailingBlanks(const std::string& s) { return s.substr(0, s.size() - trailingBlanks(s).size()); }

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte decides how many continuation bytes follow: 0 for ASCII, 1 for 110xxxxx, 2
        // for 1110xxxx, 3 for 11110xxx; any other lead byte fails. For "ä", 0xC3 >> 5 is 6, so one
        // byte follows, and 0xA4 >> 6 is 2, which marks it as a continuation.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // Also fails when the announced bytes would run past the end of the string.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

class LangTest : public ::testing::Test {
protected:
    // The language is reached through static functions; this instance only makes the table
    // available for the test's duration.
    pk_lang lang{PK_LANG_ENGLISH};
};

TEST_F(LangTest, InvalidLanguageSelectsEnglish) {
    EXPECT_TRUE(lang.selectLang(PK_LANG_GERMAN));
    // An invalid value returns false and switches to English even when German was selected, as
    // get(0) giving "active" shows; constructing with 4 does the same.
    EXPECT_FALSE(lang.selectLang(static_cast<tePkLang>(7)));
    EXPECT_EQ(pk_lang::getLangIdx(), PK_LANG_ENGLISH);
    EXPECT_EQ(pk_lang::get(0), "active");
    EXPECT_FALSE(lang.selectLang(static_cast<tePkLang>(-1)));
    EXPECT_EQ(pk_lang::getLangIdx(), PK_LANG_ENGLISH);

    pk_lang other(static_cast<tePkLang>(4));
    EXPECT_EQ(pk_lang::getLangIdx(), PK_LANG_ENGLISH);
}

TEST_F(LangTest, ValidLanguagesAreZeroToThree) {
    for (int l = -2; l < 6; ++l) EXPECT_EQ(pk_lang::valid(static_cast<tePkLang>(l)), l >= 0 && l <= 3) << l;
}

TEST_F(LangTest, PhraseNumberPastTheTableIsInvalidInEveryLanguage) {
    for (tePkLang l : {PK_LANG_GERMAN, PK_LANG_ENGLISH, PK_LANG_POLISH, PK_LANG_NONE}) {
        lang.selectLang(l);
        // Both the number just past the table and the largest unsigned value give "invalid", in
        // every column.
        EXPECT_EQ(pk_lang::get(663), "invalid") << l;
        EXPECT_EQ(pk_lang::get(0xFFFFFFFFu), "invalid") << l;
    }
}

TEST_F(LangTest, FourthColumnHoldsNoTexts) {
    lang.selectLang(PK_LANG_NONE);
    EXPECT_EQ(pk_lang::getLangIdx(), PK_LANG_NONE);
    // The fourth column is empty for every phrase, not "invalid".
    for (tePkLangPhrase p = 0; p < PK_LANG_PHRASE_COUNT; ++p) EXPECT_EQ(pk_lang::get(p), "") << p;
}

TEST(LangWithoutInstance, EveryPhraseIsInvalidAndTheIndexZero) {
    // With no instance alive, lookups give "invalid" and the index reads German; once the
    // temporary instance is destroyed, lookups are invalid again.
    EXPECT_EQ(pk_lang::get(0), "invalid");
    EXPECT_EQ(pk_lang::getLangIdx(), PK_LANG_GERMAN);
    { pk_lang gone(PK_LANG_POLISH); }
    EXPECT_EQ(pk_lang::get(0), "invalid");
}

TEST_F(LangTest, FixedRowsInAllThreeLanguages) {
    struct Row {
        tePkLangPhrase phrase;
        const char* de;
        const char* en;
        const char* pl;
    } rows[] = {
        {0, "aktiv", "active", "aktywny"},
        {1, "neuen Eintrag hinzuf&uuml;gen", "add new entry", "dodaj nowy wpis"},
        {68, "ung&uuml;ltig", "invalid", "Nieważne"},
        {70, "Sprache", "language", "Język"},
        {72, "Englisch", "English", "Angielski"},
        {73, "Deutsch", "German", "Niemiecki"},
        {74, "Polnisch", "Polish", "Polski"},
        {196, "unbekannt", "unknown", "Nieznany"},
        {206, "mindestens 8, maximal 63 Zeichen", "passphrase must be 8 to 63 characters",
         "Hasło musi składać się z 8 do 63 znaków"},
        {300, "Die Heizung wird aktiviert, wenn die Display-Temperatur unter T<sub>u</sub> + 3&deg;K f&auml;llt.",
         "The heating will be activated when the display temperature is below T<sub>u</sub> + 3&deg;K.",
         "Ogrzewanie zostanie włączone, gdy temperatura wyświetlacza będzie niższa niż T<sub>u</sub> + 3&deg;K."},
        {452, "Mo", "Mon", "Pon"},
        {497, "Sehbehindertenbild f&uuml;r Bild: ", "visually handicapped image for image: ",
         "Wizualizacja dla niewidomych dla pliku graficznego: "},
        {549, "neue Konfiguration gespeichert", "new configuration saved", "Zapisano nową konfigurację"},
        {649, "mindestens 12 Zeichen", "at least 12 characters", "at least 12 characters"},
        {662, "TTS-Text eines Bildes ausgeben", "play tts text of image", "play tts text of image"},
    };
    for (const Row& r : rows) {
        lang.selectLang(PK_LANG_GERMAN);
        EXPECT_EQ(pk_lang::get(r.phrase), r.de);
        lang.selectLang(PK_LANG_ENGLISH);
        EXPECT_EQ(pk_lang::get(r.phrase), r.en);
        lang.selectLang(PK_LANG_POLISH);
        EXPECT_EQ(pk_lang::get(r.phrase), r.pl);
    }
}

TEST(PhraseTable, EveryRowEqualsThePhraseFiles) {
    const char* files[3] = {"de", "en", "pl"};
    for (int column = 0; column < 3; ++column) {
        const std::vector<std::string> texts = readPhraseFile(files[column]);
        for (unsigned p = 0; p < PK_LANG_PHRASE_COUNT; ++p)
            EXPECT_EQ(stPkLangEntry[p][column], texts[p]) << files[column] << " phrase " << p;
    }
}

TEST(PhraseTable, EnglishRowsAreTheFixedPhraseList) {
    // A sample of the list with its oddities: double quotes, markup,
    // entities, repeated texts, a trailing blank.
    struct Row {
        tePkLangPhrase phrase;
        const char* en;
    } rows[] = {
        {5, "luVorn.base pcp"},
        {47, "&#037;"},
        {85, "min."},
        {137, "dB&micro;V"},
        {177, "ping<br/>check"},
        {194, "%"},
        {498, "assign visually handicapped image: "},
        {616, "into this svg the warn message will be inserted into a text tag with id \"idWarnMessage\""},
        {655, "cfg<br>type"},
    };
    for (const Row& r : rows) EXPECT_STREQ(stPkLangEntry[r.phrase][PK_LANG_ENGLISH], r.en) << r.phrase;
    // Phrase 247 is long, so it is checked only by its start and a fragment.
    const std::string tz = stPkLangEntry[247][PK_LANG_ENGLISH];
    EXPECT_EQ(tz.rfind("The indication of the <a href=\"https://", 0), 0u) << tz;
    EXPECT_NE(tz.find("\">timezone</a> has to occur this way: 'continent/state'<br/>(e.g. Europe/Berlin"),
              std::string::npos) << tz;
}

TEST(PhraseTable, TranslationsKeepMarkupEntitiesAndTrailingBlanks) {
    const std::regex tag("<[^>]*>");
    // Excluding ; & and space keeps a bare & in running text from swallowing the next entity.
    const std::regex entity("&[^;& ]*;");
    const std::set<std::string> germanLetters = {"&auml;", "&ouml;", "&uuml;", "&Auml;",
                                                 "&Ouml;", "&Uuml;", "&szlig;"};
    for (unsigned p = 0; p < PK_LANG_PHRASE_COUNT; ++p) {
        const std::string en = stPkLangEntry[p][PK_LANG_ENGLISH];
        for (tePkLang l : {PK_LANG_GERMAN, PK_LANG_POLISH}) {
            SCOPED_TRACE("phrase " + std::to_string(p) + " column " + std::to_string(l));
            const std::string t = stPkLangEntry[p][l];
            // Per phrase, German and Polish must keep English's trailing blanks, final colon, tags
            // in order and final tag, and its non-German entities; every ampersand must begin an
            // entity, and the text must be valid UTF-8.
            ASSERT_FALSE(t.empty());
            EXPECT_EQ(trailingBlanks(t), trailingBlanks(en));
            const std::string tBody = stripTrailingBlanks(t), enBody = stripTrailingBlanks(en);
            EXPECT_EQ(tBody.back() == ':', enBody.back() == ':');
            EXPECT_EQ(all(tag, t), all(tag, en));
            if (enBody.back() == '>') {
                EXPECT_EQ(tBody.substr(tBody.rfind('<')), enBody.substr(enBody.rfind('<')));
            }
            // The English entities are symbols and stay; German adds letters.
            std::vector<std::string> kept;
            for (const std::string& e : all(entity, t))
                if (!germanLetters.count(e)) kept.push_back(e);
            EXPECT_EQ(kept, all(entity, en));
            // Every ampersand starts a complete entity.
            size_t amp = 0;
            while ((amp = t.find('&', amp)) != std::string::npos) {
                // Accepts numeric entities such as &#037; and named ones such as &micro;.
                EXPECT_TRUE(std::regex_search(t.substr(amp), std::regex("^&(#[0-9]+|[a-zA-Z]+);"))) << t;
                ++amp;
            }
            EXPECT_TRUE(validUtf8(t));
        }
    }
}

TEST(PhraseTable, GermanWritesSpecialLettersAsEntities) {
    const char* raw[] = {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß"};
    for (unsigned p = 0; p < PK_LANG_PHRASE_COUNT; ++p) {
        const std::string de = stPkLangEntry[p][PK_LANG_GERMAN];
        // Raw umlauts and ß never appear in the German column; they must be written as entities.
        for (const char* letter : raw) EXPECT_EQ(de.find(letter), std::string::npos) << p << ": " << de;
    }
}

TEST(PhraseTable, GermanAndPolishAreTranslatedNotCopied) {
    // Units, symbols and names stay as they are; most phrases must not.
    int germanCopies = 0, polishCopies = 0;
    for (unsigned p = 0; p < PK_LANG_PHRASE_COUNT; ++p) {
        const std::string en = stPkLangEntry[p][PK_LANG_ENGLISH];
        germanCopies += en == stPkLangEntry[p][PK_LANG_GERMAN];
        polishCopies += en == stPkLangEntry[p][PK_LANG_POLISH];
    }
    // Units, symbols and names may stay the same as English, but fewer than 100 German and 150
    // Polish copies are allowed.
    EXPECT_LT(germanCopies, 100);
    EXPECT_LT(polishCopies, 150);
}

TEST(LangConcurrency, LookupsWhileTheLanguageChanges) {
    pk_lang lang(PK_LANG_GERMAN);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&stop] {
            while (!stop.load()) {
                const tString t = pk_lang::get(72);
                EXPECT_TRUE(t == "Englisch" || t == "English" || t == "Angielski" || t.empty()) << t;
            }
        });
    // Cycles through indices 0 to 3 while three readers look up phrase 72; each result must be one
    // complete text or the empty fourth column, never "invalid" or a mix.
    for (int i = 0; i < 2000; ++i) lang.selectLang(static_cast<tePkLang>(i % 4));
    stop = true;
    for (std::thread& t : readers) t.join();
}

} // namespace
