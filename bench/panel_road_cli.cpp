// Our side of the whole-process road comparison: one picture onto the
// simulated panel from a fresh process, the panel's power-up, initialisation
// and first clear included, as the sign's first picture after start.
//   bench_panel_road_cli <picture.png> <work dir>
#include <cstdio>

#include "panel_road.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <picture.png> <work dir>\n", argv[0]);
        return 2;
    }
    bench::Road road(argv[2], argv[1]);
    // The clear and the picture.
    return road.run() && road.updates() == 2 ? 0 : 1;
}
