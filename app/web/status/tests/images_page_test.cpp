/*
 * Exercises the images status page against the fake controller. It covers the page's upload form,
 * script and section order, and the tile grid that getWorkFiles builds for work and system images.
 * It also covers how a file name is encoded wherever it lands, stored per-image settings, PNG size
 * probing, the VHCM column and forms, the remote file list and image chains. The fixture declares
 * scope first, so fake is reset before fakeMethods and the page are built. Each test then sets
 * fake's fields before calling the page.
 */
#include <gtest/gtest.h>

#include "fake_controller.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"
#include "webstatus/pk_wp_images.h"

using namespace webstatustest;

namespace {

class ImagesPage : public ::testing::Test {
protected:
    // Renders tiles with the same two frames the fake lists, passing a copy of the current
    // fake.basic and the current fake.vhcm. Settings a test makes just before the call therefore
    // take effect.
    tString tiles(const tStringList& files, bool systemFlag = false) {
        tFrameList frames;
        frames.add("whole", 0);
        frames.add("top", 1);
        tBasicConfig basic = fake.basic;
        return page.getWorkFiles(nullptr, frames, basic, fake.vhcm, files, systemFlag);
    }
    // Sets together the three conditions the VHCM column needs: the switch on, a non-zero
    // activation time and operating mode 2.
    void vhcmOn() {
        fake.basic.vhcmEna = true;
        fake.vhcmActivationTime = 5;
        fake.vhcm.opMode = 2;
    }
    static tImageChain* chainIn(tImageChainList& list, int id) {
        return const_cast<tImageChain*>(list.findChain(id));
    }
    FakeScope scope;
    tstPkGeneralMethods methods = fakeMethods();
    pk_wp_images page{nullptr, &methods};
};

TEST_F(ImagesPage, UploadFormAndScriptMarkUpAndTheSectionOrder) {
    const tString html = page.getPageContent(nullptr);
    EXPECT_TRUE(has(html, "<form id=\"upload\" action=\"/upload/image.act\" method=\"POST\" "
                          "enctype=\"multipart/form-data\">"));
    EXPECT_TRUE(has(html, "id=\"MAX_FILE_SIZE\" name=\"MAX_FILE_SIZE\" value=\"25000000\""));
    EXPECT_TRUE(has(html, "<input type=\"file\" id=\"fileselect\" name=\"fileselect[]\" multiple"));
    EXPECT_TRUE(has(html, "<div id=\"filedrag\">"));
    EXPECT_TRUE(has(html, "<div id=\"submitbutton\">"));
    EXPECT_TRUE(has(html, "progress.className = \"failed\";"));
    EXPECT_FALSE(has(html, "\"failure\""));
    // The expected answer follows tImage::imageTypeLoadSupported, so the page's client-side svg
    // check must match what the image loader reports.
    EXPECT_TRUE(has(html, tString("if (fileType == \"image/svg+xml\") return ") +
                              (tImage::imageTypeLoadSupported("svg") ? "true" : "false") + ";"));
    EXPECT_TRUE(has(html, "function showImage(sFile, sFrame){comm_action( 'showFile', { img : sFile, frame : sFrame "
                          "}, null );};"));
    // The sections must come in this order: progress area, image chains, script, remote files,
    // then the list of all images.
    const size_t chains = html.find("<h2>image chains</h2>");
    const size_t script = html.find("<script>");
    const size_t remote = html.find("<h2>remote files</h2>");
    const size_t all = html.find("<h2>list of all images</h2>");
    ASSERT_NE(all, tString::npos);
    EXPECT_LT(html.find("<div id=\"progress\"></div>"), chains);
    EXPECT_LT(chains, script);
    EXPECT_LT(script, remote);
    EXPECT_LT(remote, all);
    EXPECT_TRUE(html.endsWith("<div id=\"idCntxt\"></div>\r\n"));
    // No web front: nobody holds the system-images right.
    EXPECT_FALSE(has(html, "list of all system images"));
}

TEST_F(ImagesPage, FourFilesMakeARowOfThreeAndOneAndAnEmptyNameKeepsTheIds) {
    const tString html = tiles({"a.png", "b.png", "c.png", "d.png"});
    // Tiles run three to a row. Four files give one row break, with index 2 before it and index 3
    // after, and the table closes after the last partial row.
    EXPECT_EQ(countOf(html, "</tr><tr>\r\n"), 1u);
    const size_t rowBreak = html.find("</tr><tr>\r\n");
    EXPECT_LT(html.find("id=\"showImg2\""), rowBreak);
    EXPECT_GT(html.find("id=\"showImg3\""), rowBreak);
    EXPECT_TRUE(html.endsWith("</tr></table>"));
    for (const char* id : {"idImg3TtsTxt", "idSlideshow3", "idRemoveOnPcdiFallback3", "idRemoveTtsOnPcdiFallback3"})
        EXPECT_TRUE(has(html, tString("id=\"") + id + "\"")) << id;

    // An empty name draws no tile for index 1, but positions still count it: c.png keeps id 2 and
    // d.png keeps id 3, after the row break.
    const tString gap = tiles({"a.png", "", "c.png", "d.png"});
    EXPECT_FALSE(has(gap, "showImg1"));
    EXPECT_TRUE(has(gap, "id=\"showImg2\""));
    EXPECT_GT(gap.find("id=\"showImg3\""), gap.find("</tr><tr>\r\n"));
}

TEST_F(ImagesPage, RotateOnlyForPngAndTheTileButtons) {
    // A.PNG gets a rotate button and b.jpg does not, so the png check ignores case.
    const tString html = tiles({"A.PNG", "b.jpg"});
    EXPECT_TRUE(has(html, "onclick=\"rotateImage( 'A.PNG' );\""));
    EXPECT_FALSE(has(html, "rotateImage( 'b.jpg'"));
    EXPECT_TRUE(has(html, "<button type=\"button\" style=\"display: inline;\" onclick=\"showImage( 'b.jpg', "
                          "document.getElementById( 'showImg1' ).value );\">show</button>"));
    EXPECT_TRUE(has(html, "onclick=\"removeImage( 'b.jpg', false);\""));
    EXPECT_FALSE(has(html, "toSysImage"));
    EXPECT_TRUE(has(html, "window.open('/file/b.jpg', '', 'scrollbars=0, width=600, height=800');"));
    EXPECT_TRUE(has(html, "<div class=\"clsCtxMenu\" id=\"b.jpg\"><img width=\"200\" src=\"/fileThumb/b.jpg\" "
                          "alt=\"b.jpg\"/></div>"));
    EXPECT_TRUE(has(html, "<td rowspan=\"2\">"));
    EXPECT_TRUE(has(html, "<option value=\"1\" selected"));

    // With the system flag, the thumbnail path gains an encoded Images/ prefix and removal passes
    // true. The per-image settings, buffered marker and rowspan are absent.
    const tString system = tiles({"s.png"}, true);
    EXPECT_TRUE(has(system, "src=\"/fileThumb/Images%2Fs.png\""));
    EXPECT_TRUE(has(system, "onclick=\"removeImage( 's.png', true);\""));
    EXPECT_FALSE(has(system, "idImg0TtsTxt"));
    EXPECT_FALSE(has(system, "clsImgNotBuffered"));
    EXPECT_FALSE(has(system, "rowspan"));
}

TEST_F(ImagesPage, AFileNameCannotRunScript) {
    // The one name must come out four ways. In script strings, quote and angle brackets become \x
    // hex escapes. In cell text, only angle brackets become entities. In the id attribute, the
    // double quote also becomes &quot;. In the file URL, it is percent-encoded.
    const tString evil = "x');alert(1);//<img src=x onerror=alert(2)>\".png";
    const tString html = tiles({evil});
    EXPECT_FALSE(has(html, "<img src=x"));
    // In scripts the name stays one string; in text and attributes it stays text.
    const tString js = "x\\x27);alert(1);//\\x3cimg src=x onerror=alert(2)\\x3e\\x22.png";
    EXPECT_TRUE(has(html, "onclick=\"rotateImage( '" + js + "' );\""));
    EXPECT_TRUE(has(html, "onclick=\"removeImage( '" + js + "', false);\""));
    EXPECT_FALSE(has(html, "'x');alert"));
    EXPECT_TRUE(has(html, "<td>x');alert(1);//&lt;img src=x onerror=alert(2)&gt;\".png&nbsp;"));
    EXPECT_TRUE(has(html, "id=\"x');alert(1);//&lt;img src=x onerror=alert(2)&gt;&quot;.png\""));
    EXPECT_TRUE(has(html, "/file/x%27%29%3Balert%281%29%3B%2F%2F%3Cimg%20src%3Dx%20onerror%3Dalert%282%29%3E%22.png"));
}

TEST_F(ImagesPage, StoredSettingsFillTheConfigurationRows) {
    // Only a.png has stored settings. b.png gets none from getFileConfig, so its row shows
    // defaults: remove-TTS-on-fallback ticked and the not-buffered marker.
    tImageInfo info;
    info.name = "a.png";
    info.ttsText = "say \"hi\"";
    info.slideshow = true;
    info.removeTtsOnPcdiFallback = false;
    info.buffered = true;
    fake.fileConfigs.push_back(info);
    const tString html = tiles({"a.png", "b.png"});
    // The double quotes in the TTS text become &quot; inside the value attribute.
    EXPECT_TRUE(has(html, "id=\"idImg0TtsTxt\" value=\"say &quot;hi&quot;\""));
    EXPECT_TRUE(has(html, "<input name=\"\" type=\"checkbox\" checked=\"checked\" id=\"idSlideshow0\"/>"));
    EXPECT_TRUE(has(html, "<input name=\"\" type=\"checkbox\" id=\"idRemoveTtsOnPcdiFallback0\"/>"));
    EXPECT_TRUE(has(html, "<input name=\"\" type=\"checkbox\" checked=\"checked\" id=\"idRemoveTtsOnPcdiFallback1\"/>"));
    EXPECT_TRUE(has(html, "a.png&nbsp;<div class=\"clsImgBuffered\"></div>"));
    EXPECT_TRUE(has(html, "b.png&nbsp;<div class=\"clsImgNotBuffered\"></div>"));
    // The commit button reads the row's fields by tile index, here 1 for b.png, and passes the
    // file name among them.
    EXPECT_TRUE(has(html, "onclick=\"comitImgConfig( document.getElementById( 'idImg1TtsTxt' ).value, 'b.png', "
                          "document.getElementById('idSlideshow1' ).checked, "
                          "document.getElementById('idRemoveOnPcdiFallback1' ).checked, "
                          "document.getElementById('idRemoveTtsOnPcdiFallback1' ).checked );\""));
}

TEST_F(ImagesPage, PngSizeIsProbedInTheImagesOwnDirectory) {
    testsupport::TempDir dir;
    // Writes a white PNG of the given size. An assertion inside the lambda ends only the lambda,
    // not the test.
    const auto png = [&](const std::string& path, unsigned w, unsigned h) {
        tImage image;
        image.init(w, h, 3);
        image.setWhite();
        ASSERT_TRUE(image.savePng(dir.name(path)));
    };
    dir.dir("Images");
    // a.png exists in both directories with different sizes, so the size shown reveals which
    // directory was read: 30 x 20 for work files, 7 x 5 for system images.
    png("a.png", 30, 20);
    png("Images/a.png", 7, 5);
    // b.png is not a PNG, so it shows no size, and each listing contains " x " exactly once.
    dir.file("b.png", "not a png");
    fake.workDir = tString(dir.path()).completePath();
    fake.sysImgDir = tString(dir.name("Images")).completePath();
    const tString html = tiles({"a.png", "b.png"});
    EXPECT_TRUE(has(html, "<br/>(30 x 20)"));
    EXPECT_EQ(countOf(html, " x "), 1u);
    const tString system = tiles({"a.png", "b.png"}, true);
    EXPECT_TRUE(has(system, "<br/>(7 x 5)"));
    EXPECT_EQ(countOf(system, " x "), 1u);
}

TEST_F(ImagesPage, VhcmColumnNeedsTheSwitchTheActivationTimeAndAssignmentMode) {
    const struct {
        bool ena;
        int time;
        int mode;
        bool column;
    } cases[] = {{true, 5, 2, true}, {false, 5, 2, false}, {true, 0, 2, false}, {true, 5, 1, false}};
    // Only the first case has the switch on, a time above 0 and mode 2. Turning off any one of
    // them hides both the assign form and the three-row span.
    for (const auto& c : cases) {
        fake.basic.vhcmEna = c.ena;
        fake.vhcmActivationTime = c.time;
        fake.vhcm.opMode = c.mode;
        const tString html = tiles({"a.png"});
        EXPECT_EQ(has(html, "/img/assignVhcmImg.act"), c.column);
        EXPECT_EQ(has(html, "rowspan=\"3\""), c.column);
    }
}

TEST_F(ImagesPage, VhcmFormsAssignOrRemove) {
    vhcmOn();
    // ref.png has alt.png assigned. The pair is shown under ref.png's name as a remove form
    // carrying both names.
    fake.assigned = {{"ref.png", "alt.png"}};
    const tString html = tiles({"alt.png", "other.png", "ref.png"});
    EXPECT_TRUE(has(html, "<b>ref.png</b><br/><form action=\"/img/removeVhcmAssignement.act\" method=\"GET\" "
                          "accept-charset=\"utf-8\"><input name=\"vhcmName\" type=\"hidden\" value=\"alt.png\"/>"
                          "<input name=\"refName\" type=\"hidden\" value=\"ref.png\"/>"));
    // The reference's own form offers alt.png selected and not ref.png itself.
    const size_t refTile = html.find("id=\"showImg2\"");
    // Slices from ref.png's tile, index 2, to its assign form and then up to the end of its
    // drop-down.
    const tString refForm = html.substr(html.find("/img/assignVhcmImg.act", refTile));
    const tString select = refForm.substr(0, refForm.find("</select>"));
    EXPECT_TRUE(has(select, "name=\"vhcmImg\""));
    EXPECT_TRUE(has(select, ">alt.png</option>"));
    EXPECT_TRUE(has(select, "selected"));
    EXPECT_FALSE(has(select, "ref.png"));
    EXPECT_TRUE(has(refForm, "<input name=\"refName\" type=\"hidden\" value=\"ref.png\"/>"));
}

TEST_F(ImagesPage, EmptyRemoteListShowsTheHeaderAndTheAddRowAndLinksAreEscaped) {
    tString html = page.remoteImageList(tFrameList());
    // With no entries, the table holds only the header row and the row for adding a link.
    EXPECT_EQ(countOf(html, "<tr>"), 2u);
    EXPECT_TRUE(has(html, "id=\"idNewRemoteImage\""));
    EXPECT_TRUE(has(html, "comm_action('remoteImage',{task:'add',link:document.getElementById('idNewRemoteImage')"));

    // Three entries: a link with markup, whose third argument ticks the update box; an empty link;
    // and a plain one.
    fake.remote.add("http://h/a\"><script>x</script>", 1, true);
    fake.remote.add("", 0, false);
    fake.remote.add("http://h/c.png", 0, false);
    html = page.remoteImageList(tFrameList());
    EXPECT_FALSE(has(html, "<script>"));
    EXPECT_TRUE(has(html, "value=\"http://h/a&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""));
    EXPECT_TRUE(has(html, "name=\"nameidRemoteFileCbUpdate0\" type=\"checkbox\" checked=\"checked\""));
    // The empty link at index 1 draws no row, yet the last entry keeps index 2 in its id and in
    // its remove action.
    EXPECT_FALSE(has(html, "idRemoteImgName1"));
    EXPECT_TRUE(has(html, "id=\"idRemoteImgName2\""));
    EXPECT_TRUE(has(html, "comm_action('remoteImage',{task:'remove',idx:2},function(data){location.href='/images.html';});"));

    fake.remoteListAvailable = false;
    // Without an available list, only the heading is rendered.
    EXPECT_EQ(page.remoteImageList(tFrameList()), "<h2>remote files</h2>");
}

TEST_F(ImagesPage, ChainsAndEntriesAreListedByIdWithTheirExclusions) {
    fake.images = {"a.png", "b.png", "c.png"};
    tImageChainList& list = fake.chains;
    // Chains are added as 5, 2, 9 and entries as 7, 3, 4, yet both are expected in ascending id
    // order.
    list.addImageChain("five", 5);
    list.addImageChain("two", 2);
    list.addImageChain("nine", 9);
    // Entry 7 has child chain 5 through its last argument; the other entries pass -1.
    list.addImageChainEntry(2, "b.png", 7, 5);
    list.addImageChainEntry(2, "a.png", 3, -1);
    list.addImageChainEntry(2, "c.png", 4, -1);
    const tString html = page.imageChains();
    EXPECT_LT(html.find("id=\"idImgChainId2\""), html.find("id=\"idImgChainId5\""));
    EXPECT_LT(html.find("id=\"idImgChainId5\""), html.find("id=\"idImgChainId9\""));
    EXPECT_LT(html.find("ice:3,"), html.find("ice:4,"));
    EXPECT_LT(html.find("ice:4,"), html.find("ice:7,"));

    // Chain 2 holds every image: its add-entry drop-down offers none.
    const tString chain2 = html.substr(html.find("id=\"idImgChainId2\""), html.find("id=\"idImgChainId5\"") -
                                                                            html.find("id=\"idImgChainId2\""));
    // chain2 spans from chain 2's id to chain 5's. Its add-entry drop-down must list no image,
    // since the chain already holds all three.
    const size_t add = chain2.find("id=\"idIc2NewEntry\"");
    ASSERT_NE(add, tString::npos);
    const tString addList = chain2.substr(add, chain2.find("</select>", add) - add);
    EXPECT_FALSE(has(addList, ".png"));

    // The entry with child 5 offers and selects it; the others leave 5 out;
    // none offers chain 2 itself.
    const tString entry7 = chain2.substr(chain2.find("disabled", chain2.find("iceId2\" type=\"text\" value=\"7\"")));
    const tString select7 = entry7.substr(0, entry7.find("</select>"));
    EXPECT_TRUE(has(select7, "<option value=\"5\" selected"));
    const tString entry3 = chain2.substr(chain2.find("disabled", chain2.find("iceId2\" type=\"text\" value=\"3\"")));
    const tString select3 = entry3.substr(0, entry3.find("</select>"));
    EXPECT_FALSE(has(select3, "value=\"5\""));
    EXPECT_TRUE(has(select3, "value=\"9\""));
    EXPECT_FALSE(has(select3, "value=\"2\""));
    EXPECT_FALSE(has(select7, "value=\"2\""));

    // Chain 5 has its own add-entry action, which reads the chosen image from idIc5NewEntry and
    // reloads the page.
    EXPECT_TRUE(has(html, "comm_action('imgChain',{task:'addNewImgChainEntry',ic:5,name:document.getElementById("
                          "'idIc5NewEntry').value},function(data){location.href='/images.html';});"));
    EXPECT_TRUE(has(html, "id=\"idNewImgChain\""));

    fake.chainsAvailable = false;
    // Without available chains, only the heading is rendered.
    EXPECT_EQ(page.imageChains(), "<h2>image chains</h2>");
}

} // namespace
