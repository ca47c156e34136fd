/*
 * Wraps a cJSON tree held through the opaque pointer node_, which each tJson owns and frees, and
 * copies duplicate the whole tree. Getters find a member by exact, case-sensitive key (a null key
 * means the node itself), check its cJSON type and answer false or a zero default on a mismatch.
 * Setters build a new cJSON item and hand it to replaceMember or appendItem, which take ownership
 * and delete it when the tree cannot hold it. Parsing rewrites NUL escapes before cJSON sees the
 * text, and replaces the tree only when cJSON accepts the text.
 */
#include "json/tJson.h"

#include "kt/sha1.h"

#include <cjson/cJSON.h>
#include <cmath>
#include <string>

namespace {
cJSON* J(void* p) { return static_cast<cJSON*>(p); }
} // namespace

tJson::tJson() : node_(cJSON_CreateObject()) {}
tJson::~tJson() { cJSON_Delete(J(node_)); }
tJson::tJson(const tJson& o) : node_(cJSON_Duplicate(J(o.node_), 1)) {}
tJson& tJson::operator=(const tJson& o) {
    if (this != &o) {
        // The duplicate is made before the old tree is deleted, so node_ always points at a tree.
        cJSON* copy = cJSON_Duplicate(J(o.node_), 1);
        cJSON_Delete(J(node_));
        node_ = copy;
    }
    return *this;
}
// The moved-from object gets a fresh empty object, so its destructor and later calls still find a
// tree.
tJson::tJson(tJson&& o) noexcept : node_(o.node_) { o.node_ = cJSON_CreateObject(); }
tJson& tJson::operator=(tJson&& o) noexcept {
    // Swapping hands the old tree to the source, which frees it when the source is destroyed.
    std::swap(node_, o.node_);
    return *this;
}

bool tJson::parse(const tString& text) { return parse(text.data(), text.size()); }

namespace {

// cJSON keeps strings NUL-terminated, so a "\u0000" inside one would cut it
// short unseen ("a.png\u0000/x" read as "a.png").  Such an escape is read
// as SUB (U+001A) instead: the text keeps its length, and a control
// character marks it for every check of names.  Empty when the text holds
// no such escape.
std::string withoutNulEscapes(const char* text, size_t length) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!inString) {
            // Escapes occur only inside strings, so outside one only the opening quote matters.
            if (c == '"') inString = true;
            continue;
        }
        if (c == '"') {
            inString = false;
        } else if (c == '\\' && i + 1 < length) {
            if (text[i + 1] == 'u' && i + 5 < length && std::string(text + i + 2, 4) == "0000") {
                // The copy is made only at the first hit, so text without the escape costs no
                // allocation and yields an empty result.
                if (out.empty()) out.assign(text, length);
                out[i + 4] = '1';
                out[i + 5] = 'a';
            }
            ++i;
        }
    }
    return out;
}

} // namespace

bool tJson::parse(const char* text, size_t length) {
    if (!text) return false;
    const std::string replaced = withoutNulEscapes(text, length);
    if (!replaced.empty()) {
        text = replaced.data();
        length = replaced.size();
    }
    // The current tree is freed only after a successful parse, so bad text leaves it untouched.
    cJSON* p = cJSON_ParseWithLength(text, length);
    if (!p) return false;
    cJSON_Delete(J(node_));
    node_ = p;
    return true;
}

bool tJson::isObject() const { return cJSON_IsObject(J(node_)); }
bool tJson::isArray() const { return cJSON_IsArray(J(node_)); }

void* tJson::member(const char* key) const {
    if (!key) return node_;
    // A non-object root has no members, so has() is false for every non-null key.
    if (!cJSON_IsObject(J(node_))) return nullptr;
    return cJSON_GetObjectItemCaseSensitive(J(node_), key);
}

bool tJson::has(const char* key) const { return member(key) != nullptr; }

bool tJson::getString(const char* key, tString& out) const {
    cJSON* m = J(member(key));
    if (!cJSON_IsString(m) || !m->valuestring) return false;
    out = m->valuestring;
    return true;
}

bool tJson::getDouble(const char* key, double& out) const {
    cJSON* m = J(member(key));
    if (!cJSON_IsNumber(m)) return false;
    out = m->valuedouble;
    return true;
}

