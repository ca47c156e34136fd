#pragma once
// One filled message of every class, for the round-trip tables.
#include <functional>
#include <memory>
#include <vector>

#include "protocol/pk_messages.h"

namespace samples {

struct Sample {
    const char* name;
    std::function<std::unique_ptr<pk_message>(unsigned version)> make;
};

const std::vector<Sample>& all();

// Encodes a message; empty on failure.
std::vector<uint8_t> encode(pk_message& m);

} // namespace samples
