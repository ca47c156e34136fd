/*
 * Declares the code-indexed error text table for `epdc_errorDescription`.
 */
#pragma once
#include "epdc_common.h"

extern const char* const epdc_errorTexts[EPDC_ERROR_TEXTS];
