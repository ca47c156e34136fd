#pragma once
// What whole-program tests read from the files and output of the running
// program (their waits are testsupport::waitUntil).
#include <cstddef>
#include <initializer_list>
#include <string>

namespace e2e {

// How often part occurs in text (overlapping occurrences count).
size_t countOf(const std::string& text, const std::string& part);
// The whole file; empty when it cannot be read.
std::string fileText(const std::string& path);
// Empty when every one of lines occurs in text, each first occurrence after
// the one before; else which line is missing or out of order.
std::string outOfOrder(const std::string& text, std::initializer_list<const char*> lines);
// A soft exit waits for a running update, but five times five seconds at
// most.  True when output says the sign stopped waiting ("too long", on a
// machine too busy to end the update in time); *order then holds what is
// missing or out of order of that road (empty when it waited first and
// only then began its soft off).
bool softExitOutwaitedTheUpdate(const std::string& output, std::string* order);

} // namespace e2e
