// Received files stored by a real controller: the temporary file and its
// rename, the routes by name, the configuration file's gate, hostile names,
// the image limit and the saving prohibition.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <map>

#include "controller_fixture.h"
#include "core/own_files.h"
#include "core/pk_fileList.h"
#include "core/tParam.h"
#include "pcdi/pcdi_names.h"
#include "web_paths.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "tImage.h"
#include "testsupport/file_call_recorder.h"

namespace {

using controllertest::ControllerFixture;
namespace fs = std::filesystem;

const char kValidConfig[] =
    "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
    "  <serverConnection server=\"srv.example\" port=\"55755\"/>\n  <new/>\n</ovra>\n";

class ReceivedFileStore : public ControllerFixture {
protected:
    ReceivedFileStore() { start(); }

    static bool save(const std::string& content, const std::string& name, bool systemImage = false,
                     teFileSource source = FILE_SRC_WEB) {
        tBlob blob(content.data(), content.size());
        return pk_proxy::saveFile(&blob, name, systemImage, source);
    }
    std::string read(const std::string& relative) const {
        tString text;
        return text.loadFromFile((work_ + "/" + relative).c_str()) ? std::string(text) : std::string("<missing>");
    }
    bool exists(const std::string& relative) const { return tFileInfo::exists((work_ + "/" + relative).c_str()); }
    // Lets the controller thread carry out what was raised so far.
    void drainEvents() {
        ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_LOG_TEXT, {"drained " + std::to_string(++drains_)}));
        ASSERT_TRUE(waitForLog("drained " + std::to_string(drains_)));
    }
    bool ran(const std::vector<std::string>& command) {
        for (const auto& call : runner_->calls())
            if (call == command) return true;
        return false;
    }
    // A real picture: the frame buffer cache removes images it cannot load.
    std::string picture() {
        if (png_.empty()) {
            tImage image;
            image.init(8, 8, 3);
            image.setWhite();
            tBlob blob;
            EXPECT_TRUE(image.savePngToBlob(&blob));
            png_.assign(reinterpret_cast<const char*>(blob.getBuf()), blob.size());
        }
        return png_;
    }
    // Puts a picture into the work directory whole: the running cache
    // thread removes a picture it cannot load, and one it reads half
    // written it cannot tell from a damaged one (the test clock is far
    // from the files' times).
    std::string putPicture(const std::string& relative) {
        const std::string path = work_ + "/" + relative;
        const std::string bytes = picture();
        EXPECT_TRUE(tFile::writeFileAtomic(path.c_str(), bytes.data(), bytes.size()));
        return path;
    }
    size_t occurrences(const std::string& line) const {
        const std::string text = logText();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
    int drains_ = 0;
    std::string png_;
};

TEST_F(ReceivedFileStore, WritesATemporaryFileBesideTheTargetAndRenamesIt) {
    // The content is no picture, so the name is none either: the cache
    // thread removes pictures it cannot load.  A transfer cut short earlier
    // left its temporary file behind.
    dir_.file("work/bild.dat.~tmp", "half of an old transfer");
    dir_.file("work/bild.dat", "old picture");
    ASSERT_TRUE(save("new picture", "bild.dat"));
    EXPECT_EQ(read("bild.dat"), "new picture");
    EXPECT_FALSE(exists("bild.dat.~tmp"));
    const std::string log = logText();
    const size_t written = log.find("prxy: save received file (size: 11, tmp: " + work_ + "/bild.dat.~tmp)");
    const size_t renamed = log.find("prxy: rename received file to " + work_ + "/bild.dat");
    ASSERT_NE(written, std::string::npos) << log;
    ASSERT_NE(renamed, std::string::npos);
    EXPECT_LT(written, renamed);
    EXPECT_TRUE(ran({"sync"}));
}

// A store or an upload cut short by a crash or power cut leaves its
// temporary file; the next start removes such files, each with a log line,
// and nothing else.
class ReceivedLeftovers : public ControllerFixture {};

