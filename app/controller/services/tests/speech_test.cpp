// Speech coordination of a real controller: which updates are spoken, the
// speech texts, the engine's settings through a recording sound thread,
// and the sound card written to /etc/asound.conf below the root prefix.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "controller_fixture.h"
#include "core/tParam.h"
#include "core/pk_user.h"
#include "core/user_store.h"
#include "json/tJson.h"
#include "kt/tMsgQueue.h"
#include "recording_sound.h"
#include "tAlsaControl.h"

namespace {

using controllertest::ControllerFixture;
using controllertest::RecordingSound;

// Each test writes cfg.xml through configure() before start(). RecordingSound stands in as the
// sound thread and keeps each command it gets as a text line, which has() and lines() search.
class Speech : public ControllerFixture {
protected:
    // The controller thread reads the card list, so the controller stops
    // before the list goes.
    ~Speech() override { proxy_.reset(); }
    // emplace replaces any list set earlier. Tests that never call useCards leave cards_ empty.
    void useCards(std::vector<tSoundDevice> list) { cards_.emplace(std::move(list)); }
    std::optional<alsa::ScopedCardList> cards_;

    // Sound on, speech settings as given.
    void configure(const std::string& tts, const std::string& device = "", const std::string& extra = "") {
        // extra goes in just before the closing ovra element, as with the vhcm relations in
        // TextsAreStoredPreparedAndRemoved.
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                  "  <log sysLog=\"1\"/>\n  <basic bidMig=\"true\" audioEna=\"true\"/>\n"
                                  "  <tts " + tts + "/><tts_general engineType=\"0\"/>"
                                  "<tts_nuance><german voiceName=\"anna\"/></tts_nuance>"
                                  "<sound defaultDevice=\"" + device + "\"/>\n" + extra + "</ovra>\n");
    }
    // A missing file yields an empty string, since nothing can be read from the unopened stream.
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // root_ is the prefix under which the controller writes etc/asound.conf.
    std::string asoundConf() const { return read(root_ + "/etc/asound.conf"); }
    // The stored speech settings, as a save writes them.
    std::string savedSpeech() const {
        // The save runs first so that cfg.xml holds the current settings. The result runs from
        // "<tts " up to but not including "/>": for <tts sndHw="1"/> it is <tts sndHw="1". It is
        // empty when the file has no tts element.
        pk_proxy::saveConfig("test");
        const std::string cfg = read(work_ + "/cfg.xml");
        const size_t at = cfg.find("<tts ");
        return at == std::string::npos ? std::string() : cfg.substr(at, cfg.find("/>", at) - at);
    }
    // Only kernelRelease is set; the asound.conf cases depend on it.
    static void setKernel(const char* release) {
        tEnvironment environment;
        environment.kernelRelease = release;
        pk_proxy::setSysEnv(&environment);
    }

    RecordingSound sound_;
};