bool tJson::getInt(const char* key, int64_t& out) const {
    double d;
    // The bounds stay inside int64_t, so the cast cannot overflow; the fraction is cut toward
    // zero, e.g. 2.9 gives 2 and -2.9 gives -2.
    if (!getDouble(key, d) || !std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return false;
    out = static_cast<int64_t>(d);
    return true;
}

bool tJson::getInt(const char* key, int& out) const {
    int64_t v;
    // On any failure out keeps its previous value.
    if (!getInt(key, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool tJson::getBool(const char* key, bool& out) const {
    cJSON* m = J(member(key));
    if (!cJSON_IsBool(m)) return false;
    out = cJSON_IsTrue(m);
    return true;
}

// These forms cannot tell a missing or mistyped member from a real "", 0 or false.
tString tJson::getString(const char* key) const {
    tString s;
    getString(key, s);
    return s;
}
int64_t tJson::getInt(const char* key) const {
    int64_t v = 0;
    getInt(key, v);
    return v;
}
double tJson::getDouble(const char* key) const {
    double v = 0;
    getDouble(key, v);
    return v;
}
bool tJson::getBool(const char* key) const {
    bool v = false;
    getBool(key, v);
    return v;
}

bool tJson::getObject(const char* key, tJson& out) const {
    cJSON* m = J(member(key));
    // Arrays are accepted too, and out receives a deep copy independent of this tree.
    if (!cJSON_IsObject(m) && !cJSON_IsArray(m)) return false;
    out = tJson(cJSON_Duplicate(m, 1));
    return true;
}

bool tJson::getBinary(const char* key, std::vector<uint8_t>& out) const {
    tString s;
    return getString(key, s) && kt::base64Decode(s, out);
}

int tJson::arraySize(const char* key) const {
    cJSON* m = J(member(key));
    // A missing member and an empty array both give 0.
    return cJSON_IsArray(m) ? cJSON_GetArraySize(m) : 0;
}

bool tJson::arrayItem(const char* key, int index, tJson& out) const {
    cJSON* m = J(member(key));
    if (!cJSON_IsArray(m)) return false;
    cJSON* item = cJSON_GetArrayItem(m, index);
    // An index past the end gives no item and false.
    if (!item) return false;
    out = tJson(cJSON_Duplicate(item, 1));
    return true;
}

tString tJson::arrayString(const char* key, int index) const {
    cJSON* m = J(member(key));
    cJSON* item = cJSON_IsArray(m) ? cJSON_GetArrayItem(m, index) : nullptr;
    return cJSON_IsString(item) && item->valuestring ? tString(item->valuestring) : tString();
}

// Takes ownership of item: it is either linked into the tree or deleted, never leaked.
void tJson::replaceMember(const char* key, void* item) {
    if (!cJSON_IsObject(J(node_))) {
        cJSON_Delete(J(item));
        return;
    }
    // An existing key is replaced where it stands, keeping member order; a new key goes at the
    // end.
    if (cJSON_GetObjectItemCaseSensitive(J(node_), key))
        cJSON_ReplaceItemInObjectCaseSensitive(J(node_), key, J(item));
    else
        cJSON_AddItemToObject(J(node_), key, J(item));
}

void tJson::set(const char* key, const char* value) { replaceMember(key, cJSON_CreateString(value ? value : "")); }
// Stored as a double, so values beyond 2^53 lose their low bits.
void tJson::set(const char* key, int64_t value) { replaceMember(key, cJSON_CreateNumber(static_cast<double>(value))); }
void tJson::set(const char* key, double value) { replaceMember(key, cJSON_CreateNumber(value)); }
void tJson::set(const char* key, bool value) { replaceMember(key, cJSON_CreateBool(value)); }
void tJson::set(const char* key, const tJson& value) { replaceMember(key, cJSON_Duplicate(J(value.node_), 1)); }

void tJson::setBinary(const char* key, const void* data, size_t length) {
    set(key, base64(data, length).c_str());
}

void tJson::remove(const char* key) {
    if (cJSON_IsObject(J(node_))) cJSON_DeleteItemFromObjectCaseSensitive(J(node_), key);
}

namespace {
void appendItem(cJSON* root, const char* key, cJSON* item) {
    if (!key) {
        // With a null key a root that is an empty object becomes an array, so a fresh tJson can be
        // filled as one; an object with members refuses the item.
        if (cJSON_IsObject(root) && !root->child) root->type = cJSON_Array;
        if (cJSON_IsArray(root)) cJSON_AddItemToArray(root, item);
        else cJSON_Delete(item);
        return;
    }
    if (!cJSON_IsObject(root)) {
        cJSON_Delete(item);
        return;
    }
    cJSON* arr = cJSON_GetObjectItemCaseSensitive(root, key);
    if (!cJSON_IsArray(arr)) {
        // A member of another type is removed and a new array added at the end of the object.
        if (arr) cJSON_DeleteItemFromObjectCaseSensitive(root, key);
        arr = cJSON_AddArrayToObject(root, key);
    }
    cJSON_AddItemToArray(arr, item);
}
} // namespace

void tJson::addToArray(const char* key, const tJson& value) { appendItem(J(node_), key, cJSON_Duplicate(J(value.node_), 1)); }
void tJson::addToArray(const char* key, const char* value) { appendItem(J(node_), key, cJSON_CreateString(value ? value : "")); }
void tJson::addToArray(const char* key, int64_t value) {
    appendItem(J(node_), key, cJSON_CreateNumber(static_cast<double>(value)));
}

tJson tJson::array() { return tJson(cJSON_CreateArray()); }

tString tJson::getJson(bool pretty) const {
    char* p = pretty ? cJSON_Print(J(node_)) : cJSON_PrintUnformatted(J(node_));
    tString r = p ? tString(p) : tString();
    // The text comes from cJSON's allocator and must go back through cJSON_free.
    cJSON_free(p);
    return r;
}

tString tJson::base64(const void* data, size_t length) { return kt::base64Encode(data, length); }