TEST_F(ReceivedLeftovers, TemporaryFilesOfCutStoresGoAtStart) {
    const std::vector<std::string> leftovers = {"work/plan.dat.~tmp", "work/fonts/Sans.ttf.~tmp",
                                                "work/Images/logo.png.~tmp"};
    const std::vector<std::string> kept = {"work/plan.dat", "work/notes.~tmpx", "work/pic.png.~upx",
                                           "work/Images/logo.png"};
    dir_.dir("work/fonts");
    dir_.dir("work/Images");
    for (const std::string& name : leftovers) dir_.file(name, "half a file");
    for (const std::string& name : kept) dir_.file(name, "whole");
    dir_.file("work/pic.png.~up7", "half an upload");
    start();
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(tFileInfo::exists(dir_.name(name).c_str())) << name;
        const std::string path = work_ + "/" + name.substr(5);
        EXPECT_TRUE(logged("prxy: removed " + path + ", left by a store cut short")) << path;
    }
    EXPECT_FALSE(tFileInfo::exists(dir_.name("work/pic.png.~up7").c_str()));
    EXPECT_TRUE(logged("web : removed " + work_ + "/pic.png.~up7, left by an upload cut short"));
    for (const std::string& name : kept) EXPECT_TRUE(tFileInfo::exists(dir_.name(name).c_str())) << name;
}

