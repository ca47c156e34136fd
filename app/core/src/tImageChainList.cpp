/*
 * Manages named chains of image entries and a cursor through them. Chains and entries carry
 * integer ids chosen by pickId, and names are kept unique among chains and among one chain's
 * entries. An entry may name a child chain through childChainId, which gives the levels that
 * nav_LevelUp and nav_LevelDown move between, while step cycles inside one chain in id order. The
 * cursor is the pair currentChainId and currentEntryId; every navigation call reads and updates
 * it.
 */
#include "core/tImageChainList.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"

namespace {

// The id rule, among the elements of items other than except.
template <class Items>
int32_t pickId(const Items& items, const void* except, int wanted) {
    std::set<int32_t> taken;
    for (const auto& item : items)
        if (item.get() != except) taken.insert(item->id);
    // A non-negative wanted id is kept when free, otherwise the lowest free non-negative id is
    // used. Example: with ids {0, 1, 3} taken, wanted 5 gives 5, while wanted 1 or -1 gives 2.
    if (wanted >= 0 && !taken.count(wanted)) return wanted;
    int32_t id = 0;
    while (taken.count(id)) ++id;
    return id;
}

// Ascending ids; elements of equal id keep their order.
template <class Item, class Compare>
void sortById(std::vector<Item>& items, Compare greater) {
    // The arguments are swapped, so sortCompare is read as greater-than; stable_sort keeps
    // elements it finds equal in their stored order.
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return greater(*b, *a); });
}

} // namespace

// ---- chain -----------------------------------------------------------------

tImageChain::tImageChain(const tImageChain& other) : tParam(other) { *this = other; }

tImageChain::~tImageChain() = default;

// Deep-copies the entries into a fresh vector, keeping only the first entry of each name, and
// replaces entries_ only once the copy is complete.
tImageChain& tImageChain::operator=(const tImageChain& other) {
    if (this == &other) return *this;
    name = other.name;
    id = other.id;
    std::set<std::string> copied;
    std::vector<std::unique_ptr<tImageChainEntry>> entries;
    for (const auto& e : other.entries_)
        if (copied.insert(e->name).second) entries.push_back(std::make_unique<tImageChainEntry>(*e));
    entries_ = std::move(entries);
    return *this;
}

const tImageChainEntry* tImageChain::entry(size_t index) const {
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

tImageChainEntry* tImageChain::findEntry_(int32_t entryId) {
    for (auto& e : entries_)
        if (e->id == entryId) return e.get();
    return nullptr;
}

bool tImageChain::hasEntryNamed(const tString& entryName) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->name == entryName; });
}

// Returns non-owning pointers in id order and leaves entries_ untouched, so entry(index) still
// follows insertion order; the pointers live only until entries_ changes.
std::vector<const tImageChainEntry*> tImageChain::sortedEntries() const {
    std::vector<const tImageChainEntry*> sorted;
    for (const auto& e : entries_) sorted.push_back(e.get());
    sortById(sorted, sortCompare);
    return sorted;
}

// ---- list ------------------------------------------------------------------

tImageChainList::tImageChainList(const tImageChainList& other) : tParam(other) { *this = other; }

tImageChainList::~tImageChainList() = default;

// The cursor is copied as it stands, and chains are deep-copied keeping the first chain of each
// name.
tImageChainList& tImageChainList::operator=(const tImageChainList& other) {
    if (this == &other) return *this;
    currentChainId = other.currentChainId;
    currentEntryId = other.currentEntryId;
    std::set<std::string> copied;
    std::vector<std::unique_ptr<tImageChain>> chains;
    for (const auto& c : other.chains_)
        if (copied.insert(c->name).second) chains.push_back(std::make_unique<tImageChain>(*c));
    chains_ = std::move(chains);
    return *this;
}

const tImageChain* tImageChainList::chain(size_t index) const {
    return index < chains_.size() ? chains_[index].get() : nullptr;
}

tImageChain* tImageChainList::findChain_(int32_t chainId) {
    for (auto& c : chains_)
        if (c->id == chainId) return c.get();
    return nullptr;
}

const tImageChain* tImageChainList::findChain(int32_t chainId) const {
    return const_cast<tImageChainList*>(this)->findChain_(chainId);
}

bool tImageChainList::addImageChain(const tString& name, int wantedId) {
    for (const auto& c : chains_)
        if (c->name == name) return false;
    auto c = std::make_unique<tImageChain>();
    c->name = name;
    c->id = pickId(chains_, nullptr, wantedId);
    chains_.push_back(std::move(c));
    return true;
}

bool tImageChainList::addImageChainEntry(int chainId, const tString& name, int wantedEntryId, int childChainId) {
    if (!kt::isSafeBaseName(name)) {
        dfi_ovra_log("imgChain: image name \"%s\" is no plain file name, refused", name.c_str());
        return false;
    }
    // A negative chainId, an unknown chain or a name already in that chain gives false;
    // childChainId is stored as given.
    tImageChain* c = chainId < 0 ? nullptr : findChain_(chainId);
    if (!c || c->hasEntryNamed(name)) return false;
    c->entries_.push_back(
        std::make_unique<tImageChainEntry>(name, pickId(c->entries_, nullptr, wantedEntryId), childChainId));
    return true;
}

