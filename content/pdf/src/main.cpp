#include "tPdfInfo_.h"

// Consulted only by a leak-checking build: fontconfig keeps part of its
// configuration unreachable once poppler has asked it for a substitute font.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) { return pdfpages_selfTest(argc, argv); }
