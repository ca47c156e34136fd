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
// Patterns through "-size=<bytes>" of memory until the program is stopped,
// or "-passes=<n>" times over it; errors also go to "-log=<file>".
int testRam(int argc, char** argv);
// Erases and writes the upper half of the EEPROM "-file=<path>" and puts
// its bytes back; "-hold=<seconds>" keeps the erased half that long.  Ends
// with 128 + the signal when SIGINT or SIGTERM stopped it.
int eeprom_main(int argc, char** argv);
