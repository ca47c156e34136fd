/*
 * Builds, names and codes protocol messages. create maps a type number to a new message of that
 * type, which the caller then owns. getMessage reads the type and version from the blob's first
 * bytes, creates the message and reads its body with a BinaryReader. Binary writing and reading,
 * JSON writing and reading and the checksum all run the message's fields method with different
 * visitors, so one field list serves them all. pk_logf sends library log lines to the hook set by
 * setLogHook, held in an atomic pointer that is read once per line.
 */
#include "protocol/pk_message.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "json/tJson.h"
#include "kt/log.h"
#include "kt/sha1.h"
#include "pk_codings.h"
#include "pk_log.h"
#include "protocol/pk_messages.h"

namespace {
std::atomic<pk_message::tLogHook> g_logHook{nullptr};
} // namespace

// Returns nullptr for an unknown type; version is handed to the message as given.
pk_message* pk_message::create(unsigned type, unsigned version) {
    switch (type) {
    case pk_message::TYPE_STATE_REQ: return new pk_messageStateReq(version);
    case pk_message::TYPE_STATE_RSP: return new pk_messageStateRsp(version);
    case pk_message::TYPE_EVENTS_REQ: return new pk_messageEventsReq(version);
    case pk_message::TYPE_EVENTS_RSP: return new pk_messageEventsRsp(version);
    case pk_message::TYPE_SET_CONFIG_REQ: return new pk_messageSetConfigReq(version);
    case pk_message::TYPE_SET_CONFIG_RSP: return new pk_messageSetConfigRsp(version);
    case pk_message::TYPE_GET_DISPLAY_CONFIGURATION_REQ: return new pk_messageGetDisplayConfigurationReq(version);
    case pk_message::TYPE_GET_DISPLAY_CONFIGURATION_RSP: return new pk_messageGetDisplayConfigurationRsp(version);
    case pk_message::TYPE_SET_SCHEDULES_REQ: return new pk_messageSetSchedulesReq(version);
    case pk_message::TYPE_SET_SCHEDULES_RSP: return new pk_messageSetSchedulesRsp(version);
    case pk_message::TYPE_TIME: return new pk_messageTime(version);
    case pk_message::TYPE_SHUTDOWN_ADVICE: return new pk_messageShutdownAdvice(version);
    case pk_message::TYPE_IMAGE: return new pk_messageImage(version);
    case pk_message::TYPE_STATISTICS_REQ: return new pk_messageStatisticsReq(version);
    case pk_message::TYPE_STATISTICS_RSP: return new pk_messageStatisticsRsp(version);
    case pk_message::TYPE_GENERIC_REQ: return new pk_messageGenericReq(version);
    case pk_message::TYPE_GENERIC_RSP: return new pk_messageGenericRsp(version);
    default: return nullptr;
    }
}

void pk_logf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (pk_message::tLogHook hook = g_logHook.load()) {
        // The hook gets the format and the unformatted argument list, which is valid only until
        // this call returns.
        hook(fmt, args);
    } else {
        // Lines are cut to 1023 characters and prefixed with "prot: ".
        char line[1024];
        std::vsnprintf(line, sizeof line, fmt, args);
        kt::logf("prot: %s", line);
    }
    va_end(args);
}

void pk_message::setLogHook(tLogHook hook) { g_logHook = hook; }

