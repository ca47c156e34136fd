// The image chains and the alternative images of cfg.xml: the file form,
// ids that collide in the file, names that are no plain file names, the
// store's copies and the relations that follow the image files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tString.h"
#include "kt/tXML.h"

namespace {

tImageChainList chainsOf(pk_config& c) {
    tImageChainList l;
    // The EXPECT reports a failing getter, and the test then goes on with the empty list.
    EXPECT_TRUE(c.getImageChainList(&l));
    return l;
}

// "name:id[entry:id:child,...]" per chain, in list order.
std::string describe(const tImageChainList& l) {
    std::string s;
    for (size_t i = 0; i < l.chainCount(); ++i) {
        const tImageChain& c = *l.chain(i);
        s += c.name + ":" + std::to_string(c.id) + "[";
        for (size_t k = 0; k < c.entryCount(); ++k) {
            const tImageChainEntry& e = *c.entry(k);
            // A comma goes before each entry but the first; "a" with id 0 and one entry x.png of
            // id 0 and no child gives "a:0[x.png:0:-1]".
            s += (k ? "," : "") + e.name + ":" + std::to_string(e.id) + ":" + std::to_string(e.childChainId);
        }
        s += "]";
    }
    return s;
}

std::string savedText(LoadedConfig& l) {
    // A failed save or load is recorded here, and the text read so far is still returned.
    EXPECT_TRUE(l.cfg->saveConfig_());
    tString text;
    EXPECT_TRUE(text.loadFromFile(l.dir.name("cfg.xml").c_str()));
    return text;
}

TEST(ImageChainSection, ReadAndRoundTrip) {
    struct Case {
        const char* body;
        const char* chains;
        const char* logged;
    };
    // The third case shows an entry without childChainId reading as -1. The sixth drops the second
    // chain named "a" together with its entry. The seventh drops the duplicate x.png and both path
    // names, and z.png, whose id 0 is taken, gets 1. The last one gives the overflowing and the
    // unreadable ids the free ids 0 and 1 in order.
    const Case cases[] = {
        {"", "", nullptr},
        {"<imgChains/>", "", nullptr},
        {"<imgChains><imgChain id=\"3\" name=\"Linien \xC3\xBC\"><entry id=\"1\" name=\"a.png\" childChainId=\"0\"/>"
         "<entry id=\"0\" name=\"b.png\"/></imgChain><imgChain id=\"0\" name=\"Netz\"/></imgChains>",
         "Linien \xC3\xBC:3[a.png:1:0,b.png:0:-1]Netz:0[]", nullptr},
        // The later chain of a taken id gets a free one and keeps its images.
        {"<imgChains><imgChain id=\"1\" name=\"a\"><entry id=\"0\" name=\"x.png\"/></imgChain>"
         "<imgChain id=\"1\" name=\"b\"><entry id=\"0\" name=\"y.png\"/></imgChain></imgChains>",
         "a:1[x.png:0:-1]b:0[y.png:0:-1]", "id 1 taken, given 0"},
        // A chain without id gets one, and its images too.
        {"<imgChains><imgChain name=\"a\"><entry name=\"x.png\"/><entry name=\"y.png\"/></imgChain></imgChains>",
         "a:0[x.png:0:-1,y.png:1:-1]", nullptr},
        {"<imgChains><imgChain id=\"0\" name=\"a\"/><imgChain id=\"4\" name=\"a\"><entry name=\"y.png\"/></imgChain>"
         "</imgChains>",
         "a:0[]", "named twice"},
        {"<imgChains><imgChain id=\"0\" name=\"a\"><entry id=\"0\" name=\"x.png\"/><entry id=\"0\" name=\"x.png\"/>"
         "<entry id=\"0\" name=\"../cfg.xml\"/><entry name=\"/etc/passwd\"/><entry id=\"0\" name=\"z.png\"/>"
         "</imgChain></imgChains>",
         "a:0[x.png:0:-1,z.png:1:-1]", "no plain file name"},
        {"<imgChains><imgChain id=\"99999999999\" name=\"a\"/><imgChain id=\"junk\" name=\"b\"/></imgChains>",
         "a:0[]b:1[]", nullptr},
    };
    for (const Case& k : cases) {
        // Each case gets its own log capture and temporary directory, so a log line from one case
        // cannot satisfy another.
        DfiLogCapture log;
        LoadedConfig l(k.body);
        EXPECT_EQ(describe(chainsOf(*l.cfg)), k.chains) << k.body;
        if (k.logged) {
            EXPECT_TRUE(log.contains(k.logged)) << k.body;
        }
        ASSERT_TRUE(l.cfg->saveConfig_());
        // A second store reading the saved file must describe the same chains.
        EXPECT_EQ(describe(chainsOf(*l.open())), k.chains) << k.body;
    }
}

TEST(ImageChainSection, WrittenForm) {
    LoadedConfig l("<imgChains><imgChain name=\"n\" id=\"2\"><entry childChainId=\"4\" name=\"a.png\" id=\"1\"/>"
                   "</imgChain></imgChains>");
    const std::string text = savedText(l);
    // Attributes are written as id, name, childChainId, whatever their order in the input.
    EXPECT_NE(text.find("<imgChain id=\"2\" name=\"n\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<entry id=\"1\" name=\"a.png\" childChainId=\"4\"/>"), std::string::npos) << text;
}

// No count of the file form wraps: 256 chains and 256 images in one chain.
TEST(ImageChainSection, EveryChainAndImageIsWritten) {
    std::string body = "<imgChains><imgChain id=\"0\" name=\"big\">";
    // Entry ids 0..255 with names "0.png" to "255.png" in chain 0; chains 1..255 follow, named c1
    // to c255.
    for (int i = 0; i < 256; ++i) body += "<entry id=\"" + std::to_string(i) + "\" name=\"" + std::to_string(i) + ".png\"/>";
    body += "</imgChain>";
    for (int i = 1; i < 256; ++i) body += "<imgChain id=\"" + std::to_string(i) + "\" name=\"c" + std::to_string(i) + "\"/>";
    body += "</imgChains>";
    LoadedConfig l(body);
    ASSERT_TRUE(l.cfg->saveConfig_());
    const tImageChainList back = chainsOf(*l.open());
    ASSERT_EQ(back.chainCount(), 256u);
    ASSERT_EQ(back.chain(0)->entryCount(), 256u);
    // Entry 255 is the 256th one, so it reaches the reread copy only if its count went through in
    // full.
    EXPECT_EQ(back.chain(0)->entry(255)->name, "255.png");
    EXPECT_EQ(back.chain(255)->name, "c255");
}

TEST(ImageChainSection, StoreHandsOutAndTakesBackCopies) {
    LoadedConfig l("<imgChains><imgChain id=\"5\" name=\"b\"><entry name=\"x.png\"/></imgChain>"
                   "<imgChain id=\"2\" name=\"a\"><entry name=\"y.png\"/></imgChain></imgChains>");
    // A null argument is refused in both directions.
    EXPECT_FALSE(l.cfg->getImageChainList(nullptr));
    EXPECT_FALSE(l.cfg->setImageChainList(nullptr));

    tImageChainList nav = chainsOf(*l.cfg);
    // The copy moves to the first image of chain a (id 2), which also reorders the copy's chains,
    // as the later lines show.
    EXPECT_EQ(nav.nav_first(), "y.png");
    EXPECT_EQ(describe(chainsOf(*l.cfg)), "b:5[x.png:0:-1]a:2[y.png:0:-1]");  // the copy moved, not the store
    // The store takes the copy's order and its current chain and entry ids, 2 and 0.
    ASSERT_TRUE(l.cfg->setImageChainList(&nav));
    const tImageChainList stored = chainsOf(*l.cfg);
    EXPECT_EQ(describe(stored), "a:2[y.png:0:-1]b:5[x.png:0:-1]");
    EXPECT_EQ(stored.currentChainId, 2);
    EXPECT_EQ(stored.currentEntryId, 0);

    // The new chain gets id 0, the lowest free one, since 2 and 5 are taken; the reread after the
    // save confirms it.
    ASSERT_TRUE(nav.addImageChain("c", -1));
    ASSERT_TRUE(l.cfg->setImageChainList(&nav));
    ASSERT_TRUE(l.cfg->saveConfig_());
    EXPECT_EQ(describe(chainsOf(*l.open())), "a:2[y.png:0:-1]b:5[x.png:0:-1]c:0[]");
}

// ---- alternative images ------------------------------------------------------

struct WithImages : LoadedConfig {
    // All three images exist in the work directory, so relations between them pass the file checks
    // when read and written.
    explicit WithImages(const std::string& body)
        : LoadedConfig(body, Files{{"a.png", "A"}, {"b.png", "B"}, {"c.png", "C"}}) {}
    // The full path under the temporary directory, the form in which the store hands image names
    // back.
    std::string path(const char* name) const { return dir.name(name); }
};

TEST(VhcmSection, SettingsAndRelationsRead) {
    struct Case {
        const char* body;
        int opMode, activationMode;
        const char* altOfA;
        const char* altOfB;
    };
    // The first case has no vhcm element, so opMode is 2 and activationMode 0. The second shows
    // that two references may share the alternative c.png. The last keeps a→b while the relation
    // naming /etc/passwd is dropped.
    const Case cases[] = {
        {"", 2, 0, "", ""},
        {"<vhcm opMode=\"1\" activationMode=\"3\"><relations><relation refImg=\"a.png\" vhcmImg=\"c.png\"/>"
         "<relation refImg=\"b.png\" vhcmImg=\"c.png\"/></relations></vhcm>",
         1, 3, "c.png", "c.png"},
        {"<vhcm opMode=\"7\"/>", 2, 0, "", ""},
        {"<vhcm opMode=\"-4\"/>", 0, 0, "", ""},
        // Relations whose images are gone, or that name something else than
        // a file of the work directory, are left out.
        {"<vhcm><relations><relation refImg=\"a.png\" vhcmImg=\"gone.png\"/>"
         "<relation refImg=\"b.png\" vhcmImg=\"../cfg.xml\"/><relation refImg=\"b.png\"/></relations></vhcm>",
         2, 0, "", ""},
        {"<vhcm><relations><relation refImg=\"/etc/passwd\" vhcmImg=\"c.png\"/>"
         "<relation refImg=\"a.png\" vhcmImg=\"b.png\"/></relations></vhcm>",
         2, 0, "b.png", ""},
    };
    for (const Case& k : cases) {
        WithImages l(k.body);
        for (int pass = 0; pass < 2; ++pass) {
            tVhcm v;
            ASSERT_TRUE(l.cfg->getVhcm(&v));
            EXPECT_EQ(v.opMode, k.opMode) << k.body;
            EXPECT_EQ(v.activationMode, k.activationMode) << k.body;
            const std::string altA = l.cfg->vhcm_getAssignedVhcmImage_("a.png");
            // Lookups accept a bare name and a full path alike.
            const std::string altB = l.cfg->vhcm_getAssignedVhcmImage_(l.path("b.png"));
            EXPECT_EQ(altA, *k.altOfA ? l.path(k.altOfA) : "") << k.body;
            EXPECT_EQ(altB, *k.altOfB ? l.path(k.altOfB) : "") << k.body;
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
    DfiLogCapture log;
    WithImages l("<vhcm><relations><relation refImg=\"../a.png\" vhcmImg=\"c.png\"/></relations></vhcm>");
    // A relation refused while reading is logged.
    EXPECT_TRUE(log.contains("names no plain file"));
    EXPECT_FALSE(l.cfg->getVhcm(nullptr));
    EXPECT_FALSE(l.cfg->setVhcm(nullptr));
}

TEST(VhcmSection, AssignmentsReplaceAndRefuse) {
    WithImages l("");
    pk_config& c = *l.cfg;
    // The second assignment to a.png replaces the first, whether the reference is given bare or as
    // a full path.
    EXPECT_TRUE(c.vhcm_assignImageToRefImage_ts_("a.png", "b.png"));
    EXPECT_TRUE(c.vhcm_assignImageToRefImage_ts_(l.path("a.png"), "c.png"));
    EXPECT_EQ(c.vhcm_getAssignedVhcmImage_("a.png"), l.path("c.png"));
    // b.png lost its only relation when a.png was reassigned.
    EXPECT_EQ(c.vhcm_getAssignedReferenceImage_("b.png"), "");
    EXPECT_TRUE(c.vhcm_assignImageToRefImage_ts_("b.png", "c.png"));
    // The list now holds a→c and then b→c, so the reverse lookup for c finds a first.
    EXPECT_EQ(c.vhcm_getAssignedReferenceImage_("c.png"), l.path("a.png"));
    // An image cannot be its own alternative; the refusal keeps a→c.
    EXPECT_FALSE(c.vhcm_assignImageToRefImage_ts_("a.png", l.path("a.png")));
    EXPECT_EQ(c.vhcm_getAssignedVhcmImage_("a.png"), l.path("c.png"));

    DfiLogCapture log;
    // Traversals, absolute paths, a subdirectory of the work directory and an empty name.
    const std::string outside[] = {"../a.png", "/etc/passwd", l.path("../a.png"), l.path("sub/a.png"), ""};
    for (const std::string& bad : outside) {
        // Cleared for every name, so each refusal must produce its own log line.
        log.clear();
        EXPECT_FALSE(c.vhcm_assignImageToRefImage_ts_(bad, "b.png")) << bad;
        EXPECT_FALSE(c.vhcm_assignImageToRefImage_ts_("a.png", bad)) << bad;
        EXPECT_TRUE(log.contains("outside the work directory")) << bad;
        EXPECT_EQ(c.vhcm_getAssignedVhcmImage_(bad), "") << bad;
    }
    EXPECT_EQ(c.vhcm_getAssignedVhcmImage_("a.png"), l.path("c.png"));

    EXPECT_TRUE(c.vhcm_removeAssignement_ts_("a.png"));
    // Removing again finds nothing and returns false.
    EXPECT_FALSE(c.vhcm_removeAssignement_ts_("a.png"));
    EXPECT_EQ(c.vhcm_getAssignedVhcmImage_("a.png"), "");
    // Removing a's relation leaves b→c in place.
    EXPECT_EQ(c.vhcm_getAssignedVhcmImage_("b.png"), l.path("c.png"));
    c.clearVhcmSettings_ts();
    EXPECT_EQ(c.vhcm_getAssignedVhcmImage_("b.png"), "");
}

TEST(VhcmSection, RelationsFollowTheImageFiles) {
    WithImages l("");
    tVhcm v;
    v.opMode = 1;
    v.activationMode = 2;
    ASSERT_TRUE(l.cfg->setVhcm(&v));
    ASSERT_TRUE(l.cfg->vhcm_assignImageToRefImage_ts_("a.png", "b.png"));
    ASSERT_TRUE(l.cfg->vhcm_assignImageToRefImage_ts_("c.png", "b.png"));
    ASSERT_TRUE(l.cfg->vhcm_assignImageToRefImage_ts_("b.png", "a.png"));
    // c.png is deleted before the save, so the relation c→b must be left out of the file.
    ASSERT_EQ(std::remove(l.path("c.png").c_str()), 0);
    const std::string text = savedText(l);
    EXPECT_NE(text.find("<vhcm opMode=\"1\" activationMode=\"2\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<relation refImg=\"a.png\" vhcmImg=\"b.png\"/>"), std::string::npos) << text;
    // c.png appears nowhere in the saved text, neither as a reference nor as an alternative.
    EXPECT_EQ(text.find("c.png"), std::string::npos) << text;

    auto again = l.open();
    // After the reread, a→b and b→a survive and c.png has nothing.
    EXPECT_EQ(again->vhcm_getAssignedVhcmImage_("a.png"), l.path("b.png"));
    EXPECT_EQ(again->vhcm_getAssignedVhcmImage_("b.png"), l.path("a.png"));
    EXPECT_EQ(again->vhcm_getAssignedVhcmImage_("c.png"), "");
    ASSERT_TRUE(again->getVhcm(&v));
    EXPECT_EQ(v.opMode, 1);
    EXPECT_EQ(v.activationMode, 2);
}

// The web server assigns while the key thread looks up and the controller saves.
TEST(VhcmSection, OperationsFromSeveralThreads) {
    WithImages l("");
    pk_config& c = *l.cfg;
    // Alternates a's alternative between c and b, also changes opMode, and every tenth round
    // removes the relation.
    std::thread web([&c] {
        for (int i = 0; i < 200; ++i) {
            c.vhcm_assignImageToRefImage_ts_("a.png", i % 2 ? "b.png" : "c.png");
            tVhcm v;
            v.opMode = i % 3;
            c.setVhcm(&v);
            if (i % 10 == 0) c.vhcm_removeAssignement_ts_("a.png");
        }
    });
    std::thread keys([&c, &l] {
        for (int i = 0; i < 200; ++i) {
            const std::string alt = c.vhcm_getAssignedVhcmImage_("a.png");
            // A reader sees either no relation or one of the two full paths, never a partial
            // value.
            EXPECT_TRUE(alt.empty() || alt == l.path("b.png") || alt == l.path("c.png")) << alt;
            c.vhcm_getAssignedReferenceImage_("b.png");
            tVhcm v;
            c.getVhcm(&v);
        }
    });
    // Writes the section into throwaway documents while the other threads run.
    for (int i = 0; i < 20; ++i) {
        tXML doc;
        doc.createRoot("ovra");
        c.writeVhcmSettings_ts(doc.first("/ovra"));
    }
    web.join();
    keys.join();
    // After both threads join, clearing must leave no relation.
    c.clearVhcmSettings_ts();
    EXPECT_EQ(c.vhcm_getAssignedVhcmImage_("a.png"), "");
}

} // namespace
