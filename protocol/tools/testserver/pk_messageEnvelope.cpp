/*
 * Converts between a pk_message and a JSON envelope holding its type, version and fields. Decoding
 * rebuilds the three-byte header that pk_message::getMessage expects to pick the message class,
 * then fills that message's fields from the JSON.
 */
#include "pk_messageEnvelope.h"

#include "kt/log.h"

tJson pk_messageToEnvelope(pk_message& message) {
    tJson env;
    env.set("type", static_cast<int64_t>(message.type()));
    env.set("typeName", message.typeName());
    env.set("version", static_cast<int64_t>(message.version()));
    tJson fields;
    message.serializeToJson(&fields);
    env.set("fields", fields);
    return env;
}

std::unique_ptr<pk_message> pk_messageFromEnvelope(const tJson& envelope) {
    int64_t type = 0, version = 0;
    if (!envelope.getInt("type", type) || !envelope.getInt("version", version) || type < 0 || type > 0xffff ||
        version < 0 || version > 0xff) {
        kt::logf("test server: message without a valid \"type\" and \"version\"");
        return nullptr;
    }
    // Type goes high byte first, then version. Example: type 0x0102 with version 3 gives the
    // header bytes 01 02 03.
    const uint8_t header[] = {uint8_t(type >> 8), uint8_t(type), uint8_t(version)};
    tBlob blob(header, sizeof header);
    std::unique_ptr<pk_message> m(pk_message::getMessage(&blob));
    if (!m) return nullptr;
    tJson fields;
    // A missing "fields" object leaves the message as getMessage made it.
    if (envelope.getObject("fields", fields) && !m->serializeFromJson(&fields)) return nullptr;
    return m;
}