const char* pk_message::typeName(unsigned type) {
    switch (type) {
    case TYPE_STATE_REQ: return "StateReq";
    case TYPE_STATE_RSP: return "StateRsp";
    case TYPE_EVENTS_REQ: return "EventsReq";
    case TYPE_EVENTS_RSP: return "EventsRsp";
    case TYPE_SET_CONFIG_REQ: return "SetConfigReq";
    case TYPE_SET_CONFIG_RSP: return "SetConfigRsp";
    case TYPE_GET_DISPLAY_CONFIGURATION_REQ: return "GetDisplayConfigurationReq";
    case TYPE_GET_DISPLAY_CONFIGURATION_RSP: return "GetDisplayConfigurationRsp";
    case TYPE_SET_SCHEDULES_REQ: return "SetSchedulesReq";
    case TYPE_SET_SCHEDULES_RSP: return "SetSchedulesRsp";
    case TYPE_TIME: return "Time";
    case TYPE_SHUTDOWN_ADVICE: return "ShutdownAdvice";
    case TYPE_IMAGE: return "Image";
    case TYPE_STATISTICS_REQ: return "StatisticsReq";
    case TYPE_STATISTICS_RSP: return "StatisticsRsp";
    case TYPE_GENERIC_REQ: return "GenericReq";
    case TYPE_GENERIC_RSP: return "GenericRsp";
    default: return "unknown";
    }
}

// Returns a new message the caller owns, or nullptr for a missing or short blob, an unknown type
// or a body that does not read; the unique_ptr deletes a refused message.
pk_message* pk_message::getMessage(const tBlob* blob) {
    if (!blob || blob->size() < kHeaderSize) {
        pk_logf("message of %zu bytes is shorter than its header", blob ? blob->size() : size_t(0));
        return nullptr;
    }
    const uint8_t* p = blob->getBuf();
    // The type is big-endian in bytes 0 and 1 and the version is byte 2, as serializeMsg writes
    // them; the body starts at kHeaderSize.
    unsigned type = (unsigned(p[0]) << 8) | p[1];
    unsigned version = p[2];
    std::unique_ptr<pk_message> msg(create(type, version));
    if (!msg) {
        pk_logf("message of unknown type %u refused", type);
        return nullptr;
    }
    pk_coding::BinaryReader reader(p + kHeaderSize, blob->size() - kHeaderSize, version);
    msg->fields(reader);
    if (!reader.ok()) {
        pk_logf("message %s (version %u) does not read", typeName(type), version);
        return nullptr;
    }
    return msg.release();
}

bool pk_message::serializeMsg(pk_serializer* out) {
    if (!out) return false;
    std::vector<uint8_t>& bytes = out->bytes();
    bytes.clear();
    bytes.push_back(static_cast<uint8_t>(type_ >> 8));
    bytes.push_back(static_cast<uint8_t>(type_));
    // The version byte holds at most 255; larger versions are written as 255.
    bytes.push_back(static_cast<uint8_t>(version_ > 0xff ? 0xff : version_));
    return serialize(out, pk_serializer::SER_WRITE);
}

bool pk_message::serialize(pk_serializer* ser, pk_serializer::teSerDirection direction) {
    if (!ser) return false;
    if (direction == pk_serializer::SER_WRITE) {
        pk_coding::BinaryWriter writer(ser->bytes(), version_);
        fields(writer);
        return writer.ok();
    }
    // Reading takes the serializer's whole buffer as the body, with no type or version bytes, and
    // uses the message's own version.
    pk_coding::BinaryReader reader(ser->getBuf(), ser->size(), version_);
    fields(reader);
    return reader.ok();
}

bool pk_message::serializeToJson(tJson* json) {
    if (!json) return false;
    pk_coding::JsonWriter writer(*json, version_);
    fields(writer);
    return writer.ok();
}

bool pk_message::serializeFromJson(tJson* json) {
    if (!json || !json->isObject()) {
        pk_logf("message %s: JSON form is not an object", typeName());
        return false;
    }
    pk_coding::JsonReader reader(*json, version_);
    fields(reader);
    return reader.ok();
}

// The SHA-1 covers the binary form of the fields as written for the given version.
tString pk_message::fieldsChecksum(unsigned version) {
    std::vector<uint8_t> bytes;
    pk_coding::BinaryWriter writer(bytes, version);
    fields(writer);
    SHA1 sha;
    sha.Input(bytes.data(), bytes.size());
    return sha.Result();
}
