// The service-list file: the engine's list written as XML and read back.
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
// One attribute of a list element as a number up to max; false when it is
// missing or no such number.
bool numberAttr(const tXMLNode& element, const char* name, uint32_t max, uint32_t* value) {
    const tString text = element.attr(name);
    const int64_t n = text.toInt64Def(-1);
    if (text.empty() || n < 0 || uint64_t(n) > max) return false;
    *value = uint32_t(n);
    return true;
}

// The record an element of the file describes; null when it is damaged.
std::unique_ptr<tDabService> recordFromElement(const tXMLNode& element) {
    auto s = std::make_unique<tDabService>();
    uint32_t fIdx = 0, eid = 0, pty = 0, nameEnc = 0;
    if (!numberAttr(element, "sid", UINT32_MAX, &s->sid) || !numberAttr(element, "cid", UINT32_MAX, &s->cid) ||
        !numberAttr(element, "fIdx", UINT8_MAX, &fIdx) || !numberAttr(element, "eid", UINT16_MAX, &eid) ||
        !numberAttr(element, "pty", UINT8_MAX, &pty) || !numberAttr(element, "nameEnc", UINT8_MAX, &nameEnc) ||
        !element.hasAttr("name"))
        return nullptr;
    s->fIdx = uint8_t(fIdx);
    s->eid = uint16_t(eid);
    s->pty = uint8_t(pty);
    s->nameEnc = uint8_t(nameEnc);
    s->name = element.attr("name");
    return s;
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
    if (!path || !*path) return FILE_ERROR;
    const tString file = tString(path) + ".xml";
    tXML xml;
    if (!xml.openFile(file.c_str())) {
        dab_log::print(dab_log::LOG_ERR, "service list: cannot read %s", file.c_str());
        return FILE_ERROR;
    }
    const tXMLNode head = xml.first("/dab/svcListDAB");
    const int64_t count = head.attrIntDef("srvCnt", -1);
    const int64_t version = head.attrIntDef("lstVersion", -1);
    if (xml.GetXName("/*") != "dab" || count < 0 || version < 0 || version > UINT16_MAX ||
        !xml.XExists("/dab/svcListElements")) {
        dab_log::print(dab_log::LOG_ERR, "service list: %s holds no service list", file.c_str());
        return FILE_ERROR;
    }
    const std::vector<tXMLNode> elements = xml.select("/dab/svcListElements/element");
    if (int64_t(elements.size()) != count) {
        dab_log::print(dab_log::LOG_ERR, "service list: %s announces %lld services and holds %zu", file.c_str(),
                       static_cast<long long>(count), elements.size());
        return FILE_ERROR;
    }
    std::vector<std::unique_ptr<tDabService>> records;
    for (const tXMLNode& element : elements) {
        records.push_back(recordFromElement(element));
        if (!records.back()) {
            dab_log::print(dab_log::LOG_ERR, "service list: %s: service %zu damaged", file.c_str(), records.size());
            return FILE_ERROR;
        }
    }
    clearServiceList();
    list_.version = uint16_t(version);
    for (auto& r : records) list_.services.push_back(r.release());
    listVersion_ = list_.version;
    return SUCCESS;
}
