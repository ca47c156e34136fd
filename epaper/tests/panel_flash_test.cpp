// The Plastic Logic type 3 panel reads its SPI flash through the controller
// at every initialisation: VCOM, display id and a waveform copy.
#include <sys/stat.h>

#include "panel_fixture.h"

using namespace panel_test;

namespace {

// Offset of the waveform copy in the simulated flash; the header's WflStart field is set to it,
// which is why the nvm log line shows 65536.
constexpr uint32_t kWflStart = 0x10000;
// Byte count of the stored waveform copy; the copy tests also announce it as WflLength, so the
// file written to copyPath must equal flashWaveform byte for byte.
constexpr uint32_t kWaveformLength = 300;

// Writes v most significant byte first, e.g. 0x10000 becomes 00 01 00 00 at at..at+3.
void putBigEndian(std::vector<uint8_t>& flash, size_t at, uint32_t v) {
    flash[at] = uint8_t(v >> 24);
    flash[at + 1] = uint8_t(v >> 16);
    flash[at + 2] = uint8_t(v >> 8);
    flash[at + 3] = uint8_t(v);
}

// Fixture for the type 6 kind only, since that class is the one makePanel builds with the
// panel-data and waveform callbacks.
class PanelFlashTest : public PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // attach fills controller, pmic and panel, which initWith and the tests use.
        for (const auto& k : epsonKinds())
            if (k.type == 6) attach(k);
        // The process id keeps the waveform name, and so the copy path under /tmp, apart between
        // concurrent test processes.
        name = "inkpanel_t3_" + std::to_string(getpid());
        copyPath = std::string("/tmp/") + name + ".wbf";
        // Read byte by byte through the controller's SPI master: a few hundred
        // bytes prove the copy as well as a real waveform's size would.
        flashWaveform = patternBytes(kWaveformLength, 9);
    }
    void TearDown() override {
        // Removes the copy, or the link the link test leaves there, before the base TearDown
        // checks the simulation.
        unlink(copyPath.c_str());
        PanelRig::TearDown();
    }

    // The flash as the panel maker writes it.
    std::vector<uint8_t> flash(const std::string& waveformName, int vcom, const std::string& id, uint32_t length) {
        // The flash starts all 0xFF, then everything up to the end of the waveform copy and 191
        // header bytes are zeroed, so the name and id strings end in zero bytes.
        std::vector<uint8_t> f(epd_cntrl_epson_PL_107T3::kFlashHeaderAddress + 0x100, 0xFF);
        std::fill(f.begin(), f.begin() + kWflStart + flashWaveform.size(), 0);
        std::copy(flashWaveform.begin(), flashWaveform.end(), f.begin() + kWflStart);
        // Header fields: VCOM at +16, waveform name at +32, display id at +80, then WflStart,
        // WflLength, Wfl2Start and Wfl2Length at +160 to +172. The length is written as given, so
        // a case can announce a length other than the stored bytes.
        const size_t h = epd_cntrl_epson_PL_107T3::kFlashHeaderAddress;
        std::fill(f.begin() + h, f.begin() + h + 191, 0);
        putBigEndian(f, h + 16, uint32_t(vcom));
        std::copy(waveformName.begin(), waveformName.end(), f.begin() + h + 32);
        std::copy(id.begin(), id.end(), f.begin() + h + 80);
        putBigEndian(f, h + 160, kWflStart);
        putBigEndian(f, h + 164, length);
        putBigEndian(f, h + 168, 0x20000);
        putBigEndian(f, h + 172, 77);
        return f;
    }

    // Flash contents and the configured waveform path are set and a 16x16 picture assigned before
    // init, which reads the flash through the controller.
    bool initWith(const std::vector<uint8_t>& bytes, const std::string& configured) {
        controller->setFlash(bytes);
        panel->setWaveformFile(configured, 0, -1);
        auto picture = testPicture(16, 16);
        panel->assignImage(picture.get(), nullptr, false, 0, 0, 16, 16, 0, false);
        return panel->init();
    }

    std::string name, copyPath;
    std::vector<uint8_t> flashWaveform;
};

