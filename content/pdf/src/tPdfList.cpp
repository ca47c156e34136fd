/*
 * Keeps one tPdfInfo_ for each file of a directory ending in ".pdf", then for each ending in
 * ".PDF", in the order the file lists return them. load appends to the list, so refresh clears it
 * first to avoid holding documents twice.
 */
#include "tPdfInfo_.h"

#include "kt/tFile.h"

tPdfList::~tPdfList() { clear(); }

void tPdfList::clear() { m_items.clear(); }

void tPdfList::load(tString directory) {
    tString dir = directory.completePath();
    for (const char* ending : {".pdf", ".PDF"}) {
        for (const tString& name : tFileInfo::getFileList(dir.c_str(), false, ending)) {
            m_items.push_back(std::unique_ptr<tPdfInfo_>(new tPdfInfo_(dir + name)));
        }
    }
}

void tPdfList::refresh(tString directory) {
    clear();
    load(directory);
}

tPdfInfo_* tPdfList::get(unsigned index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
