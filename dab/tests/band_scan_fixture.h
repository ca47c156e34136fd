#pragma once
// The receiver engine on the simulated chip, with patch and firmware files
// registered, and the scripts of its ensembles.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "band_scan.h"
#include "chip_fixture.h"
#include "testsupport/temp_dir.h"

namespace dabtest {

inline dabsim::Component component(uint16_t cid, const std::string& label, uint8_t flags = 0) {
    dabsim::Component c;
    c.cid = cid;
    c.label = label;
    c.flags = flags;
    c.charset = 4;
    return c;
}

inline dabsim::Service service(uint32_t sid, const std::string& label, std::vector<dabsim::Component> components,
                               uint8_t pty = 0) {
    dabsim::Service s;
    s.sid = sid;
    s.label = label;
    s.pty = pty;
    s.components = std::move(components);
    return s;
}

inline dabsim::Ensemble ensemble(uint32_t frequency, uint16_t eid, std::vector<dabsim::Service> services) {
    dabsim::Ensemble e;
    e.frequencyKHz = frequency;
    e.eid = eid;
    e.label = "Ensemble";
    e.services = std::move(services);
    return e;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BandScanTest : public ChipTest {
protected:
    void SetUp() override {
        ChipTest::SetUp();
        engine = std::make_unique<cDabBandScan>(std::move(api));
        patch.assign(100, 0xA5);
        firmware.resize(5000);
        for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = uint8_t(i * 7);
        engine->dab_su_registerRomPatchFile(dir.file("patch.bin", patch).c_str());
        engine->dab_su_registerSiFirmwareFile(dir.file("firmware.bin", firmware).c_str());
    }

    void startUp() { ASSERT_EQ(engine->StartUp(true, true, true), SUCCESS); }

    // The three ensembles of the scan tests, on the first three list entries.
    void scanThreeEnsembles() {
        startUp();
        const uint32_t f[3] = {174928, 176640, 178352};
        // A Journaline component and one without a label of its own.
        dabsim::Component news = component(0x11, "News");
        news.userApplications.push_back({0x44A, {0x01, 0xAB}});
        chip().addEnsemble(ensemble(f[0], 0x1001, {service(0xD001, "Radio One", {component(0x10, "One Main"), news}, 3),
                                                   service(0xD002, "Radio Two", {component(0x20, "")})}));
        chip().addEnsemble(ensemble(f[1], 0x1002, {service(0xD003, "Three", {component(0x30, "Three A")})}));
        // The same service as on the first frequency: a record of its own.
        chip().addEnsemble(ensemble(f[2], 0x1003, {service(0xD001, "Radio One", {component(0x10, "One Main")}, 3)}));
        ASSERT_EQ(engine->SetFrequencyList_DAB(3, f), SUCCESS);
        ASSERT_EQ(engine->ScanBandAndTune_DAB(true), SUCCESS);
    }

    testsupport::TempDir dir;
    std::vector<uint8_t> patch, firmware;
    std::unique_ptr<cDabBandScan> engine;
};

} // namespace dabtest
