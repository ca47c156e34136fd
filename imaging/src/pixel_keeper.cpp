// Pictures on the sign come in few sizes (a panel's, a logical display's),
// and each new one needs the same large work arrays as the last.  A fresh
// array costs a page fault for every 4 KiB page it is first written to,
// which on a virtual machine is most of a picture's decode and placement;
// an array kept from the last picture is written without one.
#include "pixel_keeper.h"

#include <mutex>
#include <vector>

namespace pixel_keeper {
namespace {

constexpr size_t kSmallest = size_t(1) << 20;

struct tBlock {
    uint32_t* pixels;
    size_t count;
};

struct tKeeper {
    std::mutex lock;
    size_t budget = 0;
    size_t kept = 0;
    std::vector<tBlock> blocks;  // the longest kept first
};

// Never destroyed: images on other threads may still be freed while the
// program ends.
tKeeper& keeper() {
    static tKeeper* const instance = new tKeeper;
    return *instance;
}

// Frees the blocks kept longest until `kept` is at most limit.
void trimTo(tKeeper& k, size_t limit, std::vector<tBlock>* freed) {
    size_t n = 0;
    while (n < k.blocks.size() && k.kept > limit) {
        k.kept -= k.blocks[n].count * 4;
        freed->push_back(k.blocks[n]);
        ++n;
    }
    k.blocks.erase(k.blocks.begin(), k.blocks.begin() + long(n));
}

void release(const std::vector<tBlock>& freed) {
    for (const tBlock& block : freed) delete[] block.pixels;
}

}  // namespace

void setBudget(size_t budgetBytes) {
    tKeeper& k = keeper();
    std::vector<tBlock> freed;
    {
        std::lock_guard<std::mutex> guard(k.lock);
        k.budget = budgetBytes;
        trimTo(k, budgetBytes, &freed);
    }
    release(freed);
}

uint32_t* takeKept(size_t count) {
    if (count * 4 < kSmallest) return nullptr;
    tKeeper& k = keeper();
    std::lock_guard<std::mutex> guard(k.lock);
    for (size_t i = k.blocks.size(); i-- > 0;) {
        if (k.blocks[i].count != count) continue;
        uint32_t* pixels = k.blocks[i].pixels;
        k.kept -= count * 4;
        k.blocks.erase(k.blocks.begin() + long(i));
        return pixels;
    }
    return nullptr;
}

void give(uint32_t* pixels, size_t count) {
    if (!pixels) return;
    const size_t bytes = count * 4;
    std::vector<tBlock> freed;
    if (bytes >= kSmallest) {
        tKeeper& k = keeper();
        std::lock_guard<std::mutex> guard(k.lock);
        if (bytes <= k.budget) {
            k.blocks.push_back({pixels, count});
            k.kept += bytes;
            trimTo(k, k.budget, &freed);
            pixels = nullptr;
        }
    }
    delete[] pixels;
    release(freed);
}

}  // namespace pixel_keeper
