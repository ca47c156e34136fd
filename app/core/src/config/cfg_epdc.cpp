// E-paper operation: the SPI clock, the white-image refresh, waveform and
// VCOM loading, the wait icon, the picture alignment and the sixteen
// controller timings.
#include "config/cfg_section.h"
#include "epdc_common.h"

namespace {

const tCfgAttr kEpdc[] = {
    CFG_ROW("epdc", "spiFreqHz", epdcOp.spiFreqHz, 3000000),
    CFG_ROW("epdc", "whiteImageInterval", epdcOp.whiteImageInterval, 10),
    CFG_ROW("epdc", "autoLoadWaveform", epdcOp.autoLoadWaveform, 0),
    CFG_ROW("epdc", "autoLoadVcom", epdcOp.autoLoadVcom, 0),
    CFG_ROW("epdc", "waitIconEnaOnKeyStroke", epdcOp.waitIconEnaOnKeyStroke, 0),
    CFG_TEXT("epdc", "waitIcon", epdcOp.waitIcon, "", false),
    CFG_ROW("epdc", "waitIconPort", epdcOp.waitIconPort, 0),
    CFG_ROW("epdc", "horAlign", epdcOp.horAlign, 0),
    CFG_ROW("epdc", "verAlign", epdcOp.verAlign, 0),
    CFG_ROW("epdc", "omitImageComparissonOnKeyStroke", epdcOp.omitImageComparissonOnKeyStroke, 0),
};

void readTimings(pk_config& c, tXML& xml) {
    int32_t* timing = cfgValues(c).epdcOp.timing;
    bool found[tEpdcOpCfg::TIMING_COUNT] = {};
    for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i) timing[i] = epdc_getDefaultTiming(static_cast<unsigned>(i));
    // The first element of an index counts, as a lookup by index would find it.
    for (const tXMLNode& n : xml.select("/ovra/epdc/timing")) {
        const int64_t idx = n.attr("idx").toInt64Def(-1);
        if (idx < 0 || idx >= tEpdcOpCfg::TIMING_COUNT || found[idx]) continue;
        found[idx] = true;
        const tString text = n.attr("value");
        const int64_t v = text.toInt64Def(INT64_MIN);
        if (v == INT64_MIN) {
            if (n.hasAttr("value")) dfi_ovra_log("cfg: epdc timing %d \"%s\" is no number", int(idx), text.c_str());
            continue;
        }
        timing[idx] = static_cast<int32_t>(v);
    }
}

void readEpdc(pk_config& c, tXML& xml, const tCfgSection& self) {
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    readTimings(c, xml);
    // Files of older versions name one waveform for every panel; it is
    // looked up once and then kept by the board record, never written here.
    const tXMLNode e = xml.first("/ovra/epdc");
    if (e.hasAttr("waveform")) {
        const tString waveform = e.attr("waveform");
        for (uint8_t port = 0; port < tEpdcConfig::PORT_COUNT; ++port)
            c.epdc_setWaveformFile(port, c.workDirectory(), waveform, false);
    }
}

void writeEpdc(pk_config& c, const tXMLNode& root, const tCfgSection& self) {
    cfgWriteAttrs(c, root, self.attrs, self.attrCount);
    const tXMLNode e = cfgElement(root, "epdc");
    const int32_t* timing = cfgValues(c).epdcOp.timing;
    for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i) {
        const tXMLNode t = e.addChildUTF8("timing");
        t.setAttrUTF8("idx", tString::fromInt(i).c_str());
        t.setAttrUTF8("value", tString::fromInt(timing[i]).c_str());
    }
}

} // namespace

extern const tCfgSection cfgSectionEpdc = {"epdc", 8, kEpdc, sizeof kEpdc / sizeof kEpdc[0], readEpdc, writeEpdc};