// Each case gives the trigger setting, the update source, whether the caller wants the text,
// whether a text was stored, and whether the update is spoken. With trigger 2, a slideshow key
// speaks but showing a server file does not. With trigger 1, a wanted but missing text means
// silence. Triggers 0 and 7 are never spoken.
TEST_F(Speech, UpdatesAreSpokenByTriggerSourceAndText) {
    struct Case {
        int trigger;
        teUpdateSource source;
        bool withText;
        bool hasText;
        bool spoken;
    };
    const Case cases[] = {
        {2, UPD_SRC_SLIDESHOW_KEY, true, true, true},
        {2, UPD_SRC_SERVER_SHOW_FILE, true, true, false},
        {2, UPD_SRC_SLIDESHOW_KEY, false, false, true},
        {1, UPD_SRC_CENTRAL_SCHEDULE, true, true, true},
        {1, UPD_SRC_CENTRAL_SCHEDULE, true, false, false},
        {1, UPD_SRC_CENTRAL_SCHEDULE, false, false, true},
        {0, UPD_SRC_SLIDESHOW_KEY, true, true, false},
        {7, UPD_SRC_SLIDESHOW_KEY, false, false, false},
    };
    for (const Case& c : cases) {
        configure("trigger=\"" + std::to_string(c.trigger) + "\"");
        start();
        // The text is stored under the base name, while the query below passes the full
        // work-directory path.
        if (c.hasText) pk_proxy::tts_updateTtsTextForImage("pic.png", "Linie 4", false, true);
        tString text;
        EXPECT_EQ(c.spoken, pk_proxy::ttsExecutionRequired(work_ + "/pic.png", c.source, text, c.withText))
            << c.trigger << " " << c.source << " " << c.withText << " " << c.hasText;
        if (c.spoken && c.withText) {
            EXPECT_EQ("Linie 4", text);
        }
        // Each case restarts the controller, and ttsInfo.xml is removed so that one case's stored
        // text cannot reach the next.
        proxy_.reset();
        std::remove((work_ + "/ttsInfo.xml").c_str());
    }
    tString text;
    // After the last reset no controller runs, and the query answers false.
    EXPECT_FALSE(pk_proxy::ttsExecutionRequired("pic.png", UPD_SRC_SLIDESHOW_KEY, text, false));
}

TEST_F(Speech, TextsAreStoredPreparedAndRemoved) {
    dir_.file("work/ref.png", "x");
    dir_.file("work/alt.png", "x");
    configure("trigger=\"1\"", "",
              "  <vhcm opMode=\"2\"><relations><relation refImg=\"ref.png\" vhcmImg=\"alt.png\"/></relations></vhcm>\n");
    start();
    // The third argument true sends the text to the sound thread to be prepared, recorded as
    // "prepare Halt a.png 1".
    EXPECT_TRUE(pk_proxy::tts_updateTtsTextForImage("a.png", "Halt", true, true));
    EXPECT_TRUE(sound_.has("prepare Halt a.png 1"));
    tString text;
    ASSERT_TRUE(pk_proxy::ttsExecutionRequired("a.png", UPD_SRC_NONE, text, true));

    // false removes only this file's own text, not that of related images.
    pk_proxy::removeTts("a.png", false);
    EXPECT_TRUE(logged("prxy: remove tts for file (a.png)"));
    EXPECT_FALSE(pk_proxy::ttsExecutionRequired("a.png", UPD_SRC_NONE, text, true));
    // A file without settings gets them, with an empty text.
    pk_proxy::removeTts("none.png", false);
    // When the text is wanted, an empty text means the update is not spoken.
    EXPECT_FALSE(pk_proxy::ttsExecutionRequired("none.png", UPD_SRC_NONE, text, true));

    // The alternative image of a reference image loses its text.
    pk_proxy::tts_updateTtsTextForImage("alt.png", "Anders", false, true);
    ASSERT_TRUE(pk_proxy::ttsExecutionRequired("alt.png", UPD_SRC_NONE, text, true));
    // With true, the text of alt.png goes as well: the configuration relates alt.png to ref.png.
    pk_proxy::removeTts("ref.png", true);
    EXPECT_TRUE(logged("prxy: remove tts for vhci img of file (ref.png)"));
    EXPECT_FALSE(pk_proxy::ttsExecutionRequired("alt.png", UPD_SRC_NONE, text, true));
}

