/*
 * Reads environment overrides. systemPath prefixes a path with the kRootVariable root after
 * stripping its trailing slashes, so a root of "/r//" with "/etc/x" gives "/r/etc/x".
 * configWaitBudgetMs returns 30000 whenever OVRA_CFG_WAIT_MS is missing or lies outside 0..30000.
 */
#include "controller/system_root.h"

#include <cstdlib>

namespace ovra {

tString systemPath(const char* path) {
    const char* root = std::getenv(kRootVariable);
    if (!root || !*root) return path;
    tString prefixed(root);
    while (!prefixed.empty() && prefixed.back() == '/') prefixed.pop_back();
    return prefixed + path;
}

int64_t configWaitBudgetMs() {
    constexpr int64_t kBudget = 30000;
    const char* text = std::getenv("OVRA_CFG_WAIT_MS");
    if (!text) return kBudget;
    const int64_t value = tString(text).toInt64Def(kBudget);
    return value < 0 || value > kBudget ? kBudget : value;
}

} // namespace ovra
