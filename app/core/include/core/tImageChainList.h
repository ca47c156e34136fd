#pragma once
// Image chains: rings of images that passengers browse with the sign's keys;
// any image of a chain may lead one level further into a child chain.  The
// list carries the navigation position too, so moving is an operation on
// the list: the controller moves on a copy and stores the copy back.
//
// Ids: a wanted id is kept when it is 0 or more and no other element (chain
// of the list, entry of the chain) has it; otherwise the element gets the
// lowest id from 0 upwards that no other element has.  A negative id would
// make a chain that can be neither changed, removed nor given images.
//
// Names: an entry's name is the bare file name of its image; chain names
// are unique within the list and entry names within their chain.  Copies
// keep that true by leaving out any later element of a name already copied.
//
// No lock: the owner serialises access.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/tParam.h"
#include "kt/tString.h"

class tImageChainEntry : public tParam {
public:
    tImageChainEntry() = default;
    tImageChainEntry(const tString& name, int32_t id, int32_t childChainId)
        : name(name), id(id), childChainId(childChainId) {}

    tString name;               // bare file name of the image
    int32_t id = -1;
    int32_t childChainId = -1;  // the chain one level deeper; -1 for none
};

class tImageChain : public tParam {
public:
    tImageChain() = default;
    tImageChain(const tImageChain& other);
    tImageChain& operator=(const tImageChain& other);
    ~tImageChain() override;

    size_t entryCount() const { return entries_.size(); }
    // Entry number index in stored order; null past the end.
    const tImageChainEntry* entry(size_t index) const;
    bool hasEntryNamed(const tString& entryName) const;
    // The entries in ascending id order (equal ids keep their order); the
    // stored order stays.
    std::vector<const tImageChainEntry*> sortedEntries() const;

    // True when a's id is greater than b's: the order the sorts undo.
    static bool sortCompare(const tImageChainEntry& a, const tImageChainEntry& b) { return a.id > b.id; }

    tString name;
    int32_t id = -1;

private:
    friend class tImageChainList;
    tImageChainEntry* findEntry_(int32_t entryId);

    std::vector<std::unique_ptr<tImageChainEntry>> entries_;
};

class tImageChainList : public tParam {
public:
    tImageChainList() = default;
    tImageChainList(const tImageChainList& other);
    tImageChainList& operator=(const tImageChainList& other);
    ~tImageChainList() override;

    size_t chainCount() const { return chains_.size(); }
    // Chain number index in list order; null past the end.
    const tImageChain* chain(size_t index) const;
    // The first chain with that id; null when none.
    const tImageChain* findChain(int32_t chainId) const;

    // Appends an empty chain; false, changing nothing, when one of that
    // name exists.
    bool addImageChain(const tString& name, int wantedId);
    // Appends an entry to the chain with chainId; false when there is no
    // such chain, the chain has an entry of that name already or the name
    // is no bare file name (logged).  childChainId is kept unchecked.
    bool addImageChainEntry(int chainId, const tString& name, int wantedEntryId, int childChainId);
    // Renames the chain and gives it an id among the other chains; false,
    // changing nothing, when no chain has chainId or another chain already
    // has that name.
    bool changeImageChainById(int chainId, const tString& name, int wantedId);
    // Sets the entry's child chain and gives it an id among the chain's
    // other entries; the name stays.
    bool changeImageChainEntryById(int chainId, int entryId, int childChainId, int wantedEntryId);
    // Entries elsewhere that name a removed chain as their child keep the id.
    bool removeImageChainById(int chainId);
    bool removeImageChainEntryById(int chainId, int entryId);

    // Navigation: each returns the image name of the entry reached, empty
    // when nothing moved.  nav_first sorts the chains by id (the order
    // stays) and selects the lowest entry of the first chain; next and
    // previous wrap around within the chain; LevelUp goes into the child
    // chain of the current entry, LevelDown back to the entry that names
    // the current chain as its child.  With nothing selected yet, each
    // does what nav_first does.
    tString nav_first();
    tString nav_next() { return step(+1); }
    tString nav_prev() { return step(-1); }
    tString nav_LevelUp();
    tString nav_LevelDown();

    static bool sortCompare(const tImageChain& a, const tImageChain& b) { return a.id > b.id; }

    // Both -1: nothing is selected.
    int32_t currentChainId = -1;
    int32_t currentEntryId = -1;

private:
    tImageChain* findChain_(int32_t chainId);
    bool nothingSelected() const { return currentChainId == -1 && currentEntryId == -1; }
    // The chain the position is in (the first chain when its id names
    // none), with its entries sorted; an unset entry id becomes the
    // lowest.  Null when the list has no chains.
    const tImageChain* workingChain(std::vector<const tImageChainEntry*>& sorted);
    tString step(int direction);

    std::vector<std::unique_ptr<tImageChain>> chains_;
};