TEST_F(Speech, EngineIsInitialisedFromTheSettingsAndTheLanguageSwitchedOnlyOnChange) {
    configure("lang=\"1\" pitch=\"70\" speed=\"60\" volume=\"55\"", "USB Audio");
    start();
    // "init 0 1 anna" is engine type 0, language 1 and the voice anna, all taken from the
    // configuration.
    EXPECT_TRUE(sound_.has("init 0 1 anna"));
    sound_.clear();
    // Language 1 is already set, so the sound thread receives nothing. Language 4 is a change and
    // is sent, and the next init uses it.
    pk_proxy::tts_setLang(tePkTtsLang(1));
    EXPECT_TRUE(sound_.lines().empty());
    pk_proxy::tts_setLang(tePkTtsLang(4));
    EXPECT_TRUE(sound_.has("language 4"));
    pk_proxy::tts_init();
    EXPECT_TRUE(sound_.has("init 0 4 anna"));

    // parameters() is the callback handed to the sound thread; it fills pitch, speed, volume and
    // device from the stored settings. The all-null call checks that each pointer may be left out.
    ASSERT_NE(nullptr, sound_.parameters());
    uint16_t pitch = 0, speed = 0;
    uint8_t volume = 0;
    tString device;
    sound_.parameters()(&pitch, &speed, &volume, &device);
    EXPECT_EQ(70, pitch);
    EXPECT_EQ(60, speed);
    EXPECT_EQ(55, volume);
    EXPECT_EQ("USB Audio", device);
    sound_.parameters()(nullptr, nullptr, nullptr, nullptr);

    // The voice list the sound thread reports is what tts_nuance_getVoiceList returns.
    sound_.setVoices({"anna", "petra"});
    EXPECT_EQ((tStringList{"anna", "petra"}), pk_proxy::tts_nuance_getVoiceList());
}

TEST_F(Speech, SpokenTextsReachTheSoundThread) {
    configure("");
    pk_proxy& proxy = start();
    // One poll handles the "tts:" message from the queue. The text reaches the sound thread under
    // the name ext_direct_0, where it is prepared and spoken.
    ASSERT_TRUE(tMsgQueue::send(queue_, "tts:Zug faellt aus"));
    EXPECT_TRUE(proxy.poll());
    EXPECT_TRUE(waitFor([&] { return sound_.has("speak Zug faellt aus ext_direct_0"); }));
    EXPECT_TRUE(sound_.has("prepare Zug faellt aus ext_direct_0 1"));
}

// The cases are ordered. Kernel 4.19 writes only defaults.pcm.card, while 5.2.0 adds
// defaults.ctl.card. List index 2 is outside the two-card list, so the first card is used: card 0,
// stored index 0, empty device.
TEST_F(Speech, SoundCardSelectionWritesAsoundConf) {
    struct Case {
        const char* kernel;
        unsigned index;
        bool found;
        const char* file;
        uint16_t storedIndex;
        const char* device;
    };
    const Case cases[] = {
        {"4.19.94-ti-r42", 1, true, "defaults.pcm.card 2\ndefaults.pcm.dmix.rate 44100\n", 1, "USB Audio"},
        {"5.2.0", 1, true, "defaults.ctl.card 2\ndefaults.pcm.card 2\ndefaults.pcm.dmix.rate 44100\n", 1,
         "USB Audio"},
        {"4.19.94-ti-r42", 2, false, "defaults.pcm.card 0\ndefaults.pcm.dmix.rate 44100\n", 0, ""},
    };
    // Each card gives a name, an interface and a card number. asound.conf gets the card number (2
    // for USB Audio), while sndHw keeps the list index (1).
    useCards({{"PWM", "hw:0", 0}, {"USB Audio", "hw:2", 2}});
    dir_.dir("root/etc");
    // The old text must be replaced entirely, as the whole-file comparison below shows.
    dir_.file("root/etc/asound.conf", "old text\n");
    configure("sndHw=\"1\"", "PWM");
    start();
    for (const Case& c : cases) {
        setKernel(c.kernel);
        EXPECT_EQ(c.found, pk_proxy::tts_setHwByIndex(c.index, nullptr)) << c.kernel << " " << c.index;
        EXPECT_EQ(c.file, asoundConf()) << c.kernel << " " << c.index;
        const std::string saved = savedSpeech();
        EXPECT_NE(std::string::npos, saved.find("sndHw=\"" + std::to_string(c.storedIndex) + "\"")) << saved;
        tString device = "unchanged";
        pk_proxy::tts_getParameter(nullptr, nullptr, nullptr, &device);
        EXPECT_EQ(c.device, device);
    }
    EXPECT_TRUE(logged("prxy: found matching sound card (lstIdx: 1, name: 'USB Audio', iface: 'hw:2', crdIdx: 2)"));
    EXPECT_TRUE(logged("prxy: did not find matching sound card, cfg first card as default"));
    EXPECT_TRUE(logged("prxy: configure asound.conf to hw idx 0"));
    // Nothing but the file itself is left in the directory.
    EXPECT_EQ(1u, tFileInfo::getFileList((root_ + "/etc").c_str(), false, "").size());

    // After the last case index 0 is stored, and index 2 falls back to 0 again, so nothing
    // changes. Index 1 is a change.
    bool changed = true;
    pk_proxy::tts_setHwByIndex(2, &changed);
    EXPECT_FALSE(changed);
    pk_proxy::tts_setHwByIndex(1, &changed);
    EXPECT_TRUE(changed);
}

