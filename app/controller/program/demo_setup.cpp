// ovra_demo_setup <work directory> <source tree>: writes the demo's work
// directory (see demo_workdir.h).
// ovra_demo_setup --panels <work directory>: writes only the files the
// simulated e-paper panels need, for tests that bring their own content.
#include <cstdio>
#include <cstring>

#include "demo_workdir.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--panels") == 0) return ovra::writePanelFiles(argv[2]) ? 0 : 1;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <work directory> <source tree>\n       %s --panels <work directory>\n",
                     argv[0], argv[0]);
        return 2;
    }
    return ovra::writeDemoWorkDirectory(argv[1], argv[2]) ? 0 : 1;
}