bool tImageChainList::changeImageChainById(int chainId, const tString& name, int wantedId) {
    tImageChain* c = chainId < 0 ? nullptr : findChain_(chainId);
    if (!c) return false;
    for (const auto& other : chains_)
        if (other.get() != c && other->name == name) return false;
    c->name = name;
    // The chain itself is left out of the taken ids, so passing its current id keeps it; the name
    // check skips it for the same reason.
    c->id = pickId(chains_, c, wantedId);
    return true;
}

bool tImageChainList::changeImageChainEntryById(int chainId, int entryId, int childChainId, int wantedEntryId) {
    tImageChain* c = chainId < 0 || entryId < 0 ? nullptr : findChain_(chainId);
    tImageChainEntry* e = c ? c->findEntry_(entryId) : nullptr;
    if (!e) return false;
    e->childChainId = childChainId;
    e->id = pickId(c->entries_, e, wantedEntryId);
    return true;
}

// Only the chain goes; entries elsewhere keep it as childChainId, and nav_LevelUp then finds no
// child and returns an empty name.
bool tImageChainList::removeImageChainById(int chainId) {
    if (chainId < 0) return false;
    const auto it = std::find_if(chains_.begin(), chains_.end(), [&](const auto& c) { return c->id == chainId; });
    if (it == chains_.end()) return false;
    chains_.erase(it);
    return true;
}

bool tImageChainList::removeImageChainEntryById(int chainId, int entryId) {
    tImageChain* c = chainId < 0 || entryId < 0 ? nullptr : findChain_(chainId);
    if (!c) return false;
    auto& entries = c->entries_;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->id == entryId; });
    if (it == entries.end()) return false;
    entries.erase(it);
    return true;
}

// ---- navigation ------------------------------------------------------------

tString tImageChainList::nav_first() {
    // Sorts chains_ itself, so chain(index) follows id order from here on. With no chains or an
    // empty first chain the cursor stays as it was and the result is empty.
    sortById(chains_, sortCompare);
    if (chains_.empty()) return tString();
    const tImageChain& first = *chains_.front();
    const std::vector<const tImageChainEntry*> sorted = first.sortedEntries();
    if (sorted.empty()) return tString();
    currentChainId = first.id;
    currentEntryId = sorted.front()->id;
    return sorted.front()->name;
}

// If currentChainId names no chain, the first stored chain is used without updating
// currentChainId; a cursor entry of -1 becomes the chain's lowest-id entry.
const tImageChain* tImageChainList::workingChain(std::vector<const tImageChainEntry*>& sorted) {
    const tImageChain* c = currentChainId < 0 ? nullptr : findChain_(currentChainId);
    if (!c && !chains_.empty()) c = chains_.front().get();
    if (!c) return nullptr;
    sorted = c->sortedEntries();
    if (currentEntryId == -1 && !sorted.empty()) currentEntryId = sorted.front()->id;
    return c;
}

tString tImageChainList::step(int direction) {
    if (nothingSelected()) return nav_first();
    std::vector<const tImageChainEntry*> sorted;
    const tImageChain* c = workingChain(sorted);
    if (!c) return tString();
    const auto at = std::find_if(sorted.begin(), sorted.end(), [&](const auto* e) { return e->id == currentEntryId; });
    // A cursor entry missing from the working chain stops the step with an empty name.
    if (at == sorted.end()) return tString();
    const size_t n = sorted.size();
    const size_t j = size_t(at - sorted.begin());
    // Moves wrap at both ends. Example: three entries with the cursor at index 0 and direction -1
    // give (0 + 3 - 1) % 3 = 2, the last entry; any direction above 0 moves forward.
    const tImageChainEntry* target = sorted[direction > 0 ? (j + 1) % n : (j + n - 1) % n];
    currentEntryId = target->id;
    currentChainId = c->id;
    return target->name;
}

// Into a child chain without images nothing moves: the position stays on
// the image the passenger sees.
tString tImageChainList::nav_LevelUp() {
    if (nothingSelected()) return nav_first();
    std::vector<const tImageChainEntry*> sorted;
    if (!workingChain(sorted) || currentEntryId < 0) return tString();
    const auto at = std::find_if(sorted.begin(), sorted.end(), [&](const auto* e) { return e->id == currentEntryId; });
    // Only an entry with a non-negative childChainId leads into a child; a missing child chain
    // leaves the cursor unchanged.
    if (at == sorted.end() || (*at)->childChainId < 0) return tString();
    const tImageChain* child = findChain_((*at)->childChainId);
    if (!child) return tString();
    // Entry 0 until the child chain shows an image: an empty child chain
    // leaves the chain as it was and the entry at 0.
    currentEntryId = 0;
    const std::vector<const tImageChainEntry*> childSorted = child->sortedEntries();
    if (childSorted.empty()) return tString();
    currentChainId = child->id;
    currentEntryId = childSorted.front()->id;
    return childSorted.front()->name;
}

// Searches chains and entries in stored order for the first entry whose childChainId is the
// current chain and moves the cursor onto it; with none the cursor stays and the result is empty.
tString tImageChainList::nav_LevelDown() {
    if (nothingSelected()) return nav_first();
    for (const auto& c : chains_)
        for (const auto& e : c->entries_)
            if (e->childChainId == currentChainId) {
                currentChainId = c->id;
                currentEntryId = e->id;
                return e->name;
            }
    return tString();
}
