// The overview and images pages of the running program: ovra on the
// simulated board with two simulated panels, a real HTTP client that logs
// in, uploads a picture through the images page's form, finds its tile,
// shows it and reads it back from the panel, and uses the VHCM forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "demo_workdir.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "sim_panels.h"
#include "web_sign.h"

namespace {

// Limits in milliseconds: kStartMs bounds each wait for a log line, kShowMs each wait for a panel
// to show a picture.
constexpr int kStartMs = 30000;
constexpr int kShowMs = 60000;

// A plain substring test; an empty part is always found.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OvraImages : public e2e::WebSign {
protected:
    // panels_ is const, so it is set in the initialiser list; dir_ belongs to the base class,
    // which is built first, so it can already make the directory.
    OvraImages() : panels_(dir_.dir("panels")) {
        // The last test installs the page scripts into this directory before it starts the
        // program.
        dir_.dir("work/web");
        // Base revision 2: the overview names the heating lines by port.
        EXPECT_TRUE(ovra::writePanelFiles(work_, 2));
        // Three users whose rights the tests tell apart: op sees the console and the system
        // images, imager only the images page, and viewer gets 403 there.
        seed("<device timezone=\"UTC\"/>", {{"op", 2, 0xffffff, "op-Pass1"}, {"imager", 1, 64, "img-Pass1"},
                                              {"viewer", 1, 0, "view-Pass1"}});
    }

    // Files a test needs must be in the work directory before this runs; the environment gives two
    // simulated panels, 0 and 1, of 1280 x 960 each and lets them write into panels_.
    void start() {
        WebSign::start({"OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33", "OVRA_SIM_EPDC_OUT=" + panels_});
        // An ASSERT failing inside the base start only leaves that function, so the failure is
        // checked here before anything waits on a program that may not run.
        if (HasFatalFailure()) return;
        // The log line marks the program as ready; logging in earlier could race its start.
        ASSERT_TRUE(ovra_->waitForOutput("main: app.inited", kStartMs)) << ovra_->output();
        // Each session is the cookie later passed to get and command.
        op_ = sessionOf("op");
        imager_ = sessionOf("imager");
        viewer_ = sessionOf("viewer");
    }

    // extra is taken by value so the cookie option can go in front of the caller's own arguments.
    e2e::WebAnswer get(const std::string& path, const std::string& cookie, std::vector<std::string> extra = {}) const {
        extra.insert(extra.begin(), {"-b", cookie});
        return web_.get(path, extra);
    }
    // A JSON command through "/ajaxLuVorn".
    e2e::WebAnswer command(const std::string& json, const std::string& cookie) const {
        // The JSON is sent as the request body to the one command endpoint.
        return get("/ajaxLuVorn", cookie, {"--data", json});
    }
    static std::string location(const e2e::WebAnswer& a) { return e2e::WebClient::header(a, "Location"); }

    // Polls the picture that panel port writes until check accepts it, or fails after kShowMs.
    bool waitForPanel(unsigned port, const std::function<bool(const tImage&)>& check) {
        return e2e::waitForPanel(panels_, port, check, kShowMs);
    }

    // Unlike darkShareOf, which passes 1 and counts every pixel, this passes 8 over the whole
    // panel starting at (8, 8).
    static double darkShare(const tImage& img) { return e2e::darkShare(img, 8, 8, img.width(), img.height(), 8); }
    // Every pixel of [x0, x1) x [y0, y1) of a thumbnail.
    static double darkShareOf(const tImage& img, unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
        return e2e::darkShare(img, x0, y0, x1, y1, 1);
    }

    // The directory the simulated panels write their pictures into.
    const std::string panels_;
    // Session cookies of the three seeded users, set by start.
    std::string op_, imager_, viewer_;
};