// A received file is synced, renamed into place and its directory synced,
// like every save of the sign; a failing sync or rename keeps the old file
// whole, leaves no temporary file and is reported.
TEST_F(ReceivedFileStore, SaveIsDurableAndAFailedStepKeepsTheOldFile) {
    char buffer[PATH_MAX];
    ASSERT_NE(::realpath(work_.c_str(), buffer), nullptr);
    const std::string work = buffer;
    dir_.file("work/plan.dat", "old plan");
    {
        testsupport::FileCallRecorder calls;
        ASSERT_TRUE(save("new plan", "plan.dat"));
        const std::vector<std::string> seen = calls.calls();
        const std::string rename = "rename " + work + "/plan.dat.~tmp " + work + "/plan.dat";
        const auto synced = std::find(seen.begin(), seen.end(), "fsync " + work + "/plan.dat.~tmp");
        const auto renamed = std::find(seen.begin(), seen.end(), rename);
        ASSERT_NE(renamed, seen.end()) << ::testing::PrintToString(seen);
        EXPECT_LT(synced, renamed);
        EXPECT_NE(std::find(renamed, seen.end(), "fsync-directory " + work), seen.end());
    }
    struct Case {
        const char* kind;
        int error;
        std::string logged;
    };
    const Case cases[] = {
        {"fsync", EIO, "prxy: adding data failed"},
        {"fsync", ENOSPC, "prxy: adding data failed"},
        {"rename", EIO, "prxy: renaming " + work_ + "/plan.dat.~tmp failed"},
        {"rename", ENOSPC, "prxy: renaming " + work_ + "/plan.dat.~tmp failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::strerror(c.error));
        testsupport::FileCallRecorder calls;
        calls.failNext(c.kind, "plan.dat.~tmp", c.error);
        const size_t before = occurrences(c.logged);
        EXPECT_FALSE(save("newer plan", "plan.dat"));
        EXPECT_EQ(read("plan.dat"), "new plan");
        EXPECT_FALSE(exists("plan.dat.~tmp"));
        EXPECT_TRUE(waitFor([&] { return occurrences(c.logged) > before; })) << logText();
    }
}

TEST_F(ReceivedFileStore, NothingToStoreIsRefused) {
    EXPECT_FALSE(pk_proxy::saveFile(nullptr, "a.png", false, FILE_SRC_WEB));
    EXPECT_FALSE(save("x", ""));
    EXPECT_FALSE(exists("a.png"));
}

TEST_F(ReceivedFileStore, FilesAreRoutedByTheirName) {
    tEnvironment env;
    pk_proxy::getSysEnv(&env);
    env.kernelRelease = "5.2.0";  // the release whose fontconfig needs the refresh
    pk_proxy::setSysEnv(&env);
    struct Case {
        const char* name;
        bool systemImage;
        const char* storedAs;
    } cases[] = {
        {"Sans.TTF", true, "fonts/Sans.TTF"},
        {"mono.ttf", false, "fonts/mono.ttf"},
        {"logo.png", true, "Images/logo.png"},
        {"plan.png", false, "plan.png"},
        {"update.7z", false, "update.7z"},
        {"cfg.xml.png", false, "cfg.xml.png"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(save("data", c.name, c.systemImage)) << c.name;
        EXPECT_EQ(read(c.storedAs), "data") << c.name;
    }
    drainEvents();
    EXPECT_TRUE(logged("prxy: received new font file, move to font directory and update fontconfig"));
    EXPECT_TRUE(waitForLog("prxy: refresh font cache"));
    EXPECT_TRUE(ran({"fc-cache", "-f", "-v"}));
    EXPECT_TRUE(logged("prxy: new update package uploaded"));
    // Only the exact name is the configuration.
    EXPECT_FALSE(logged("received new config file"));
    EXPECT_TRUE(proxy_->poll());
}

TEST_F(ReceivedFileStore, ConfigurationFromTheServerEndsTheProgramFiveSecondsLater) {
    ASSERT_TRUE(save(kValidConfig, "cfg.xml", false, FILE_SRC_CENTRAL_SERVER));
    EXPECT_EQ(read("cfg.xml"), kValidConfig);
    EXPECT_TRUE(logged("prxy: received new config file, restart application"));
    // The running settings are no longer written over the new file.
    EXPECT_FALSE(pk_proxy::saveConfig("test"));
    EXPECT_EQ(read("cfg.xml"), kValidConfig);

    clock_->advanceMs(4000);
    drainEvents();
    EXPECT_TRUE(proxy_->poll());
    clock_->advanceMs(1000);
    EXPECT_TRUE(endsSoon());
}

TEST_F(ReceivedFileStore, ConfigurationIsRefusedFromOtherSendersAndWhenUnreadable) {
    const std::string before = read("cfg.xml");
    struct Case {
        teFileSource source;
        const char* content;
        const char* logLine;
    } cases[] = {
        {FILE_SRC_CUSTOMER_INTERFACE, kValidConfig, "prxy: received config file refused (src: pcdi)"},
        {FILE_SRC_WEB, kValidConfig, "prxy: received config file refused (src: web)"},
        {FILE_SRC_URL_FETCH, kValidConfig, "prxy: received config file refused (src: url)"},
        {FILE_SRC_CENTRAL_SERVER, "<ovra><device", "prxy: received config file unreadable, refused"},
        {FILE_SRC_CENTRAL_SERVER, "<?xml version=\"1.0\"?><other/>", "prxy: received config file unreadable"},
        {FILE_SRC_CENTRAL_SERVER, "", ""},
        // Parses, but the sign would restart without its way to the server.
        {FILE_SRC_CENTRAL_SERVER, "<ovra/>",
         "prxy: received config file refused, the sign would not reach its server (no server connection)"},
        {FILE_SRC_CENTRAL_SERVER, "<ovra><serverConnection server=\" \"/></ovra>", "(no server address)"},
        {FILE_SRC_CENTRAL_SERVER, "<ovra><serverConnection server=\"s\" ena=\"false\"/></ovra>",
         "(server connection switched off)"},
        {FILE_SRC_CENTRAL_SERVER, "<ovra><serverConnection server=\"s\" port=\"70000\"/></ovra>",
         "(no valid server port)"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(save(c.content, "cfg.xml", false, c.source)) << c.logLine;
        EXPECT_EQ(read("cfg.xml"), before) << c.logLine;
        EXPECT_FALSE(exists("cfg.xml.~tmp"));
        EXPECT_TRUE(logged(c.logLine)) << c.logLine;
    }
    // The running configuration stays and may still be written.
    EXPECT_TRUE(pk_proxy::saveConfig("test"));
    drainEvents();
    EXPECT_TRUE(proxy_->poll());
    // Both refusals reach the journal (written by the last save).
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_SAVE_AND_PROHIBIT_SAVING, {}));
    ASSERT_TRUE(waitForLog("prxy: sync finished"));
    std::string journal;
    for (const tString& file : tFileInfo::getFileList((work_ + "/events").c_str(), true)) {
        tString text;
        if (text.loadFromFile(file.c_str())) journal += text;
    }
    EXPECT_NE(journal.find("received configuration file refused (not from the server)"), std::string::npos);
    EXPECT_NE(journal.find("received configuration file refused (unreadable)"), std::string::npos);
}

// Every file below the test's directory with its content, but for the
// logs and the journal of the work directory.
std::map<std::string, std::string> snapshot(const std::string& top, const std::string& work) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string path = entry.path().string();
        // The work directory's own files (logs, journal) change meanwhile.
        if (!entry.is_regular_file() || (path.rfind(work + "/", 0) == 0 && path.find('/', work.size() + 1) ==
                                                                                std::string::npos &&
                                         entry.path().extension() == ".log"))
            continue;
        if (path.rfind(work + "/events/", 0) == 0) continue;
        tString text;
        text.loadFromFile(path.c_str());
        files[path] = text;
    }
    return files;
}

