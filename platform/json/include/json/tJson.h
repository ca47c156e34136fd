#pragma once
// JSON trees on cJSON.  Getters answer empty, 0 or false, or leave the out
// value unchanged, for a missing key or a member of another type.  Binary
// members are standard Base64 text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kt/tString.h"

class tJson {
public:
    tJson();                         // an empty object
    ~tJson();
    tJson(const tJson& o);
    tJson& operator=(const tJson& o);
    tJson(tJson&& o) noexcept;
    tJson& operator=(tJson&& o) noexcept;

    // Replaces the tree by the parsed text; false (tree unchanged) when it is not JSON.
    bool parse(const tString& text);
    // The same for length bytes of a buffer that need not end in a zero byte.
    bool parse(const char* text, size_t length);
    bool isObject() const;
    bool isArray() const;
    bool has(const char* key) const;

    tString getString(const char* key) const;
    int64_t getInt(const char* key) const;
    double getDouble(const char* key) const;
    bool getBool(const char* key) const;
    bool getString(const char* key, tString& out) const;
    bool getInt(const char* key, int64_t& out) const;
    bool getInt(const char* key, int& out) const;
    bool getBool(const char* key, bool& out) const;
    bool getDouble(const char* key, double& out) const;
    bool getObject(const char* key, tJson& out) const;   // object or array member
    bool getBinary(const char* key, std::vector<uint8_t>& out) const;

    // Arrays: a member array's length and items, or (key nullptr) this tree's own.
    int arraySize(const char* key = nullptr) const;
    bool arrayItem(const char* key, int index, tJson& out) const;
    tString arrayString(const char* key, int index) const;

    void set(const char* key, const char* value);
    void set(const char* key, const tString& value) { set(key, value.c_str()); }
    void set(const char* key, int64_t value);
    void set(const char* key, int value) { set(key, static_cast<int64_t>(value)); }
    void set(const char* key, unsigned value) { set(key, static_cast<int64_t>(value)); }
    void set(const char* key, double value);
    void set(const char* key, bool value);
    void set(const char* key, const tJson& value);
    void setBinary(const char* key, const void* data, size_t length);
    void remove(const char* key);

    // Appends to the member array key (created when missing); key nullptr
    // appends to this tree, turning an empty object into an array.
    void addToArray(const char* key, const tJson& value);
    void addToArray(const char* key, const char* value);
    void addToArray(const char* key, int64_t value);

    static tJson array();
    // Compact text (formatted when pretty is true).
    tString getJson(bool pretty = false) const;

    static tString base64(const void* data, size_t length);

private:
    explicit tJson(void* node) : node_(node) {}
    void* member(const char* key) const;
    void replaceMember(const char* key, void* item);
    void* node_;  // cJSON*
};