// The same page for two users: only op, who holds every right, gets the console.
TEST_F(OvraImages, OverviewShowsTheBoardAndTheConsoleOnlyForEveryRight) {
    start();
    const e2e::WebAnswer a = get("/index.html", op_);
    ASSERT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<h1>overview</h1>"));
    EXPECT_TRUE(has(a.body, "src=\"/web/js/index.js\""));
    EXPECT_TRUE(has(a.body, "(global / 1&amp;2 / 3&amp;4)"));  // base revision 2
    EXPECT_TRUE(has(a.body, "window.open('/fbc_0'"));
    EXPECT_TRUE(has(a.body, "id=\"idConsole\""));
    EXPECT_TRUE(has(a.body, "</html>"));
    const e2e::WebAnswer mine = get("/index.html", imager_);
    ASSERT_EQ(mine.status, 200);
    EXPECT_FALSE(has(mine.body, "idConsole"));
    // The board link the overview opens in a new window must answer too.
    EXPECT_EQ(get("/fbc_0", op_).status, 200);
    // The answer the page script asks for carries the cells' members.
    const e2e::WebAnswer status = command("{\"action\":\"getIndex\",\"state\":true}", op_);
    EXPECT_TRUE(has(status.body, "\"stateScheduler\"")) << status.body;
    EXPECT_TRUE(has(status.body, "\"t2\""));
}

// The picture is 1280 x 1920: the two 1280 x 960 panels one above the other.
TEST_F(OvraImages, AnUploadedImageBecomesATileAndShowsOnThePanel) {
    start();
    tImage png;
    png.init(1280, 1920, 3);
    png.setColorToArea(0, 0, 1280, 1920, 0xFF000000u);
    ASSERT_TRUE(png.savePng(dir_.name("dark.png")));
    // The form field names the file Dark.PNG; the program keeps that name, case included, in the
    // work directory.
    const e2e::WebAnswer up = get("/upload/image.act", imager_,
                                       {"-F", "upload=@" + dir_.name("dark.png") + ";filename=Dark.PNG"});
    // A successful upload redirects back to the images page.
    EXPECT_EQ(up.status, 302);
    EXPECT_EQ(location(up), "/images.html");
    ASSERT_TRUE(tFileInfo::exists((work_ + "/Dark.PNG").c_str())) << output();

    const e2e::WebAnswer page = get("/images.html", imager_);
    ASSERT_EQ(page.status, 200);
    // The tile's id is the stored file name, which the context menu scripts use.
    EXPECT_TRUE(has(page.body, "<div class=\"clsCtxMenu\" id=\"Dark.PNG\">"));
    EXPECT_TRUE(has(page.body, "<br/>(1280 x 1920)"));
    EXPECT_TRUE(has(page.body, "onclick=\"rotateImage( 'Dark.PNG' );\""));
    EXPECT_TRUE(has(page.body, "src=\"/web/js/img.context.js\""));
    // The images right alone: no promotion and no system images.
    EXPECT_FALSE(has(page.body, "toSysImage( 'Dark.PNG' )"));
    EXPECT_FALSE(has(page.body, "list of all system images"));
    const e2e::WebAnswer full = get("/images.html", op_);
    EXPECT_TRUE(has(full.body, "onclick=\"toSysImage( 'Dark.PNG' );\""));
    EXPECT_TRUE(has(full.body, "<h2>list of all system images</h2>"));
    // Without the images right the whole page is refused, not just trimmed.
    EXPECT_EQ(get("/images.html", viewer_).status, 403);
    EXPECT_EQ(get("/fileThumb/Dark.PNG", imager_).status, 200);

    // Frame 0 is asked for, and panel 0 must then be over 95 % dark within kShowMs.
    const e2e::WebAnswer shown = command("{\"action\":\"showFile\",\"img\":\"Dark.PNG\",\"frame\":\"0\"}", imager_);
    EXPECT_EQ(shown.status, 200);
    EXPECT_TRUE(waitForPanel(0, [](const tImage& p) { return darkShare(p) > 0.95; })) << output();
}