TEST_F(ReceivedFileStore, HostileNamesStayInTheWorkDirectory) {
    dir_.file("x.png", "outside");
    dir_.dir("work/sub");
    dir_.file("work/sub/keep.png", "kept");
    struct Case {
        const char* name;
        bool systemImage;
        const char* storedAs;  // null: refused
    } cases[] = {
        {"../x.png", false, "x.png"},
        {"/etc/passwd", false, "passwd"},
        {"../../../../../../tmp/evil.png", true, "Images/evil.png"},
        {"a/../../cfg.xml", false, nullptr},
        {"sub/../../keep.png", false, "keep.png"},
        {"line\nbreak.png", false, nullptr},
        {"..", false, nullptr},
        {"dir/", false, nullptr},
        {"x.png.~tmp", false, nullptr},
        {"../boardId.rec", false, nullptr},
        {"fileInfo.xml", false, nullptr},
    };
    for (const Case& c : cases) {
        auto before = snapshot(dir_.name(""), work_);
        const bool stored = save(picture(), c.name, c.systemImage, FILE_SRC_CUSTOMER_INTERFACE);
        EXPECT_EQ(stored, c.storedAs != nullptr) << c.name;
        auto after = snapshot(dir_.name(""), work_);
        if (c.storedAs) {
            const std::string target = work_ + "/" + c.storedAs;
            EXPECT_EQ(after[target], picture()) << c.name;
            after.erase(target);
            before.erase(target);
        }
        EXPECT_EQ(before, after) << c.name;
    }
    EXPECT_EQ(read("sub/keep.png"), "kept");
}

TEST_F(ReceivedFileStore, RemovalByHostileNamesStaysInTheWorkDirectory) {
    dir_.file("x.png", "outside");
    putPicture("x.png");
    dir_.file("work/boardId.rec", "record");
    dir_.dir("work/sub");
    putPicture("sub/y.png");
    struct Case {
        const char* name;
        bool removed;
    } cases[] = {
        {"../x.png", true},           // the work directory's x.png
        {"/etc/passwd", false},
        {"a/../../cfg.xml", false},   // kept by the system
        {"../boardId.rec", false},
        {"line\nbreak.png", false},
        {"..", false},
        {"sub", false},               // a directory
        {"y.png", false},
    };
    for (const Case& c : cases) {
        auto before = snapshot(dir_.name(""), work_);
        EXPECT_EQ(pk_proxy::fileRemove(c.name, false, "test"), c.removed) << c.name;
        auto after = snapshot(dir_.name(""), work_);
        if (c.removed) before.erase(work_ + "/x.png");
        EXPECT_EQ(before, after) << c.name;
    }
    // Patterns match names of the one directory, never a path.
    for (const char* pattern : {"../*", "*/../x.png", "/*", "sub/*"}) {
        const auto before = snapshot(dir_.name(""), work_);
        pk_proxy::removeFiles(work_, pattern);
        EXPECT_EQ(before, snapshot(dir_.name(""), work_)) << pattern;
    }
    EXPECT_TRUE(logged("prxy: remove files refused, pattern names a directory (../*)"));
    EXPECT_NE(read("cfg.xml").find("<ovra>"), std::string::npos);
}

// Simultaneous transfers of one name each leave a whole file.
TEST_F(ReceivedFileStore, ConcurrentTransfersOfOneNameLeaveAWholeFile) {
    // No picture name: the cache thread would remove what it cannot load.
    const std::string a(200000, 'a'), b(300000, 'b');
    std::thread first([&] { EXPECT_TRUE(save(a, "same.dat")); });
    std::thread second([&] { EXPECT_TRUE(save(b, "same.dat")); });
    first.join();
    second.join();
    const std::string stored = read("same.dat");
    EXPECT_TRUE(stored == a || stored == b) << stored.size();
    EXPECT_FALSE(exists("same.dat.~tmp"));
}

