// The service-list file: the engine's list written as XML.  Nothing is
// read back into the list: it comes only from a band scan.
#include "band_scan.h"
#include "dab_log.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "kt/tXML.h"

namespace {

// Control characters would make the document unreadable.
std::string xmlSafe(const tString& text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return kt::latin1ToUtf8(out);
}

}  // namespace

int cDabBandScan::SaveServiceList_DAB(const char* path) {
    if (!path || !*path) return FILE_ERROR;
    tXML xml;
    xml.createRoot("dab");
    xml.AddXAttr("/dab", "time", tTime::now().format("%Y-%m-%d %H:%M:%S").c_str());
    xml.AddX("/dab", "current");
    xml.AddXAttrInt("/dab/current", "audioServiceListServiceIndex", currentServiceIndex_);
    xml.AddX("/dab", "svcListDAB");
    xml.AddXAttrInt("/dab/svcListDAB", "lstVersion", list_.version);
    xml.AddXAttrInt("/dab/svcListDAB", "srvCnt", int64_t(list_.services.size()));
    xml.AddX("/dab", "svcListElements");
    const tXMLNode elements = xml.first("/dab/svcListElements");
    for (const tDabService* s : list_.services) {
        const tXMLNode e = elements.addChildUTF8("element");
        e.setAttrUTF8("sid", tString::fromUInt(s->sid).c_str());
        e.setAttrUTF8("cid", tString::fromUInt(s->cid).c_str());
        e.setAttrUTF8("fIdx", tString::fromUInt(s->fIdx).c_str());
        e.setAttrUTF8("eid", tString::fromUInt(s->eid).c_str());
        e.setAttrUTF8("pty", tString::fromUInt(s->pty).c_str());
        e.setAttrUTF8("nameEnc", tString::fromUInt(s->nameEnc).c_str());
        e.setAttrUTF8("name", xmlSafe(s->name).c_str());
    }
    const tString text = xml.toText("ISO-8859-1");
    const tString file = tString(path) + ".xml";
    if (!tFile::writeFileAtomic(file.c_str(), text.data(), text.size())) {
        dab_log::print(dab_log::LOG_ERR, "service list: cannot write %s", file.c_str());
        return FILE_ERROR;
    }
    return SUCCESS;
}

int cDabBandScan::LoadServiceList_DAB(const char* path) {
    // Nothing is taken from the file: the list comes from a band scan,
    // which alone gives the frequencies and user applications a service
    // needs.  An existing file is only checked, so that a damaged one shows
    // in the log.
    if (path && *path) {
        const tString file = tString(path) + ".xml";
        tXML xml;
        if (tFileInfo::exists(file.c_str()) && !xml.openFile(file.c_str()))
            dab_log::print(dab_log::LOG_ERR, "service list: %s is no readable XML document", file.c_str());
    }
    return FILE_ERROR;
}