// The images page's tiles of a PDF and a departure board: the sign renders
// each for its display (two panels of 1280 x 960, one above the other) and
// sends it 200 pixels wide.  A file it cannot render is refused with the
// reason and the program keeps serving.
TEST_F(OvraImages, PdfAndDepartureBoardThumbnailsShowTheirPageAndUnrenderableFilesAreRefused) {
    // Every file is copied before start so the running program finds it; copy_file throws when a
    // source is missing or the target exists.
    const std::string source = OVRA_SOURCE_DIR;
    const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
    dir_.dir("work/fonts");
    std::filesystem::copy_file(fonts + "DejaVuSans.ttf", work_ + "/fonts/sans.ttf");
    std::filesystem::copy_file(fonts + "DejaVuSans-Bold.ttf", work_ + "/fonts/sansBold.ttf");
    std::filesystem::copy_file(source + "/content/layout/tests/data/board_layout.xml", work_ + "/board.xrt");
    std::filesystem::copy_file(source + "/content/layout/tests/data/board_data.xml", work_ + "/board_data.xml");
    std::filesystem::copy_file(source + "/content/pdf/tests/data/shapes.pdf", work_ + "/shapes.pdf");
    std::filesystem::copy_file(source + "/content/pdf/tests/data/garbage.pdf", work_ + "/garbage.pdf");
    std::filesystem::copy_file(source + "/content/pdf/tests/data/truncated.pdf", work_ + "/truncated.pdf");
    dir_.file("work/notes.xrt", "this is not xml");
    start();

    // An ASSERT here leaves only the lambda, hence the HasFatalFailure checks after each call. The
    // size follows the two-panel display: 1280 / 200 = 6.4 and 1920 / 6.4 = 300.
    const auto thumbnail = [&](const std::string& name, tImage* out) {
        const e2e::WebAnswer a = get("/fileThumb/" + name, imager_);
        ASSERT_EQ(a.status, 200) << name << "\n" << a.body << output();
        EXPECT_EQ(e2e::WebClient::header(a, "Content-Type"), "image/png");
        tBlob png(a.body.data(), a.body.size());
        ASSERT_TRUE(out->loadPngFromBlob(&png, false)) << name;
        EXPECT_EQ(out->width(), 200u) << name;
        EXPECT_EQ(out->height(), 300u) << name;
    };
    // The PDF's first page: black top-left quarter, red bottom-right one.
    tImage pdf;
    thumbnail("shapes.pdf", &pdf);
    ASSERT_FALSE(HasFatalFailure());
    // The top-left quarter of the 200 x 300 thumbnail is x < 100, y < 150; the first box lies
    // inside it, the second in the top-right quarter, the third in the bottom-left one.
    EXPECT_GT(darkShareOf(pdf, 20, 40, 80, 120), 0.95);
    EXPECT_LT(darkShareOf(pdf, 120, 40, 180, 120), 0.05);
    EXPECT_LT(darkShareOf(pdf, 20, 180, 80, 260), 0.05);
    // The departure board: its black header band on top, departures below.
    tImage board;
    thumbnail("board.xrt", &board);
    ASSERT_FALSE(HasFatalFailure());
    // Rows 5 to 25 hold the header band, which is mostly dark.
    EXPECT_GT(darkShareOf(board, 0, 5, 200, 25), 0.6);
    // Text makes the departure area partly dark, between 2 % and 60 %, neither blank nor solid.
    const double departures = darkShareOf(board, 0, 40, 200, 280);
    EXPECT_GT(departures, 0.02);
    EXPECT_LT(departures, 0.6);

    struct Case {
        const char* name;
        int status;
        const char* says;
    };
    // Files that exist but cannot be rendered get 422 with the reason as the body; an absent file
    // gets 404.
    const Case refused[] = {
        {"garbage.pdf", 422, "no picture of garbage.pdf: the sign cannot render it"},
        {"truncated.pdf", 422, "no picture of truncated.pdf: the sign cannot render it"},
        {"notes.xrt", 422, "no picture of notes.xrt: the sign cannot render it"},
        {"missing.pdf", 404, "Not Found"},
    };
    for (const Case& c : refused) {
        const e2e::WebAnswer a = get(std::string("/fileThumb/") + c.name, imager_);
        EXPECT_EQ(a.status, c.status) << c.name << "\n" << output();
        EXPECT_EQ(a.body, c.says) << c.name;
    }
    // Still serving, and the good thumbnail is drawn again.
    tImage again;
    // Drawn after the refusals, this shows none of them stopped the thumbnail service.
    thumbnail("shapes.pdf", &again);
    EXPECT_GT(darkShareOf(again, 20, 40, 80, 120), 0.95);
}

