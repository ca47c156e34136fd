/*
 * Returns the library's version as a fixed text.
 */
#include "kt/version.h"

const char* kt::version() { return "1.0.0"; }
