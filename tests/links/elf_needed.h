#pragma once
// The dynamic dependencies (DT_NEEDED entries) of an ELF file of either word
// size and byte order, read from the file itself: the same code checks the
// native build and the board's 32-bit ARM build.
#include <string>
#include <vector>

namespace linkrules {

struct NeededResult {
    bool ok = false;
    std::string error;                // why the file could not be read
    std::vector<std::string> needed;  // in the order the file lists them
};

// A file without a dynamic section (a static program) has no entries.
NeededResult neededEntries(const std::string& path);
NeededResult neededEntries(const std::vector<unsigned char>& bytes);

}  // namespace linkrules