// The two files are made after start; the actions only check that they exist.
TEST_F(OvraImages, VhcmFormsTakePlainNamesOnly) {
    start();
    dir_.file("work/ref.png", "r");
    dir_.file("work/alt.png", "a");
    e2e::WebAnswer a = get("/img/assignVhcmImg.act?vhcmImg=alt.png&refName=ref.png", imager_);
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(location(a), "/images.html");
    // The log names both files with their full paths in the work directory.
    EXPECT_TRUE(ovra_->waitForOutput("webI: successful assigned '" + work_ + "/alt.png' as vhcm image to '" + work_ +
                                         "/ref.png'",
                                     kStartMs))
        << output();
    get("/img/assignVhcmImg.act?vhcmImg=..%2Fwork%2Fcfg.xml&refName=ref.png", imager_);
    // A name holding a directory part is refused by its log line alone, since the redirect does
    // not differ.
    EXPECT_TRUE(ovra_->waitForOutput("webI: vhcmImg is no plain file name", kStartMs)) << output();
    // Without the images right the action is refused before it runs; the
    // requests are answered after their action ran.
    EXPECT_EQ(get("/img/removeVhcmAssignement.act?vhcmName=alt.png&refName=ref.png", viewer_).status, 403);
    get("/img/assignVhcmImg.act?vhcmImg=gone.png&refName=ref.png", imager_);
    EXPECT_TRUE(ovra_->waitForOutput("webI: images do not exist ('" + work_ + "/gone.png' and/or '" + work_ +
                                         "/ref.png')",
                                     kStartMs));
    // The viewer's request was answered before the wait above, so a removal it had run would
    // already be in the log.
    EXPECT_FALSE(has(output(), "webI: successful removed"));
    get("/img/removeVhcmAssignement.act?vhcmName=alt.png&refName=ref.png", imager_);
    EXPECT_TRUE(ovra_->waitForOutput("webI: successful removed assignement ('" + work_ + "/alt.png' was vhcm image for '" +
                                         work_ + "/ref.png')",
                                     kStartMs))
        << output();
}

