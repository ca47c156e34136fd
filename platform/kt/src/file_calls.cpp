/*
 * Keeps the write, fsync and rename functions that file code reaches through fileCalls();
 * setFileCalls installs another table by pointer, and null restores the system calls.
 */
#include "kt/file_calls.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace kt {
namespace {

const FileCalls kSystemCalls{::write, ::fsync, std::rename};
std::atomic<const FileCalls*> installed{&kSystemCalls};

} // namespace

const FileCalls& fileCalls() { return *installed.load(); }

void setFileCalls(const FileCalls* calls) { installed.store(calls ? calls : &kSystemCalls); }

} // namespace kt
