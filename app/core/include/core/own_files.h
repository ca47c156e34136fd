#pragma once
// The files the program keeps for itself in its work directory: the
// configuration, the board record, the file and speech lists, the journal,
// the statistics, the central schedules, the logs and the temporary and
// backup forms of these.  Every road that stores a file from outside (the
// server, the customer system, the web upload, DAB, the station bus) asks
// here first and refuses these names, and no removal by name deletes them.
#include "kt/tString.h"

namespace ovra {

// baseName: the file name without a directory.
bool file_isKeptBySystem(const tString& baseName);

// The names and endings behind file_isKeptBySystem, for tests that walk
// every road with each of them.
const tStringList& file_keptNamesAndEndings();

} // namespace ovra
