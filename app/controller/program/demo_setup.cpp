// ovra_demo_setup <work directory> <source tree>: writes the demo's work
// directory (see demo_workdir.h).
#include <cstdio>

#include "demo_workdir.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <work directory> <source tree>\n", argv[0]);
        return 2;
    }
    return ovra::writeDemoWorkDirectory(argv[1], argv[2]) ? 0 : 1;
}
