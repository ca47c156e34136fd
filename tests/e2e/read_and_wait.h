#pragma once
// What whole-program tests read from the files and output of the running
// program (their waits are testsupport::waitUntil).
#include <cstddef>
#include <string>

namespace e2e {

// How often part occurs in text (overlapping occurrences count).
size_t countOf(const std::string& text, const std::string& part);
// The whole file; empty when it cannot be read.
std::string fileText(const std::string& path);

} // namespace e2e
