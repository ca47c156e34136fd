#pragma once
// The files the program writes into its web directory at every start.
#include <vector>

namespace webfiles {

struct tGeneratedFile {
    const char* name;
    const char* content;
};

// In the order they are written and matched.
const std::vector<tGeneratedFile>& generatedFiles();

// The configuration page's frame editor (web_file_framing.cpp).
extern const char kFramingJs[];

} // namespace webfiles
