/*
 * Writes and reads message fields as JSON members through the field visitor methods. JsonWriter
 * puts each field under its key, leaves out fields its version does not carry, and nests a
 * JsonWriter for each object list item. JsonReader reads any member present whatever its version
 * and keeps the old value for an absent member. On the first member of the wrong type or range it
 * logs, fails, and then skips every later field. Integers larger than 2^53 in size are written as
 * decimal text, and readers accept both the number and the text form.
 */
#include "pk_codings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "kt/sha1.h"
#include "pk_log.h"

namespace pk_coding {

namespace {
// Beyond 2^53 a JSON number (a double) no longer holds every integer, so
// such values travel as decimal text; readers take both forms.
constexpr uint64_t kExactInJson = uint64_t(1) << 53;

// Parses the whole text as a decimal integer, with a leading minus only when allowMinus; u gets
// the magnitude and, for negative values, s gets the signed value. Example: "-9223372036854775808"
// gives u = 2^63 and s = INT64_MIN, while "-9223372036854775809" is refused. Texts over 21
// characters, a minus and 20 digits, cannot fit and are refused before parsing.
bool parseDecimal(const tString& text, bool allowMinus, int64_t& s, uint64_t& u, bool& negative) {
    if (text.empty() || text.size() > 21) return false;
    const char* p = text.c_str();
    negative = allowMinus && *p == '-';
    if (negative) ++p;
    // The first character must be a digit, so leading spaces and a plus sign, which strtoull would
    // accept, are refused.
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char* end = nullptr;
    u = std::strtoull(p, &end, 10);
    // Overflow sets errno, and any trailing character leaves end short of the terminator; either
    // refuses the text.
    if (errno || *end) return false;
    if (negative) {
        if (u > uint64_t(INT64_MAX) + 1) return false;
        s = u == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(u);
    }
    return true;
}

// An integer member as number or decimal text.  0: absent, 1: read, -1: not an integer.
int readInteger(const tJson& j, const char* key, bool wantSigned, int64_t& s, uint64_t& u, bool& negative) {
    if (!j.has(key)) return 0;
    double d;
    tString text;
    if (j.getDouble(key, d)) {
        // Numbers must be whole and no larger than 2^53 in size: 3.5 and 1e17 are refused, 42 is
        // read.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > double(kExactInJson)) return -1;
        negative = d < 0;
        if (negative && !wantSigned) return -1;
        s = static_cast<int64_t>(d);
        u = negative ? 0 : static_cast<uint64_t>(d);
        return 1;
    }
    // A string member is read as decimal text; a member of any other type is not an integer.
    if (j.getString(key, text)) return parseDecimal(text, wantSigned, s, u, negative) ? 1 : -1;
    return -1;
}

void setUnsigned(tJson& j, const char* key, uint64_t v) {
    // Example: 2^53 is written as the number 9007199254740992 and 2^53 + 1 as the text
    // "9007199254740993".
    if (v <= kExactInJson) j.set(key, static_cast<int64_t>(v));
    else j.set(key, tString::fromUInt(v));
}

void setSigned(tJson& j, const char* key, int64_t v) {
    if (v <= int64_t(kExactInJson) && v >= -int64_t(kExactInJson)) j.set(key, v);
    else j.set(key, tString::fromInt(v));
}
} // namespace

// ---- writer ----

void JsonWriter::unsignedField(unsigned, const char* key, unsigned since, uint64_t& v, uint64_t) {
    // Writer methods ignore the tag and the limits, which only the reader checks; a field is
    // written only when carries(since) holds.
    if (carries(since)) setUnsigned(out_, key, v);
}

void JsonWriter::signedField(unsigned, const char* key, unsigned since, int64_t& v, int64_t, int64_t) {
    if (carries(since)) setSigned(out_, key, v);
}

void JsonWriter::realField(unsigned, const char* key, unsigned since, double& v) {
    if (carries(since)) out_.set(key, v);
}

void JsonWriter::boolField(unsigned, const char* key, unsigned since, bool& v) {
    if (carries(since)) out_.set(key, v);
}

void JsonWriter::textField(unsigned, const char* key, unsigned since, tString& v) {
    if (carries(since)) out_.set(key, v);
}

void JsonWriter::bytesField(unsigned, const char* key, unsigned since, std::vector<uint8_t>& v) {
    if (carries(since)) out_.setBinary(key, v.data(), v.size());
}

void JsonWriter::textListField(unsigned, const char* key, unsigned since, tStringList& v, size_t) {
    if (!carries(since)) return;
    out_.set(key, tJson::array());
    for (const tString& s : v) out_.addToArray(key, s.c_str());
}

void JsonWriter::unsignedListField(unsigned, const char* key, unsigned since, std::vector<uint64_t>& v, size_t) {
    if (!carries(since)) return;
    tJson array = tJson::array();
    for (uint64_t u : v) {
        // Items follow the same rule as setUnsigned, so one array can mix numbers and decimal
        // texts.
        if (u <= kExactInJson) array.addToArray(nullptr, static_cast<int64_t>(u));
        else array.addToArray(nullptr, tString::fromUInt(u).c_str());
    }
    out_.set(key, array);
}

void JsonWriter::objectListField(unsigned, const char* key, unsigned since, pk_objectList& list) {
    if (!carries(since)) return;
    tJson array = tJson::array();
    for (size_t i = 0; i < list.count(); ++i) {
        tJson item;
        // Each item is written into its own object by a nested writer of the same version.
        JsonWriter nested(item, version());
        list.visitItem(i, nested);
        array.addToArray(nullptr, item);
    }
    out_.set(key, array);
}

// ---- reader ----

void JsonReader::refuse(const char* key, const char* why) {
    // Only the first refusal is logged; after fail, ok is false and later fields return early.
    if (ok()) pk_logf("JSON member \"%s\": %s", key, why);
    fail();
}

void JsonReader::unsignedField(unsigned, const char* key, unsigned, uint64_t& v, uint64_t max) {
    if (!ok()) return;
    int64_t s;
    uint64_t u;
    bool negative;
    int r = readInteger(in_, key, false, s, u, negative);
    // Negative or fractional numbers and non-numeric members are refused; an absent member leaves
    // v as it was.
    if (r < 0) return refuse(key, "not an unsigned integer");
    if (r == 0) return;
    if (u > max) return refuse(key, "value out of range");
    v = u;
}

void JsonReader::signedField(unsigned, const char* key, unsigned, int64_t& v, int64_t min, int64_t max) {
    if (!ok()) return;
    int64_t s = 0;
    uint64_t u = 0;
    bool negative = false;
    int r = readInteger(in_, key, true, s, u, negative);
    if (r < 0) return refuse(key, "not an integer");
    if (r == 0) return;
    // Non-negative values arrive in u only; values above INT64_MAX cannot be held in s.
    if (!negative) {
        if (u > uint64_t(INT64_MAX)) return refuse(key, "value out of range");
        s = static_cast<int64_t>(u);
    }
    if (s < min || s > max) return refuse(key, "value out of range");
    v = s;
}

void JsonReader::realField(unsigned, const char* key, unsigned, double& v) {
    if (!ok() || !in_.has(key)) return;
    if (!in_.getDouble(key, v)) refuse(key, "not a number");
}

void JsonReader::boolField(unsigned, const char* key, unsigned, bool& v) {
    if (!ok() || !in_.has(key)) return;
    if (!in_.getBool(key, v)) refuse(key, "not true or false");
}

void JsonReader::textField(unsigned, const char* key, unsigned, tString& v) {
    if (!ok() || !in_.has(key)) return;
    if (!in_.getString(key, v)) refuse(key, "not a text");
}

void JsonReader::bytesField(unsigned, const char* key, unsigned, std::vector<uint8_t>& v) {
    if (!ok() || !in_.has(key)) return;
    tString text;
    std::vector<uint8_t> bytes;
    // Decoding goes into a local vector, so a refused member leaves v unchanged.
    if (!in_.getString(key, text) || !kt::base64Decode(text, bytes)) return refuse(key, "not Base64 text");
    v.swap(bytes);
}

void JsonReader::textListField(unsigned, const char* key, unsigned, tStringList& v, size_t maxItems) {
    if (!ok() || !in_.has(key)) return;
    tJson array;
    if (!in_.getObject(key, array) || !array.isArray()) return refuse(key, "not an array");
    size_t n = static_cast<size_t>(array.arraySize());
    // The item limit is checked before any item is read.
    if (n > maxItems) return refuse(key, "too many items");
    tStringList read;
    for (size_t i = 0; i < n; ++i) {
        tJson item;
        tString s;
        if (!array.arrayItem(nullptr, static_cast<int>(i), item) || !item.getString(nullptr, s))
            return refuse(key, "item is not a text");
        read.push_back(s);
    }
    // The list is replaced only after every item has been read.
    v.swap(read);
}

void JsonReader::unsignedListField(unsigned, const char* key, unsigned, std::vector<uint64_t>& v,
                                   size_t maxItems) {
    if (!ok() || !in_.has(key)) return;
    tJson array;
    if (!in_.getObject(key, array) || !array.isArray()) return refuse(key, "not an array");
    size_t n = static_cast<size_t>(array.arraySize());
    if (n > maxItems) return refuse(key, "too many items");
    std::vector<uint64_t> read;
    for (size_t i = 0; i < n; ++i) {
        tJson item;
        int64_t s;
        uint64_t u;
        bool negative;
        if (!array.arrayItem(nullptr, static_cast<int>(i), item) ||
            readInteger(item, nullptr, false, s, u, negative) != 1)
            return refuse(key, "item is not an unsigned integer");
        read.push_back(u);
    }
    v.swap(read);
}

void JsonReader::objectListField(unsigned, const char* key, unsigned, pk_objectList& list) {
    if (!ok() || !in_.has(key)) return;
    tJson array;
    if (!in_.getObject(key, array) || !array.isArray()) return refuse(key, "not an array");
    size_t n = static_cast<size_t>(array.arraySize());
    if (n > list.maxItems()) return refuse(key, "too many items");
    // This list is cleared before its items are read, so after a refusal it keeps the items read
    // before the bad one.
    list.clear();
    for (size_t i = 0; i < n; ++i) {
        tJson item;
        if (!array.arrayItem(nullptr, static_cast<int>(i), item) || !item.isObject())
            return refuse(key, "item is not an object");
        JsonReader nested(item, version());
        // Each new item is added first and then filled by a nested reader of the same version.
        list.add();
        list.visitItem(list.count() - 1, nested);
        if (!nested.ok()) return refuse(key, "item does not read");
    }
}

} // namespace pk_coding