TEST_F(ReceivedFileStore, SavingStaysProhibitedUntilReleased) {
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_SAVE_AND_PROHIBIT_SAVING, {}));
    ASSERT_TRUE(waitForLog("prxy: sync finished"));
    EXPECT_FALSE(pk_proxy::saveConfig("test"));
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_RELEASE_SAVING_PROHIBITION, {}));
    ASSERT_TRUE(waitForLog("prxy: saving files prohibition released"));
    EXPECT_TRUE(pk_proxy::saveConfig("test"));
}

class ImageLimit : public ReceivedFileStore {
protected:
    // name -> modification time (seconds since 1970).
    void image(const std::string& name, time_t when) {
        const std::string path = putPicture(name);
        struct utimbuf times {when, when};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    static std::string name(int i) {
        char text[16];
        std::snprintf(text, sizeof text, "img%03d.png", i);
        return text;
    }
    size_t imageCount() const {
        size_t n = 0;
        for (const tString& f : tFileInfo::getFileList(work_.c_str(), false))
            if (f.endsWith(".png")) ++n;
        return n;
    }
};

TEST_F(ImageLimit, RemovesTheOldestUntilAHundredAreLeft) {
    // The five oldest are spread over the list; two share the oldest time.
    const std::map<int, time_t> old = {{3, 1000}, {40, 1000}, {77, 1100}, {90, 1200}, {104, 1300}};
    for (int i = 0; i < 105; ++i) image(name(i), old.count(i) ? old.at(i) : 5000 + i);
    dir_.file("work/notes.txt", "not an image");
    proxy_->checkPresentImages();
    EXPECT_EQ(imageCount(), 100u);
    for (const auto& o : old) EXPECT_FALSE(exists(name(o.first))) << name(o.first);
    EXPECT_TRUE(exists("notes.txt"));
    EXPECT_TRUE(logged("prxy: checkPresentImages: we have do delete old images (5)"));
    EXPECT_TRUE(logged("prxy: remove file '" + work_ + "/" + name(3) + "' (src: to many images present)"));
    // At the limit nothing more goes.
    proxy_->checkPresentImages();
    EXPECT_EQ(imageCount(), 100u);
}

TEST_F(ImageLimit, TheTickKeepsTheLimitEachMinute) {
    for (int i = 0; i < 102; ++i) image(name(i), 1000 + i);
    EXPECT_TRUE(proxy_->poll());
    EXPECT_EQ(imageCount(), 100u);
    EXPECT_FALSE(exists(name(0)));
    EXPECT_FALSE(exists(name(1)));
}

TEST_F(ImageLimit, ProtectionEndsAfterAHundredHits) {
    for (int i = 0; i < 101; ++i) image(name(i), i == 100 ? 9000 : 1000 + i);
    // The engine waits for a file that never comes; the images queue up behind it.
    ASSERT_TRUE(pk_proxy::showImageToDisplay("absent.png", 0, true, false, false, false, UPD_SRC_NONE, ""));
    ASSERT_TRUE(waitFor([] { return pk_proxy::platform_state() != "idle"; }));
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(pk_proxy::showImageToDisplay(name(i), 0, true, false, false, false, UPD_SRC_NONE, ""));
    for (int i = 0; i < 101; ++i) ASSERT_TRUE(pk_proxy::fileIsEnlistedForUpdate(name(i))) << i;

    proxy_->checkPresentImages();
    const std::string log = logText();
    size_t hits = 0;
    for (size_t at = log.find("file enlisted for update, do not remove"); at != std::string::npos;
         at = log.find("file enlisted for update, do not remove", at + 1))
        ++hits;
    EXPECT_EQ(hits, 100u);
    // The one image after the hits goes although it is the newest.
    EXPECT_FALSE(exists(name(100)));
    EXPECT_EQ(imageCount(), 100u);
}

TEST_F(ImageLimit, PicturesOfTheCentralSchedulesAreKept) {
    proxy_.reset();
    dir_.file("work/centralSchedules.xml",
              "<?xml version=\"1.0\"?>\n<schedules>\n"
              "  <schedule id=\"1\" name=\"s\" start=\"4000000000\" stop=\"0\" flags=\"0\" logicalDisplay=\"0\">\n"
              "    <entry id=\"1\" name=\"e\" duration=\"10\" imageId=\"7\" handled=\"false\"/>\n"
              "  </schedule>\n</schedules>\n");
    start();
    for (int i = 0; i < 101; ++i) image(name(i), 1000 + i);
    image("image_id7.png", 500);
    proxy_->checkPresentImages();
    EXPECT_TRUE(exists("image_id7.png"));
    EXPECT_FALSE(exists(name(0)));
    EXPECT_FALSE(exists(name(1)));
    EXPECT_TRUE(logged("prxy: checkPresentImages: file is used by a schedule, do not remove (image_id7.png)"));
}

TEST_F(ImageLimit, CustomerImagesAreProtectedOnlyWhileTheInterfaceIsOn) {
    for (int i = 0; i < 101; ++i) image(name(i), 1000 + i);
    tPcdiParam pcdi;
    pk_proxy::pcdi_getCfg(&pcdi);
    pcdi.userEnabled = true;
    pcdi.defaultImage = name(0);
    pcdi.realtimeImage = "/some/dir/" + name(1);
    pcdi.ncFbImg = name(2);
    pk_proxy::pcdi_setCfg(&pcdi);

    proxy_->checkPresentImages();  // the interface is switched off: the oldest goes
    EXPECT_FALSE(exists(name(0)));

    image(name(0), 1000);
    proxy_.reset();
    dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                              "  <basic bidMig=\"true\" pcdiEna=\"true\"/>\n  <log sysLog=\"1\"/>\n</ovra>\n");
    start();
    pk_proxy::pcdi_setCfg(&pcdi);
    tBasicConfig basic;
    ASSERT_TRUE(pk_proxy::getBasicConfig(&basic));
    ASSERT_TRUE(basic.pcdiEna);
    proxy_->checkPresentImages();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(exists(name(i))) << i;
    EXPECT_FALSE(exists(name(3)));
    EXPECT_TRUE(logged("file is pcdi default image, do not remove (" + name(0) + ")"));
    EXPECT_TRUE(logged("file is pcdi realtime image, do not remove (" + name(1) + ")"));
    EXPECT_TRUE(logged("file is pcdi fallback image, do not remove (" + name(2) + ")"));
}

} // namespace

