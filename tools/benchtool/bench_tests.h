#pragma once
// The bench's hardware tests.  Each reads its own options from the
// arguments after its name and returns 0 when it passed, 1 when it failed.
#include "kt/tString.h"

// Loads the PNG file and prints its size.
int loadPng(const tString& file);
// Loop-back on a serial line: "-dev=<device>", "-br=3M", "-time=<seconds>".
int testUart(int argc, char** argv);
// QR and Data Matrix PNGs into "-dir=<directory>".
int testBarCode(int argc, char** argv);
// Patterns through "-size=<bytes>" of memory, "-passes=<n>" times over it
// (0: until the program is killed); errors also go to "-log=<file>".
int testRam(int argc, char** argv);
// Erases, writes and restores the bench's scratch range of the EEPROM
// "-file=<path>".
int eeprom_main(int argc, char** argv);
