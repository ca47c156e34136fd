// Pictures on the sign come in few sizes (a panel's, a logical display's),
// and each new one needs the same large work arrays as the last.  A fresh
// array costs a page fault for every 4 KiB page it is first written to,
// which on a virtual machine is most of a picture's decode and placement;
// an array kept from the last picture is written without one.
#include "pixel_keeper.h"

#include <array>
#include <mutex>

namespace pixel_keeper {
namespace {

constexpr size_t kSmallest = size_t(1) << 20;

struct tBlock {
    uint32_t* pixels;
    size_t count;
};

// A fixed table: keeping an array never allocates (it runs when an image is
// destroyed).
struct tKeeper {
    std::mutex lock;
    size_t budget = 0;
    size_t kept = 0;
    std::array<tBlock, 16> blocks{};  // the longest kept first
    size_t used = 0;
};

// Never destroyed: images on other threads may still be freed while the
// program ends.
tKeeper& keeper() {
    static tKeeper* const instance = new tKeeper;
    return *instance;
}

void removeAt(tKeeper& k, size_t i) {
    k.kept -= k.blocks[i].count * 4;
    for (size_t j = i + 1; j < k.used; ++j) k.blocks[j - 1] = k.blocks[j];
    --k.used;
}

// Frees the arrays kept longest until at most `bytes` are kept.
void trimTo(tKeeper& k, size_t bytes) {
    while (k.used > 0 && k.kept > bytes) {
        delete[] k.blocks[0].pixels;
        removeAt(k, 0);
    }
}

}  // namespace

void setBudget(size_t budgetBytes) {
    tKeeper& k = keeper();
    std::lock_guard<std::mutex> guard(k.lock);
    k.budget = budgetBytes;
    trimTo(k, budgetBytes);
}

uint32_t* takeKept(size_t count) {
    if (count * 4 < kSmallest) return nullptr;
    tKeeper& k = keeper();
    std::lock_guard<std::mutex> guard(k.lock);
    for (size_t i = k.used; i-- > 0;) {
        if (k.blocks[i].count != count) continue;
        uint32_t* pixels = k.blocks[i].pixels;
        removeAt(k, i);
        return pixels;
    }
    return nullptr;
}

void give(uint32_t* pixels, size_t count) {
    if (!pixels) return;
    const size_t bytes = count * 4;
    if (bytes >= kSmallest) {
        tKeeper& k = keeper();
        std::lock_guard<std::mutex> guard(k.lock);
        if (bytes <= k.budget) {
            trimTo(k, k.budget - bytes);
            if (k.used == k.blocks.size()) {
                delete[] k.blocks[0].pixels;
                removeAt(k, 0);
            }
            k.blocks[k.used++] = {pixels, count};
            k.kept += bytes;
            return;
        }
    }
    delete[] pixels;
}

}  // namespace pixel_keeper
