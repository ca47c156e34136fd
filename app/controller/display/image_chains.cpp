// Navigation in the image chains and keeping the chains true to the image
// files.  Each operation reads the list, changes it and stores it back
// under one hold of the configuration's lock.
#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/tImageChainList.h"
#include "facade.h"

namespace {

// Runs change on the stored list and stores the result when change says
// so; false when the list could not be read or stored.
template <typename Change>
bool withChains(pk_config& config, Change&& change) {
    // When change returns false nothing is stored and the result is false, so a change can decline
    // to write.
    tImageChainList list;
    if (!config.getImageChainList(&list)) return false;
    if (!change(list)) return false;
    return config.setImageChainList(&list);
}

} // namespace

bool pk_proxy::setImageChainList(tImageChainList* in) {
    if (!in) return false;
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.setImageChainList(in); });
}

// Moves through the chains. Any direction of 1 or more goes to the next entry and any negative one
// to the previous, while direction 0 uses the level instead. The new current ids are stored back
// in the list. The case (0, 0) returns an empty name with both ids -2 and does not touch the list.
tString pk_proxy::getImageInImageChain(int8_t direction, int8_t level, int* chainId, int* entryId) {
    if (direction == 0 && level == 0) {
        if (chainId) *chainId = -2;
        if (entryId) *entryId = -2;
        return tString();
    }
    tString image;
    reach(&pk_proxy::config_, false, [&](pk_config& c) {
        return withChains(c, [&](tImageChainList& list) {
            if (direction >= 1)
                image = list.nav_next();
            else if (direction < 0)
                image = list.nav_prev();
            else if (level >= 1)
                image = list.nav_LevelUp();
            else
                image = list.nav_LevelDown();
            if (chainId) *chainId = list.currentChainId;
            if (entryId) *entryId = list.currentEntryId;
            return true;
        });
    });
    return image;
}

// Both ids read -1 when the list cannot be read.
bool pk_proxy::getChainIndex(int* chainId, int* entryId) {
    if (chainId) *chainId = -1;
    if (entryId) *entryId = -1;
    tImageChainList list;
    if (!getImageChainList(&list)) return false;
    if (chainId) *chainId = list.currentChainId;
    if (entryId) *entryId = list.currentEntryId;
    return true;
}

bool pk_proxy::imgChain_resetCurrentIds() {
    return reach(&pk_proxy::config_, false, [](pk_config& c) {
        return withChains(c, [](tImageChainList& list) {
            list.currentChainId = -1;
            list.currentEntryId = -1;
            return true;
        });
    });
}

// Sets the current ids to the first entry whose name matches, in chain order, and stores the list.
// When nothing matches, -1 ids are stored. It returns true only when the list was stored and a
// match was found.
bool pk_proxy::imgChain_setCurrentChainIdsByImageName(const tString& file) {
    const tString name = file.fileName();
    bool found = false;
    const bool stored = reach(&pk_proxy::config_, false, [&](pk_config& c) {
        return withChains(c, [&](tImageChainList& list) {
            list.currentChainId = -1;
            list.currentEntryId = -1;
            for (size_t i = 0; !found && i < list.chainCount(); ++i) {
                const tImageChain* chain = list.chain(i);
                for (size_t j = 0; !found && j < chain->entryCount(); ++j) {
                    if (chain->entry(j)->name != name) continue;
                    list.currentChainId = chain->id;
                    list.currentEntryId = chain->entry(j)->id;
                    found = true;
                }
            }
            return true;
        });
    });
    return stored && found;
}

// Removes chain entries whose picture is no longer in the work directory, and changes entries that
// point at a missing child chain with -1. Ids are collected first and changed afterwards, so the
// entries are not modified while they are being walked; an entry that is both gone and orphaned is
// only removed.
void pk_proxy::checkImageChainIntegrity() {
    tStringList images;
    for (const tString& image : imagesOfWorkDirectory(false)) images.push_back(image.fileName());
    reach(&pk_proxy::config_, false, [&](pk_config& c) {
        return withChains(c, [&](tImageChainList& list) {
            for (size_t i = 0; i < list.chainCount(); ++i) {
                const int32_t chainId = list.chain(i)->id;
                std::vector<int32_t> gone;
                std::vector<int32_t> orphaned;
                const tImageChain* chain = list.chain(i);
                for (size_t j = 0; j < chain->entryCount(); ++j) {
                    const tImageChainEntry* entry = chain->entry(j);
                    if (std::find(images.begin(), images.end(), entry->name) == images.end())
                        gone.push_back(entry->id);
                    else if (entry->childChainId != -1 && !list.findChain(entry->childChainId))
                        orphaned.push_back(entry->id);
                }
                for (int32_t id : gone) list.removeImageChainEntryById(chainId, id);
                for (int32_t id : orphaned) list.changeImageChainEntryById(chainId, id, -1, id);
            }
            return true;
        });
    });
}
