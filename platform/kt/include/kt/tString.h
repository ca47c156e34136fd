#pragma once
// Owned text of the base library.  A std::string with the helpers the
// system uses everywhere; conversions never read past the text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tString : public std::string {
public:
    using std::string::string;
    tString() = default;
    tString(const std::string& s) : std::string(s) {}
    tString(std::string&& s) : std::string(std::move(s)) {}

    // Text after the first occurrence of sep; empty when sep is missing.
    tString strAfter(const char* sep) const;
    // Text before the first occurrence of sep; the whole text when missing.
    tString strBefor(const char* sep) const;
    // Text after the last c; empty when c is missing.
    tString strAfterLastChar(char c) const;
    // Text before the last c; the whole text when c is missing.
    tString strBeforLastChar(char c) const;

    bool contains(const char* s) const { return find(s) != npos; }
    bool startsWith(const char* s) const;
    bool endsWith(const char* s) const;
    // Replaces every occurrence of from by to; returns *this.
    tString& replace(const char* from, const char* to);
    using std::string::replace;

    tString toLower() const;
    tString toUpper() const;
    tString trim() const;

    // The number the whole text spells (surrounding blanks allowed), else def.
    int toIntDef(int def) const;
    int64_t toInt64Def(int64_t def) const;
    uint64_t toUInt64Def(uint64_t def) const;
    double toDoubleDef(double def) const;

    static tString fromInt(int64_t v);
    static tString fromUInt(uint64_t v);
    static tString fromUInt64(uint64_t v) { return fromUInt(v); }

    // Appends "/" unless the text is empty or already ends with it.
    tString completePath() const;
    // The directory part of a path, without the final "/"; empty for a bare name.
    tString cutFilePath() const;
    // The name part of a path (text after the last "/").
    tString fileName() const;

    // SHA-1 of the text: 40 lower-case hex digits, or the 20 raw bytes.
    tString sha1(bool hex = true) const;

    bool loadFromFile(const char* path, size_t maxBytes = 64u << 20);

    static tString sprintfmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

class tStringList : public std::vector<tString> {
public:
    using std::vector<tString>::vector;
    // Replaces the content by the pieces of text between separators.
    // Empty pieces are kept only when keepEmpty is true.
    void separateString(const tString& text, const char* separator, bool keepEmpty = false);
    void sortAlphabetical();
    tString join(const char* separator) const;
    int indexOf(const tString& s) const;
    bool containsText(const tString& s) const { return indexOf(s) >= 0; }
};

using tStringMap = std::map<tString, tString>;

// Case-insensitive comparison of hex digests and names.
bool equalsNoCase(const std::string& a, const std::string& b);