TEST_F(Speech, FirstStartAfterAnUpdateRewritesAsoundConfForTheStoredCard) {
    // The first-start event rewrites the file for the stored sndHw 1, which is card 3, without a
    // ctl line under kernel 4.19. waitFor is needed because the event runs on the controller
    // thread.
    useCards({{"PWM", "hw:0", 0}, {"USB Audio", "hw:3", 3}});
    dir_.dir("root/etc");
    configure("sndHw=\"1\"");
    start();
    setKernel("4.19");
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_FIRST_START_AFTER_UPDATE, tStringList()));
    EXPECT_TRUE(waitFor([&] { return asoundConf() == "defaults.pcm.card 3\ndefaults.pcm.dmix.rate 44100\n"; }));
}

TEST_F(Speech, AMissingEtcDirectoryIsLoggedNotFatal) {
    // root/etc is never created, so the write fails. The failure is logged and returns false, and
    // the controller keeps running.
    useCards({});
    configure("");
    start();
    EXPECT_FALSE(pk_proxy::tts_setHwByIndex(0, nullptr));
    EXPECT_TRUE(logged("prxy: failed to write " + root_ + "/etc/asound.conf"));
}

// The test button of the speech section names its sound output as the list
// shows it: a card (blanks shown as "_"), ALSA's default device (no card
// stored, so the first plays), or a name the list does not hold (kept).
TEST_F(Speech, TestButtonChoosesTheSoundOutputAsTheListShowsIt) {
    // A user is added with the default password, authorised and given all rights, so the ajax
    // request below is carried out.
    useCards({{"PWM", "hw:0", 0}, {"USB Audio", "hw:2", 2}});
    dir_.dir("root/etc");
    configure("sndHw=\"0\"", "PWM");
    start();
    ASSERT_TRUE(pk_proxy::user_add("web"));
    const int user = pk_proxy::cfg_authorizeUser("web", tUserStore::ADDED_DEFAULT_PASSWORD);
    ASSERT_NE(user, 0);
    pk_proxy::user_setRight(user, rightAll, true);
    struct Case {
        const char* hw;
        const char* device;
        const char* storedIndex;
    };
    // The cases are ordered. "nosuch" expects the USB Audio choice from the case before to be
    // kept. "default" clears the device and stores index 0.
    const Case cases[] = {
        {"USB_Audio", "USB Audio", "1"},
        {"nosuch", "USB Audio", "1"},
        {"default", "", "0"},
        {"PWM", "PWM", "0"},
    };
    for (const Case& c : cases) {
        tJson request;
        ASSERT_TRUE(request.parse(std::string(R"({"action":"playTts","vol":0,"hw":")") + c.hw + "\"}"));
        tJson reply;
        pk_proxy::sHandleAjax(request, reply, user, "", nullptr);
        tString device = "unchanged";
        pk_proxy::tts_getParameter(nullptr, nullptr, nullptr, &device);
        EXPECT_EQ(c.device, device) << c.hw;
        EXPECT_NE(std::string::npos, savedSpeech().find(std::string("sndHw=\"") + c.storedIndex + "\"")) << c.hw;
    }
    EXPECT_TRUE(logged("ajax: sound output 'nosuch' unknown, kept"));
}

} // namespace