namespace {

// Every road a file from outside takes into the work directory, asked
// with every name of the program's own files: none of them stores it.
TEST_F(ReceivedFileStore, NoRoadStoresAFileUnderTheNameOfOneOfTheProgramsOwnFiles) {
    pk_fileList stationBusFiles(tString(work_) + "/", nullptr, nullptr);
    for (const tString& name : ovra::file_keptNamesAndEndings()) {
        SCOPED_TRACE(name.c_str());
        const std::string before = read(name);
        for (teFileSource source : {FILE_SRC_CENTRAL_SERVER, FILE_SRC_CUSTOMER_INTERFACE, FILE_SRC_WEB,
                                    FILE_SRC_URL_FETCH})
            EXPECT_FALSE(save("x", name, false, source)) << source;
        EXPECT_EQ(pcdi::judgeFileName(name, false, {}), pcdi::NameVerdict::Kept);
        EXPECT_EQ(webpaths::uploadRight(name), 0u);
        EXPECT_FALSE(stationBusFiles.createNewFile(name, 7));
        tBlob blob("x", 1);
        pk_proxy::dab_receivedNewFile(&blob, name);
        if (name != "cfg.xml") {
            EXPECT_EQ(read(name), before);
        }
    }
    for (const tString& name : ovra::file_keptNamesAndEndings()) {
        if (name == "cfg.xml") continue;
        // A temporary name is refused before the list is asked.
        if (!name.endsWith(".~tmp")) {
            EXPECT_TRUE(logged("received file refused, " + std::string(name) + " is kept by the system (src: server)"))
                << name;
        }
        EXPECT_TRUE(logged("fLst: transfer of file '" + std::string(name) + "' refused: the program's own file"));
        EXPECT_TRUE(logged("schd: dab file '" + std::string(name) + "' refused: the program's own file")) << name;
    }
    // A name with a control character anywhere is refused whole, never cut.
    for (const std::string& name : {std::string("a.png\0/x.png", 12), std::string("a\x1a.png"), std::string("b\n.png")})
        EXPECT_FALSE(save("data", name, false, FILE_SRC_CENTRAL_SERVER));
    EXPECT_FALSE(exists("x.png"));
    EXPECT_FALSE(exists("a.png"));
}

} // namespace
