#pragma once
// The web directory below the work directory: the files the program writes
// there at every start (so they always match the program), and the
// mapping of a "/web/" URI to the file to send.
#include "kt/tString.h"

class pk_web_files {
public:
    explicit pk_web_files(const tString& workDir);
    // Writes the generated files, replacing what is on disk.
    void generateFiles();
    // The path to send for a URI below "/web/"; empty when there is none.
    // Installed files are found only inside the web directory.
    tString getFile(const tString& uri) const;

private:
    tString webDir_;  // ends with "/"
};