// The configured file's base name equals the flash's waveform name, so no copy is made and the
// waveform callback stays unused, while the panel-data callback still gets VCOM and id once.
TEST_F(PanelFlashTest, SameWaveformAsConfiguredIsNotCopied) {
    const std::string configured = dir.file(name + ".wbf", waveformBytes);
    ASSERT_TRUE(initWith(flash(name, -2500, "4711000042", 3000), configured));
    EXPECT_TRUE(panel->inited());
    EXPECT_EQ(callbacks().waveformCalls, 0);
    EXPECT_FALSE(tFileInfo::exists(copyPath.c_str()));
    EXPECT_EQ(callbacks().panelDataCalls, 1);
    EXPECT_EQ(callbacks().panelVcom, -2500);
    EXPECT_EQ(callbacks().displayId, "4711000042");
    EXPECT_TRUE(logged("[0] epdc_PL_107T03 : read spi flash successful (vcom: -2500, id: 4711000042, wf: " + name +
                       ".wbf)"));
    // 65536 and 131072 are kWflStart and 0x20000 from flash() printed in decimal.
    EXPECT_TRUE(logged("[0] epdc_PL_107T03 : nvm (WflStart: 65536, WflLength: 3000, Wfl2Start: 131072, Wfl2Length: 77)"));
    // The PMIC's outputs were switched off first.
    EXPECT_EQ(pmic->reg(0x09) & 0x03, 0);
}

// The names differ (name.wbf against panel.wbf), so the flash waveform is copied to copyPath,
// offered through onWaveform, and the path the callback returns becomes the panel's waveform file.
TEST_F(PanelFlashTest, OtherWaveformIsCopiedAndOffered) {
    callbacks().waveformAnswer = dir.path() + "/chosen.wbf";
    ASSERT_TRUE(initWith(flash(name, 3100, "17", kWaveformLength), waveform));
    EXPECT_TRUE(logged("desired wf does not match configured one (" + name + ".wbf != panel.wbf)"));
    EXPECT_EQ(callbacks().waveformCalls, 1);
    EXPECT_EQ(callbacks().waveformPath, copyPath);
    tBlob copy;
    ASSERT_TRUE(copy.loadFromFile(copyPath.c_str()));
    EXPECT_EQ(copy.bytes(), flashWaveform);
    EXPECT_EQ(panel->waveformFile(), callbacks().waveformAnswer);
    EXPECT_EQ(callbacks().panelDataCalls, 1);

    // An empty answer keeps the current file.
    callbacks().waveformAnswer.clear();
    // Same panel initialised again, now with the callback returning an empty string.
    ASSERT_TRUE(initWith(flash(name, 3100, "17", kWaveformLength), waveform));
    EXPECT_EQ(panel->waveformFile(), waveform);
}

// A symbolic link at copyPath points to another file; after init the path is a regular file and
// the link's target still holds its three bytes.
TEST_F(PanelFlashTest, CopyReplacesALinkInsteadOfFollowingIt) {
    const std::string target = dir.file("victim", std::vector<uint8_t>{1, 2, 3});
    ASSERT_EQ(symlink(target.c_str(), copyPath.c_str()), 0);
    ASSERT_TRUE(initWith(flash(name, 3100, "17", kWaveformLength), waveform));
    struct stat st {};
    ASSERT_EQ(lstat(copyPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    tBlob victim;
    ASSERT_TRUE(victim.loadFromFile(target.c_str()));
    EXPECT_EQ(victim.bytes(), (std::vector<uint8_t>{1, 2, 3}));
}

// In every case init still succeeds and the panel-data callback runs once, but the refusal line is
// logged, the waveform callback is skipped and no file appears under /tmp.
TEST_F(PanelFlashTest, UnsafeNamesAndLengthsAreRefused) {
    const struct {
        std::string name;
        uint32_t length;
        const char* line;
    } cases[] = {
        {"../etc/passwd", 3000, "waveform name refused"},
        {"a b", 3000, "waveform name refused"},
        {"", 3000, "waveform name refused"},
        {"inkpanel_t3_long", epd_cntrl_epson_PL_107T3::kFlashBufferSize + 1, "waveform refused (WflStart: 65536"},
        {"inkpanel_t3_zero", 0, "waveform refused (WflStart: 65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and callback state are reset per case so each check sees only this iteration.
        logLines().clear();
        callbacks() = CallbackLog();
        ASSERT_TRUE(initWith(flash(c.name, 3100, "17", c.length), waveform));
        EXPECT_TRUE(panel->inited());
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(callbacks().waveformCalls, 0);
        EXPECT_EQ(callbacks().panelDataCalls, 1);
        EXPECT_FALSE(tFileInfo::exists(("/tmp/" + c.name + ".wbf").c_str()));
    }
}

} // namespace
