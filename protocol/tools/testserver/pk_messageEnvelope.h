#pragma once
// A whole message as one JSON object, for scripts and records of the test
// server: {"type": n, "typeName": "...", "version": v, "fields": {...}}.
#include <memory>

#include "json/tJson.h"
#include "protocol/pk_message.h"

tJson pk_messageToEnvelope(pk_message& message);
// Null (with a log line) when type or version are missing, the type is
// unknown or the fields do not read.
std::unique_ptr<pk_message> pk_messageFromEnvelope(const tJson& envelope);
