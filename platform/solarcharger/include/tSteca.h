#pragma once
// Stand-in for the solar charge controller library: the sign names it in
// its version table and asks it nothing else, so the version is all it
// offers.  The charge controller itself is not driven by this program.
class tSteca {
public:
    tSteca() = delete;

    // "major.minor.patch"; the text lives as long as the program.
    static const char* version();
};
