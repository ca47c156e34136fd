#pragma once
// Mobile network operators as the modem lists them.
#include <memory>
#include <vector>

#include "kt/tString.h"

struct tMobileOperator {
    tString longName;
    tString shortName;
    tString numeric;
    tString act;      // access technology
    int state = -1;   // 0 unknown, 1 available, 2 current, 3 forbidden
    int format = 0;   // -1 for entries of a scan
};

class tOperatorList {
public:
    std::vector<std::unique_ptr<tMobileOperator>> entries;
    tMobileOperator current;
    int mode = 0;
};
