// The remote-file and image-chain sections of the images page.
#include <algorithm>
#include <vector>

#include "core/pk_lang.h"
#include "core/tFrameList.h"
#include "core/tImageChainList.h"
#include "core/tRemoteFileList.h"
#include "images_markup.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webstatus/pk_wp_images.h"

using namespace imagesmarkup;
using H = pk_web_htmlHelper;

namespace {

// Looks up a phrase by number in the language table; the phrase numbers used below select the
// shown texts.
tString listText(unsigned phrase) { return pk_lang::get(phrase); }

tString td(const tString& inner) { return "<td>" + inner + "</td>"; }

// Ascending by id; equal ids keep their order.
template <typename T>
std::vector<const T*> byId(std::vector<const T*> items) {
    // stable_sort keeps items with equal ids in the order their list gave them.
    std::stable_sort(items.begin(), items.end(), [](const T* a, const T* b) { return a->id < b->id; });
    return items;
}

} // namespace

tString pk_wp_images::remoteImageList(const tFrameList& frameList) {
    tString out = H::h(listText(641), 2);
    tRemoteFileList remote;
    // A missing getter or a failed read leaves only the heading: no table and no add row.
    if (!methods_->getRemoteImageList || !methods_->getRemoteImageList(&remote)) return out;
    out += "\r\n<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\"><tr><th>" + listText(642) + "</th><th>" + listText(645) +
           "</th><th>" + listText(115) + "</th><th></th></tr>";
    for (unsigned j = 0; j < remote.count(); ++j) {
        const tRemoteFile* file = remote.get(j);
        // Empty or null entries are skipped, but j keeps counting, so the idx sent with 'change'
        // and 'remove' is always the entry's position in the remote list. For example, entries 0
        // and 2 are shown with idx 0 and 2.
        if (!file || file->link.empty()) continue;
        const tString idx = tString::fromUInt(j);
        const tString box = "idRemoteFileCbUpdate" + idx;
        // Each row gets its own frame drop-down, preselected to the file's frame, with an id that
        // holds the row's index so its script can read it.
        pk_web_htmlDropDown_frameSelection frame(frameList, file->frame);
        frame.id = "idRemoteFileFrame" + idx;
        out += "\r\n<tr>" + td(H::inputText("riName" + idx, file->link, 64, 512, false, "idRemoteImgName" + idx)) +
               td(H::inputCheckBox("name" + box, file->update, false, "", box)) + td(frame.pk_web_htmlHelper(true)) +
               td(icon("/web/submit.svg", 643,
                       "comm_action('remoteImage',{task:'change',idx:" + idx +
                           ",link:document.getElementById('idRemoteImgName" + idx +
                           "').value,frame:Number.parseInt(document.getElementById('" + frame.id +
                           "').value),update:document.getElementById('" + box + "').checked?true:false}," +
                           reloadHandler()) +
                  icon("/web/remove.svg", 644,
                       "comm_action('remoteImage',{task:'remove',idx:" + idx + "}," + reloadHandler())) +
               "</tr>";
    }
    // The add row preselects the default logical display, or 0 when there is no getter for it.
    pk_web_htmlDropDown_frameSelection frame(frameList,
                                             methods_->getDefaultLogicalDisplay ? methods_->getDefaultLogicalDisplay() : 0);
    frame.id = "idNewRemoteFileFrame";
    out += "<tr>" + td(H::inputText("newRemoteImage", "", 64, 512, false, "idNewRemoteImage")) +
           td(H::inputCheckBox("newRemoteImageCbUpdate", false, false, "", "idNewRemoteImageCbUpdate")) +
           td(frame.pk_web_htmlHelper(true)) +
           td(icon("/web/add.svg", 577,
                   tString("comm_action('remoteImage',{task:'add',link:document.getElementById('idNewRemoteImage')"
                           ".value,frame:Number.parseInt(document.getElementById('idNewRemoteFileFrame').value),"
                           "update:document.getElementById('idNewRemoteImageCbUpdate').checked?true:false},") +
                       reloadHandler())) +
           "</tr></table>\r\n";
    return out;
}

