#pragma once
// Runs the built benchtool program as a child process.
#include <string>
#include <vector>

#include "kt/tProcess.h"

inline kt::CommandResult runBenchtool(std::vector<std::string> args, int timeoutMs = 120000) {
    args.insert(args.begin(), std::string(OVRA_BINARY_DIR) + "/bin/benchtool");
    return kt::commandRunner().run(args, timeoutMs);
}

// The output's lines, split at "\n" (each keeps its "\r").
inline std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(output.substr(start, end - start));
    }
    if (start < output.size()) lines.push_back(output.substr(start));
    return lines;
}
