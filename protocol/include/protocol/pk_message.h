#pragma once
// Base of every message of the central-server protocol.  A message is built
// with the protocol version (1 to 4) it is written in; fields that a version
// does not know are left out when writing and keep their defaults when read.
// The encoding is described in protocol/FORMAT.md.
#include <cstdarg>
#include <cstdint>

#include "protocol/pk_fields.h"
#include "protocol/pk_serializer.h"

class tJson;

class pk_message {
public:
    enum teType : uint16_t {
        TYPE_STATE_REQ = 1,
        TYPE_STATE_RSP = 2,
        TYPE_EVENTS_REQ = 3,
        TYPE_EVENTS_RSP = 4,
        TYPE_SET_CONFIG_REQ = 5,
        TYPE_SET_CONFIG_RSP = 6,
        TYPE_GET_DISPLAY_CONFIGURATION_REQ = 7,
        TYPE_GET_DISPLAY_CONFIGURATION_RSP = 8,
        TYPE_SET_SCHEDULES_REQ = 9,
        TYPE_SET_SCHEDULES_RSP = 10,
        TYPE_TIME = 11,
        TYPE_SHUTDOWN_ADVICE = 12,
        TYPE_IMAGE = 13,
        TYPE_STATISTICS_REQ = 14,
        TYPE_STATISTICS_RSP = 15,
        TYPE_GENERIC_REQ = 28,
        TYPE_GENERIC_RSP = 29,
    };
    // The newest protocol version this library writes.
    static constexpr unsigned kNewestVersion = 4;
    // Bytes before the fields: type (2) and version (1).
    static constexpr size_t kHeaderSize = 3;

    virtual ~pk_message() = default;

    uint16_t type() const { return type_; }
    const char* typeName() const { return typeName(type_); }
    static const char* typeName(unsigned type);
    unsigned version() const { return version_; }

    // An empty message of a known type (null for another type); the caller
    // deletes it.
    static pk_message* create(unsigned type, unsigned version);
    // Decodes one whole message; null (with a log line) for anything that
    // does not read.  The caller deletes the result.
    static pk_message* getMessage(const tBlob* blob);
    // Replaces out by the encoded message; true on success.
    bool serializeMsg(pk_serializer* out);

    // The fields alone: SER_WRITE appends them to ser, SER_READ reads them
    // from the whole of ser.  True on success.
    virtual bool serialize(pk_serializer* ser, pk_serializer::teSerDirection direction);
    // Adds the fields to the object; true on success.
    virtual bool serializeToJson(tJson* json);
    // Reads the fields present in the object (absent ones keep their value);
    // false, with a log line, for a member of the wrong kind or range; the
    // object may then hold part of the input and is to be discarded.
    virtual bool serializeFromJson(tJson* json);

    // Where the library's log lines go (null: the base layer's log).
    using tLogHook = void (*)(const char* fmt, va_list args);
    static void setLogHook(tLogHook hook);

    // Lists the message's fields for the codings (pk_fields.h).
    virtual void fields(pk_fieldVisitor& v) = 0;

protected:
    pk_message(uint16_t type, unsigned version) : type_(type), version_(version) {}
    pk_message(const pk_message&) = default;
    pk_message& operator=(const pk_message&) = default;
    // Lower-case hex SHA-1 of the fields as written in the given version.
    tString fieldsChecksum(unsigned version);

private:
    uint16_t type_;
    unsigned version_;
};
