/*
 * Declares the four field visitors of the protocol library: binary writer and reader, JSON writer
 * and reader. A message's fields() calls one visitor method per field, passing a tag, a key, the
 * version since which the field exists, the target member and any limits. The binary pair works by
 * tag and the JSON pair by key, as their unnamed parameters show. Writers emit into a buffer or
 * tJson they hold by reference; readers fill the members from their input and check the limits.
 * The varint helpers are shared by the binary pair and by callers of this header.
 */
#pragma once
// The four codings of the field lists (pk_fields.h): binary and JSON, each
// way.  Internal to the library.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "json/tJson.h"
#include "protocol/pk_fields.h"

namespace pk_coding {

// Most tagged fields one region may hold; a larger count is hostile input.
constexpr size_t kMaxFieldsPerRegion = 65536;

// Appends to out and always writes at least one byte, one for 0.
void putVarint(std::vector<uint8_t>& out, uint64_t v);
// Reads a varint of at most 10 bytes below end; false when it does not fit.
bool getVarint(const uint8_t*& p, const uint8_t* end, uint64_t& v);

// Holds a reference to out, so the vector must outlive the writer; nested writers append to their
// own buffers.
class BinaryWriter : public pk_fieldVisitor {
public:
    BinaryWriter(std::vector<uint8_t>& out, unsigned version) : pk_fieldVisitor(version), out_(out) {}
    void unsignedField(unsigned tag, const char*, unsigned since, uint64_t& v, uint64_t) override;
    void signedField(unsigned tag, const char*, unsigned since, int64_t& v, int64_t, int64_t) override;
    void realField(unsigned tag, const char*, unsigned since, double& v) override;
    void boolField(unsigned tag, const char*, unsigned since, bool& v) override;
    void textField(unsigned tag, const char*, unsigned since, tString& v) override;
    void bytesField(unsigned tag, const char*, unsigned since, std::vector<uint8_t>& v) override;
    void textListField(unsigned tag, const char*, unsigned since, tStringList& v, size_t) override;
    void unsignedListField(unsigned tag, const char*, unsigned since, std::vector<uint64_t>& v, size_t) override;
    void objectListField(unsigned tag, const char*, unsigned since, pk_objectList& list) override;

private:
    // Writes nothing but the tag and a zero length for 0.
    void putUnsigned(unsigned tag, uint64_t v);
    void putBytes(unsigned tag, const void* data, size_t length);
    std::vector<uint8_t>& out_;
};

// Keeps a pointer into the caller's bytes, so they must stay valid and unchanged while fields are
// read.
class BinaryReader : public pk_fieldVisitor {
public:
    // Indexes the region; a malformed region leaves the reader failed.
    BinaryReader(const uint8_t* data, size_t length, unsigned version);
    void unsignedField(unsigned tag, const char* key, unsigned, uint64_t& v, uint64_t max) override;
    void signedField(unsigned tag, const char* key, unsigned, int64_t& v, int64_t min, int64_t max) override;
    void realField(unsigned tag, const char* key, unsigned, double& v) override;
    void boolField(unsigned tag, const char* key, unsigned, bool& v) override;
    void textField(unsigned tag, const char* key, unsigned, tString& v) override;
    void bytesField(unsigned tag, const char* key, unsigned, std::vector<uint8_t>& v) override;
    void textListField(unsigned tag, const char* key, unsigned, tStringList& v, size_t maxItems) override;
    void unsignedListField(unsigned tag, const char* key, unsigned, std::vector<uint64_t>& v,
                           size_t maxItems) override;
    void objectListField(unsigned tag, const char* key, unsigned, pk_objectList& list) override;

private:
    // One indexed record: offset and length locate the value bytes from the region start.
    struct Entry {
        unsigned tag;
        size_t offset;
        size_t length;
    };
    const Entry* first(unsigned tag) const;
    size_t countOf(unsigned tag) const;
    bool readUnsigned(const Entry& e, const char* key, uint64_t& v);
    // Logs only when the reader is still fine, then fails it.
    void refuse(const char* key, const char* why);

    const uint8_t* data_;
    // Kept in region order, which is the order list items are rebuilt in.
    std::vector<Entry> entries_;
};

// Holds the tJson by reference; fields are keyed by name, the tag being unnamed.
class JsonWriter : public pk_fieldVisitor {
public:
    JsonWriter(tJson& out, unsigned version) : pk_fieldVisitor(version), out_(out) {}
    void unsignedField(unsigned, const char* key, unsigned since, uint64_t& v, uint64_t) override;
    void signedField(unsigned, const char* key, unsigned since, int64_t& v, int64_t, int64_t) override;
    void realField(unsigned, const char* key, unsigned since, double& v) override;
    void boolField(unsigned, const char* key, unsigned since, bool& v) override;
    void textField(unsigned, const char* key, unsigned since, tString& v) override;
    void bytesField(unsigned, const char* key, unsigned since, std::vector<uint8_t>& v) override;
    void textListField(unsigned, const char* key, unsigned since, tStringList& v, size_t) override;
    void unsignedListField(unsigned, const char* key, unsigned since, std::vector<uint64_t>& v, size_t) override;
    void objectListField(unsigned, const char* key, unsigned since, pk_objectList& list) override;

private:
    tJson& out_;
};

// Holds the tJson by reference for its whole life; fields are found by key, the tag being unnamed.
class JsonReader : public pk_fieldVisitor {
public:
    JsonReader(const tJson& in, unsigned version) : pk_fieldVisitor(version), in_(in) {}
    void unsignedField(unsigned, const char* key, unsigned, uint64_t& v, uint64_t max) override;
    void signedField(unsigned, const char* key, unsigned, int64_t& v, int64_t min, int64_t max) override;
    void realField(unsigned, const char* key, unsigned, double& v) override;
    void boolField(unsigned, const char* key, unsigned, bool& v) override;
    void textField(unsigned, const char* key, unsigned, tString& v) override;
    void bytesField(unsigned, const char* key, unsigned, std::vector<uint8_t>& v) override;
    void textListField(unsigned, const char* key, unsigned, tStringList& v, size_t maxItems) override;
    void unsignedListField(unsigned, const char* key, unsigned, std::vector<uint64_t>& v, size_t maxItems) override;
    void objectListField(unsigned, const char* key, unsigned, pk_objectList& list) override;

private:
    void refuse(const char* key, const char* why);
    const tJson& in_;
};

} // namespace pk_coding
