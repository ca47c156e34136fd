#pragma once
// libpng hooks shared by the PNG reader and writer.
#include <png.h>

// libpng's error and warning hooks: log at level 1; the error hook returns
// to the caller's recovery point and never comes back.
void png_error_cb(png_structp png, png_const_charp message);
void png_warning_cb(png_structp png, png_const_charp message);

// libpng's read function over a blob; its I/O pointer is a tPngBlobInput.
void libpng_ReadDataFromInputStream(png_structp png, png_bytep destination, png_size_t length);
