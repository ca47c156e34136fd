#pragma once
// The rotating log file families of one directory: prefix, number 1 to
// fileCount, ".log".  The family's numbering and size limit always follow
// the disk: every choice lists the directory, removes strays and rotates.
#include <cstdint>

#include "kt/tString.h"

class tLogFiles {
public:
    static constexpr const char* TEXT = "app_log_";
    static constexpr const char* MEASUREMENT = "log_";

    explicit tLogFiles(const tString& directory) : directory_(directory.completePath()) {}

    const tString& directory() const { return directory_; }

    // The number between prefix and ".log" in a bare or full name; -1 unless
    // it is a decimal number of one or more digits without leading zero.
    static int getLogFileNumber(const char* prefix, const tString& name);
    // The full path of file n of the family.
    tString getLogFileName(const char* prefix, unsigned n) const;
    // Bare names of the family's files numbered 1 to maxCount; every other
    // file of the family is deleted.
    tStringList getPresentLogFilesAndRemoveInvalidLogFiles(const char* prefix, int maxCount) const;
    // The full path to write the next line of the family to, given the path
    // chosen for its previous line (empty after start).  A fileCount of 0
    // counts as 1.
    tString getLogFile(const char* prefix, const tString& current, uint32_t fileSize, uint8_t fileCount) const;

private:
    tString directory_;  // ends in a separator
};
