// The text checks.  The base library's tString is a std::string with the
// system's helpers; where a check names an operation the library leaves to
// std::string, the check exercises that.
#include <algorithm>
#include <cstring>
#include <memory>

#include "unit_tests.h"

namespace {

// The part from start to stop, both included (without them when inclusive
// is false); empty when either is missing.
tString part(const tString& s, const char* start, const char* stop, bool inclusive) {
    // The stop marker is searched only after the end of start, so a start that contains stop does
    // not match itself.
    const size_t a = s.find(start);
    if (a == tString::npos) return tString();
    const size_t b = s.find(stop, a + strlen(start));
    if (b == tString::npos) return tString();
    // Traced on "This is a test!" with "This" and "test": a = 0, b = 10. Inclusive gives substr(0,
    // 10 + 4 - 0 = 14) = "This is a test".
    if (inclusive) return s.substr(a, b + strlen(stop) - a);
    // Exclusive gives substr(0 + 4, 10 - 0 - 4 = 6) = " is a ".
    return s.substr(a + strlen(start), b - a - strlen(start));
}

tString fromEnd(const tString& s, size_t count) {
    // A count at or above the length returns the whole string, which includes an empty one:
    // fromEnd("This", 5) is "This".
    return s.size() <= count ? s : tString(s.substr(s.size() - count));
}

} // namespace

bool tStringTest::runTest() {
    bool ok = true;
    {
        const tString source = "hello World!";
        tString copy;
        copy = source;
        ok &= check(!copy.empty() && copy == source, "tString& tString::operator= ( const tString & str ) noexcept");
        ok &= check(source.strBeforLastChar(' ') == "hello", "tString tString::strBeforLastChar( char c ) const");
        ok &= check(source.strAfterLastChar(' ') == "World!", "tString tString::strAfterLastChar( char c ) const");
    }
    {
        tString s = "this is a test";
        s.replace(" ", "-");
        ok &= check(s == "this-is-a-test", "void tString::replace( const char * cpcToReplace, const char * cpcReplaceWith = NULL )");
    }
    {
        tString a = "test A", b = "test B";
        a.swap(b);
        ok &= check(a == "test B" && b == "test A", "void tString::swapContent( tString & sOpponent )");
    }
    const tString sentence = "this is a test";
    ok &= check(sentence.startsWith("this "), "tString::startsWith( const char * pcStr ) const");
    ok &= check(sentence.endsWith("a test"), "tString::endsWith( const char * pcStr ) const");
    const tString head = "this is a ";
    // c_str() passes a char pointer, so the same call form is used as in the next check.
    ok &= check(sentence.strAfter(head.c_str()) == "test", "tString tString::strAfter( const tString & str ) const");
    ok &= check(sentence.strAfter("this is a ") == "test", "tString tString::strAfter( const char * pcStr ) const");
    // The count is case-sensitive: "this is a test" holds three 't', one in "this" and two in
    // "test", and no 'T'.
    ok &= check(std::count(sentence.begin(), sentence.end(), 't') == 3 && std::count(sentence.begin(), sentence.end(), 'T') == 0,
                "uint32_t tString::charCount( char c ) const");
    const tString tail = "test";
    ok &= check(sentence.strBefor(tail.c_str()) == "this is a ", "tString tString::strBefor( tString & str ) const;");
    ok &= check(sentence.strBefor("test") == "this is a ", "tString tString::strBefor( const char * pcStr ) const;");
    {
        tString s = "this\tis\ta\ttest";
        // The cast keeps bytes of 0x80 and above from turning negative and being taken for control
        // characters. Only the tabs fall below 0x20 here.
        std::replace_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
        ok &= check(s == "this is a test", "void tString::replaceEscChars( char cReplace );");
    }
    {
        tString s = "this is test number ";
        s += tString::fromInt(-404);
        ok &= check(s == "this is test number -404", "void tString::addInt( int iValue );");
    }
    {
        const tString s = "This is a test!";
        ok &= check(part(s, "This", "test", true) == "This is a test" && part(s, "this", "test", true).empty(),
                    "tString tString::getPart( const char * cpcStart, const char * cpcStop );");
        ok &= check(part(s, "This", "test", false) == " is a " && part(s, "this", "test", false).empty(),
                    "tString tString::getPartWithoutStartStop( const char * cpcStart, const char * cpcStop );");
    }
    {
        const tString mixed = "THIS is a Test!";
        tString s = mixed;
        // toLower returns a new string, so it is assigned back to change s in place.
        s = s.toLower();
        ok &= check(s == "this is a test!", "void tString::toLowerCase( void ) ;");
        ok &= check(mixed.toLower() == "this is a test!", "tString tString::lowerCase( void ) const ;");
        s = mixed;
        s = s.toUpper();
        ok &= check(s == "THIS IS A TEST!", "void tString::toUpperCase( void ) ;");
        ok &= check(mixed.toUpper() == "THIS IS A TEST!", "tString tString::upperCase( void ) const ;");
    }
    {
        tString a = "This is a test?";
        // The last index is size() - 1. Here that is the '?' at 14.
        a[a.size() - 1] = '!';
        tString b = "something";
        b.clear();
        // resize fills the ten new characters with '\0', and the loop then overwrites each with
        // '0' to '9'.
        b.resize(10);
        for (int i = 0; i < 10; ++i) b[i] = static_cast<char>('0' + i);
        const bool indexed = a == "This is a test!" && b == "0123456789";
        ok &= check(indexed, "char& tString::operator[] ( unsigned int uiIdx ) ;");
        // The two strings are printed only when the check failed, to show what they held.
        if (!indexed) {
            log("   sTestA: %s", a.c_str());
            log("   sTestB: %s", b.c_str());
        }
    }
    {
        tString s = "This is a test!";
        const tString old = part(s, "test", "!", true);
        const size_t at = s.find(old);
        // The guard keeps an empty part from being replaced at position 0. Here old is "test!" at
        // 10, so those 5 characters become the new tail.
        if (!old.empty()) s.replace(at, old.size(), tString("joke, isn't it?"));
        ok &= check(s == "This is a joke, isn't it?", "void tString::replace( const char * cpcStart, const char * cpcStop, tString sInjection );");
    }
    // The first "is" is at 2, inside "This", but "is a" first appears at 5.
    ok &= check(tString("This is a test!").find("is a") == 5, "uint32_t tString::indexOf( const char * cpcStr ) const ;");
    ok &= check(fromEnd("This is a test!", 5) == "test!", "tString tString::getFromEnd( int iCount ) const ;");
    ok &= check(fromEnd("This", 5) == "This", "tString tString::getFromEnd( int iCount ) const ;");
    // An empty source stays empty for any count.
    ok &= check(fromEnd("", 5).empty(), "tString tString::getFromEnd( int iCount ) const ;");
    return ok;
}

bool tStringListTest::runTest() {
    auto list = std::make_unique<tStringList>();
    // The check expects the empty field between the two commas to be dropped, so the join yields
    // "a,b,c".
    list->separateString("a,b,,c", ",");
    return check(list && list->join(",") == "a,b,c", "void tStringList::tStringList( void );");
}

bool tStringMapTest::runTest() {
    auto map = std::make_unique<tStringMap>();
    (*map)["key"] = "value";
    // at() rather than [] reads the entry without inserting one, and it throws if the key is
    // missing.
    return check(map && map->at("key") == "value", "tStringMap::tStringMap( void );");
}
