#pragma once
// What every bench test shares: its printed lines (each ends in "\r\n", as
// the production bench's terminal expects), its clock and its options.
#include <cstddef>
#include <cstdint>

#include "kt/tString.h"

// Prints "benchtool: <text>\r\n"; nothing for a null text.
void logTest_nl(const char* text);

// Prints the bytes as characters, control and non-ASCII bytes as ".", a
// line end after every lineLength bytes.
void printBin(const uint8_t* data, size_t length, size_t lineLength);

// Milliseconds of the monotonic clock, and a - b of two such readings.
uint32_t sysTime_ms();
uint32_t time_diff(uint32_t a, uint32_t b);

// The text after the last argument that starts with prefix; def when none
// does.  Tests read their own options from the arguments after their name.
tString optionValue(int argc, char** argv, const char* prefix, const tString& def);
bool hasOption(int argc, char** argv, const char* option);
// A whole, non-negative number option; false (with an error line) for a
// text that is no such number.
bool numberOption(int argc, char** argv, const char* prefix, uint64_t def, uint64_t& out);
