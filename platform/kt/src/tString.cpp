/*
 * String helpers on top of std::string: searching, slicing, case mapping, number parsing and path
 * handling, plus a list type that splits and joins text. Every numeric parser first trims the text
 * with trimmedNonEmpty, then requires strto* to consume everything that is left, so trailing
 * garbage makes it return the default. Reading a file, formatting and hashing each fill a new
 * string in one step.
 */
#include "kt/tString.h"

#include "kt/sha1.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Copies the text without surrounding blanks; strto* then must consume all.
bool trimmedNonEmpty(const std::string& s, std::string& out) {
    // strto* skips leading blanks but stops at trailing ones, so trimming both ends lets the later
    // end-pointer check accept " 42 " and still reject "42x".
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    out.assign(s, b, e - b);
    return !out.empty();
}

} // namespace

// A missing separator gives an empty string, while strBefor gives the whole text in that case.
tString tString::strAfter(const char* sep) const {
    size_t p = find(sep);
    if (p == npos) return tString();
    return substr(p + std::char_traits<char>::length(sep));
}

tString tString::strBefor(const char* sep) const {
    size_t p = find(sep);
    if (p == npos) return *this;
    return substr(0, p);
}

// For "a/b/c" with '/', this returns "c"; without the character it returns empty.
tString tString::strAfterLastChar(char c) const {
    size_t p = rfind(c);
    if (p == npos) return tString();
    return substr(p + 1);
}

tString tString::strBeforLastChar(char c) const {
    size_t p = rfind(c);
    if (p == npos) return *this;
    return substr(0, p);
}

bool tString::startsWith(const char* s) const {
    size_t n = std::char_traits<char>::length(s);
    return size() >= n && compare(0, n, s) == 0;
}

bool tString::endsWith(const char* s) const {
    size_t n = std::char_traits<char>::length(s);
    return size() >= n && compare(size() - n, n, s) == 0;
}

// The search restarts after the inserted text, so replacing "a" with "aa" in "a" yields "aa"
// instead of looping forever. An empty pattern leaves the string unchanged.
tString& tString::replace(const char* from, const char* to) {
    size_t fl = std::char_traits<char>::length(from);
    if (fl == 0) return *this;
    size_t tl = std::char_traits<char>::length(to);
    size_t p = 0;
    while ((p = find(from, p, fl)) != npos) {
        std::string::replace(p, fl, to, tl);
        p += tl;
    }
    return *this;
}

tString tString::toLower() const {
    tString r(*this);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

tString tString::toUpper() const {
    tString r(*this);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

tString tString::trim() const {
    std::string t;
    trimmedNonEmpty(*this, t);
    return t;
}

// INT64_MIN marks failed parsing. It lies outside the int range anyway, so it also falls back to
// def when it is parsed for real.
int tString::toIntDef(int def) const {
    int64_t v = toInt64Def(INT64_MIN);
    if (v == INT64_MIN || v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int>(v);
}

int64_t tString::toInt64Def(int64_t def) const {
    std::string t;
    if (!trimmedNonEmpty(*this, t)) return def;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || end != t.c_str() + t.size()) return def;
    return v;
}

uint64_t tString::toUInt64Def(uint64_t def) const {
    std::string t;
    // strtoull accepts a leading minus and negates the value, so "-1" would come back as the
    // largest uint64_t; the sign is rejected up front.
    if (!trimmedNonEmpty(*this, t) || t[0] == '-') return def;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(t.c_str(), &end, 10);
    if (errno != 0 || end != t.c_str() + t.size()) return def;
    return v;
}

double tString::toDoubleDef(double def) const {
    std::string t;
    if (!trimmedNonEmpty(*this, t)) return def;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (errno != 0 || end != t.c_str() + t.size()) return def;
    return v;
}

tString tString::fromInt(int64_t v) { return std::to_string(static_cast<long long>(v)); }
tString tString::fromUInt(uint64_t v) { return std::to_string(static_cast<unsigned long long>(v)); }

tString tString::completePath() const {
    if (empty() || back() == '/') return *this;
    return *this + "/";
}

// "a/b/c" becomes "a/b", "/file" becomes empty, and a name without '/' gives empty.
tString tString::cutFilePath() const {
    size_t p = rfind('/');
    if (p == npos) return tString();
    return substr(0, p);
}

tString tString::fileName() const {
    size_t p = rfind('/');
    return p == npos ? *this : tString(substr(p + 1));
}

tString tString::sha1(bool hex) const {
    SHA1 s;
    s.Input(data(), size());
    return hex ? s.Result() : s.ResultRaw();
}

// Refuses files larger than maxBytes before allocating anything. On any failure the current
// content stays unchanged.
bool tString::loadFromFile(const char* path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff len = in.tellg();
    if (len < 0 || static_cast<uint64_t>(len) > maxBytes) return false;
    in.seekg(0);
    std::string buf(static_cast<size_t>(len), '\0');
    if (len > 0 && !in.read(&buf[0], len)) return false;
    assign(std::move(buf));
    return true;
}

tString tString::sprintfmt(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    // The first call only measures. It uses a copy because a va_list cannot be read twice. One
    // byte is added for vsnprintf's terminating NUL and cut off again. A negative result (format
    // error) or zero gives an empty string.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    tString r;
    if (n > 0) {
        r.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&r[0], r.size(), fmt, ap);
        r.resize(static_cast<size_t>(n));
    }
    va_end(ap);
    return r;
}

// Replaces the list's content. For "a,,b" with "," the result is {"a","b"}, or {"a","","b"} with
// keepEmpty. An empty separator yields the whole text as one item, or nothing for empty text
// unless keepEmpty.
void tStringList::separateString(const tString& text, const char* separator, bool keepEmpty) {
    clear();
    size_t sl = std::char_traits<char>::length(separator);
    if (sl == 0) {
        if (!text.empty() || keepEmpty) push_back(text);
        return;
    }
    size_t start = 0;
    while (true) {
        size_t p = text.find(separator, start, sl);
        tString piece = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (keepEmpty || !piece.empty()) push_back(piece);
        if (p == std::string::npos) break;
        start = p + sl;
    }
}

void tStringList::sortAlphabetical() { std::sort(begin(), end()); }

tString tStringList::join(const char* separator) const {
    tString r;
    for (size_t i = 0; i < size(); ++i) {
        if (i) r += separator;
        r += (*this)[i];
    }
    return r;
}

// Returns the position of the first equal entry, or -1 when none matches.
int tStringList::indexOf(const tString& s) const {
    auto it = std::find(begin(), end(), s);
    return it == end() ? -1 : static_cast<int>(it - begin());
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
