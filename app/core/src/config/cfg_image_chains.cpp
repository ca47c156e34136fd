// Image chains: "imgChains" with one "imgChain" per chain and one "entry"
// per image of that chain.
#include "config/cfg_section.h"
#include "core/tImageChainList.h"

namespace {

// An id of the file; anything outside the 32-bit range is no wish.
int fileId(const tXMLNode& n, const char* name) {
    const int64_t v = n.attrIntDef(name, -1);
    return v < INT32_MIN || v > INT32_MAX ? -1 : int(v);
}

// The entries of a chain element belong to the chain that element made,
// whatever id the chain got: a chain whose id was taken keeps its images.
void readImageChains(pk_config& c, tXML& xml, const tCfgSection&) {
    tImageChainList& list = cfgValues(c).imageChains;
    for (const tXMLNode& n : xml.select("/ovra/imgChains/imgChain")) {
        const tString name = n.attrUTF8("name");
        const int wanted = fileId(n, "id");
        if (!list.addImageChain(name, wanted)) {
            dfi_ovra_log("cfg: image chain \"%s\" named twice, the later one left out", name.c_str());
            continue;
        }
        const tImageChain& chain = *list.chain(list.chainCount() - 1);
        if (wanted >= 0 && chain.id != wanted)
            dfi_ovra_log("cfg: image chain \"%s\": id %d taken, given %d", name.c_str(), wanted, int(chain.id));
        for (const tXMLNode& e : n.select("entry")) {
            const tString image = e.attrUTF8("name");
            if (!list.addImageChainEntry(chain.id, image, fileId(e, "id"), fileId(e, "childChainId")))
                dfi_ovra_log("cfg: image chain \"%s\": image \"%s\" left out", name.c_str(), image.c_str());
        }
    }
}

// Every chain and every image, however many.
void writeImageChains(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    const tImageChainList& list = cfgValues(c).imageChains;
    const tXMLNode chains = root.addChildUTF8("imgChains");
    for (size_t i = 0; i < list.chainCount(); ++i) {
        const tImageChain& chain = *list.chain(i);
        const tXMLNode n = chains.addChildUTF8("imgChain");
        n.setAttrUTF8("id", tString::fromInt(chain.id).c_str());
        n.setAttrUTF8("name", chain.name.c_str());
        for (size_t k = 0; k < chain.entryCount(); ++k) {
            const tImageChainEntry& entry = *chain.entry(k);
            const tXMLNode e = n.addChildUTF8("entry");
            e.setAttrUTF8("id", tString::fromInt(entry.id).c_str());
            e.setAttrUTF8("name", entry.name.c_str());
            e.setAttrUTF8("childChainId", tString::fromInt(entry.childChainId).c_str());
        }
    }
}

} // namespace

extern const tCfgSection cfgSectionImageChains = {"imgChains", 7, nullptr, 0, readImageChains, writeImageChains};
