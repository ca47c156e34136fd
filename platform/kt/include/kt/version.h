#pragma once
// The version of this base library as the program's version table shows it.
namespace kt {
const char* version();
}
