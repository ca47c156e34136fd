/*
 * Returns a fixed version text held in a string literal.
 */
#include "tSteca.h"

const char* tSteca::version() { return "1.0.0"; }