// The chains added get ids 0, 1 and 2; the changes move 0 to 5 and 1 to 9.
TEST_F(OvraImages, ChainAndRemoteFileCommandsSaveAndTheListsFollowById) {
    start();
    tImage png;
    png.init(8, 8, 3);
    png.setWhite();
    ASSERT_TRUE(png.savePng(work_ + "/a.png"));
    // Every command is followed by a wait for its log line, so the next starts only after the
    // program took this one.
    const auto send = [&](const std::string& json, const std::string& log) {
        this->command(json, imager_);
        EXPECT_TRUE(ovra_->waitForOutput(log, kStartMs)) << json << output();
    };
    for (const char* name : {"first", "second", "third"})
        send(std::string("{\"action\":\"imgChain\",\"task\":\"addNewImgChain\",\"name\":\"") + name + "\"}",
                "prxy: config saved (src: ajx.ctx: added new img chain entry)");
    send("{\"action\":\"imgChain\",\"task\":\"change\",\"id\":0,\"name\":\"first\",\"idNew\":5}",
            "prxy: config saved (src: ajx.ctx: changed img chain)");
    send("{\"action\":\"imgChain\",\"task\":\"change\",\"id\":1,\"name\":\"second\",\"idNew\":9}",
            "prxy: changed img chain");
    send("{\"action\":\"imgChain\",\"task\":\"addNewImgChainEntry\",\"ic\":5,\"name\":\"a.png\"}",
            "prxy: config saved (src: ajx.ctx: added new image entry to img chain)");
    // Chain 5 holds just entry 0 (see iceId5 below), so removing entry 7 fails.
    send("{\"action\":\"imgChain\",\"task\":\"removeImgChainEntry\",\"ic\":5,\"ice\":7}",
            "prxy: removing img chain failed");
    send("{\"action\":\"remoteImage\",\"task\":\"add\",\"link\":\"http://127.0.0.1:1/r.png\",\"frame\":0,"
            "\"update\":true}",
            "prxy: config saved (src: ajx.ctx: remote image: add)");
    // The same link a second time is refused; the page then has remote image 0 only.
    send("{\"action\":\"remoteImage\",\"task\":\"add\",\"link\":\"http://127.0.0.1:1/r.png\"}",
            "prxy: add remote link: link allready present");

    const std::string page = get("/images.html", imager_).body;
    // A missing id gives npos, the largest size_t, so a missing 2 or 5 fails one of the order
    // checks.
    const size_t two = page.find("id=\"idImgChainId2\""), five = page.find("id=\"idImgChainId5\""),
                 nine = page.find("id=\"idImgChainId9\"");
    ASSERT_NE(nine, std::string::npos) << page;
    EXPECT_LT(two, five);
    EXPECT_LT(five, nine);
    // The chain that moved to id 5 keeps its entry, numbered 0, holding a.png.
    EXPECT_TRUE(has(page, "name=\"iceId5\" type=\"text\" value=\"0\""));
    EXPECT_TRUE(has(page, "<input name=\"\" type=\"text\" value=\"a.png\" disabled=\"disabled\"/>"));
    EXPECT_TRUE(has(page, "name=\"riName0\" type=\"text\" value=\"http://127.0.0.1:1/r.png\""));
    EXPECT_FALSE(has(page, "idRemoteImgName1"));
}

TEST_F(OvraImages, InChromiumTheDragAndDropScriptUploadsAPngThatShowsOnThePanel) {
    const std::string source = OVRA_SOURCE_DIR;
    // The install script fills work/web with the page scripts the browser needs, with a two-minute
    // limit.
    const kt::CommandResult web =
        kt::commandRunner().run({"bash", source + "/scripts/install-web.sh", work_ + "/web"}, 120000);
    ASSERT_EQ(web.status, 0) << web.output;
    start();
    tImage png;
    png.init(1280, 1920, 3);
    png.setColorToArea(0, 0, 1280, 1920, 0xFF000000u);
    ASSERT_TRUE(png.savePng(dir_.name("dark.png")));
    // The node script logs in as op over HTTPS on the test's port and drops dark.png on the images
    // page, with five minutes to finish.
    const kt::CommandResult browser = kt::commandRunner().run(
        {"node", source + "/tests/browser/images_page.mjs", "https://127.0.0.1:" + std::to_string(port_), "op",
         "op-Pass1", dir_.name("dark.png")},
        300000);
    ASSERT_EQ(browser.status, 0) << browser.output << output();
    EXPECT_TRUE(has(browser.output, "ok: uploaded tile shown"));
    EXPECT_TRUE(has(browser.output, "ok: context menu shows the image")) << browser.output;
    // The script's upload is stored as drop.png; a.gif must not appear in the work directory.
    EXPECT_TRUE(tFileInfo::exists((work_ + "/drop.png").c_str()));
    EXPECT_FALSE(tFileInfo::exists((work_ + "/a.gif").c_str()));
    EXPECT_TRUE(waitForPanel(0, [](const tImage& p) { return darkShare(p) > 0.95; })) << output();
}

} // namespace