tString pk_wp_images::imageChains() {
    tString out = H::h(listText(575), 2);
    tImageChainList chains;
    // As above, a missing getter or a failed read leaves only the heading.
    if (!methods_->getImageChainList || !methods_->getImageChainList(&chains)) return out;
    out += "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\"><tr><th>" + listText(59) + "</th><th>" + listText(92) +
           "</th><th></th><th>" + listText(586) + "</th></tr>";

    std::vector<const tImageChain*> listed;
    // Gathers chains until chain(i) returns null; this is the list the child ids and the per-entry
    // selections come from.
    for (size_t i = 0; const tImageChain* c = chains.chain(i); ++i) listed.push_back(c);
    // Chains that are some entry's child already; each may have one parent.
    std::vector<int32_t> children;
    for (const tImageChain* c : listed)
        for (size_t e = 0; const tImageChainEntry* entry = c->entry(e); ++e)
            if (entry->childChainId != -1) children.push_back(entry->childChainId);

    // Chains and, below, their entries are shown in ascending id order.
    for (const tImageChain* chain : byId(listed)) {
        const tString c = tString::fromInt(chain->id);
        std::vector<const tImageChainEntry*> entries;
        tStringList names;
        for (size_t e = 0; const tImageChainEntry* entry = chain->entry(e); ++e) {
            entries.push_back(entry);
            names.push_back(entry->name);
        }
        // The names of the chain's current entries are given to the drop-down for new entries.
        pk_web_htmlDropDown_imageList2 newEntry("", methods_->listAvailableImages, "", names, true);
        newEntry.id = "idIc" + c + "NewEntry";

        tString table = "<table>";
        for (const tImageChainEntry* entry : byId(entries)) {
            const tString e = tString::fromInt(entry->id);
            // Takes every child id except this entry's own, then adds the chain's own id, and
            // passes these as the drop-down's exclusion list. For example, with children {3, 5},
            // this entry's child 5 and chain 2, the list is {3, 2}.
            std::vector<int32_t> excluded;
            for (int32_t child : children)
                if (child != entry->childChainId) excluded.push_back(child);
            excluded.push_back(chain->id);
            // The drop-down selects the list's current chain: here the child.
            tImageChainList selection(chains);
            // A child id that is not in the list, including -1, gives -1 as the current chain.
            selection.currentChainId = chains.findChain(entry->childChainId) ? entry->childChainId : -1;
            pk_web_htmlDropDown_imageChain child("", selection, excluded, true);
            // H::getId gives fresh ids, so the many child drop-downs and id inputs on the page
            // never share an id that the scripts look up.
            child.id = H::getId();
            const tString idInput = H::getId();
            // All entry id inputs of a chain share the name "iceId"+c, but the script reads each
            // by its unique id. "+''" makes the value a string before parseInt.
            table += "<tr>" + td(H::inputText("iceId" + c, e, 2, 2, false, idInput)) +
                     td(H::inputText("", entry->name, 0, 0, true)) + td(child.pk_web_htmlHelper(true)) +
                     td(icon("/web/submit.svg", 578,
                             "comm_action('imgChain',{task:'changeImgChainEntry',ic:" + c + ",ice:" + e +
                                 ",childChain:Number.parseInt(document.getElementById('" + child.id +
                                 "').value+''),idNew:Number.parseInt(document.getElementById('" + idInput +
                                 "').value+'')}," + reloadHandler()) +
                        icon("/web/remove.svg", 585,
                             "comm_action('imgChain',{task:'removeImgChainEntry',ic:" + c + ",ice:" + e + "}," +
                                 reloadHandler())) +
                     "</tr>";
        }
        // The add button reads the entry name by the id set on newEntry above.
        table += "<tr><td></td><td colspan=\"2\">" + newEntry.pk_web_htmlHelper(true) + "</td>" +
                 td(icon("/web/add.svg", 584,
                         "comm_action('imgChain',{task:'addNewImgChainEntry',ic:" + c +
                             ",name:document.getElementById('idIc" + c + "NewEntry').value}," + reloadHandler())) +
                 "</tr></table>";

        // Sends the chain's current id together with the new id typed into its id field, so one
        // action can rename the chain and renumber it.
        out += "<tr>" + td(H::inputText("icId" + c, c, 2, 2, false, "idImgChainId" + c)) +
               td(H::inputText("icName" + c, chain->name, 10, 32, false, "idImgChainName" + c)) +
               td(icon("/web/submit.svg", 578,
                       "comm_action('imgChain',{task:'change',id:" + c +
                           ",name:document.getElementById('idImgChainName" + c +
                           "').value,idNew:Number.parseInt(document.getElementById('idImgChainId" + c +
                           "').value+'')}," + reloadHandler()) +
                  icon("/web/remove.svg", 579,
                       "comm_action('imgChain',{task:'remove',id:" + c + "}," + reloadHandler())) +
               td(table) + "</tr>";
    }
    // The last row adds a new chain by name and closes the table opened after the heading.
    out += "<tr><td></td>" + td(H::inputText("newImgChain", "", 10, 32, false, "idNewImgChain")) +
           td(icon("/web/add.svg", 577,
                   tString("comm_action('imgChain',{task:'addNewImgChain',name:document.getElementById("
                           "'idNewImgChain').value},") +
                       reloadHandler())) +
           "</tr></table>";
    return out;
}
