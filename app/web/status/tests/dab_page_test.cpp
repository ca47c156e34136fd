// The DAB page and "/ajaxDAB" on a fake receiver: a service list, a store
// of the DAB settings and a record of scans and selections.
#include <gtest/gtest.h>

#include <vector>

#include "core/tParam.h"
#include "dab/dab_metrics.h"
#include "dab/dab_service.h"
#include "dab_codes.h"
#include "json/tJson.h"
#include "pk_wjx_dab.h"
#include "pk_wp_dab.h"

namespace {

// Arguments of one selectService call, kept in call order.
struct tSelection {
    uint32_t sid, cid, frequency;
};

// With present false, every fake call fails or answers empty, as with no receiver fitted.
struct tFakeReceiver {
    bool present = true;
    std::vector<tDabService> services;
    tDabConfig config;
    std::vector<tString> calls;  // "scan" and "select" in order
    std::vector<tSelection> selections;
};
// The fake calls are captureless lambdas, so they reach the running fixture's receiver through
// this pointer. SetUp sets it and TearDown clears it.
tFakeReceiver* rx = nullptr;  // the running test's

// With the defaults, flags 252 shows as "DAB+ audio [63]" and pty 1 as "News [1]". Each type in
// uas becomes one user application, in order, so {2, 7} reads "Slideshow [2]<br>SPI [7]".
tDabService service(uint32_t sid, uint32_t cid, const char* name, uint32_t frequency, std::vector<uint16_t> uas = {},
                    uint8_t pty = 1, uint8_t flags = 252) {
    tDabService s;
    s.sid = sid;
    s.cid = cid;
    s.eid = 0x10A2;
    s.fIdx = 7;
    s.frequency = frequency;
    s.name = name;
    s.pty = pty;
    s.componentFlags = flags;
    for (uint16_t t : uas) {
        tDabUaInfo* ua = new tDabUaInfo;
        ua->type = t;
        s.userApplications.push_back(ua);
    }
    return s;
}

webstatus::tDabCalls fakeCalls() {
    webstatus::tDabCalls c;
    c.serviceList = [](tDabServiceList* out) {
        if (!rx->present) return false;
        // Each request gets fresh copies of the services, so the page works on a list that the
        // test may change between requests.
        for (const tDabService& s : rx->services) out->services.push_back(new tDabService(s));
        return true;
    };
    c.scan = [] {
        if (rx->present) rx->calls.push_back("scan");
    };
    c.selectService = [](uint32_t sid, uint32_t cid, uint32_t frequency) {
        if (!rx->present) return false;
        rx->calls.push_back("select");
        rx->selections.push_back({sid, cid, frequency});
        // The selection is written into the stored settings, so the next getDabConfig, and with it
        // the next answer, reports the new ids.
        rx->config.sid = sid;
        rx->config.cid = cid;
        rx->config.freq = frequency;
        return true;
    };
    // An absent receiver gives an empty state, which the answer passes on as "".
    c.state = [] { return rx->present ? tString("SERVICE_RUNNING") : tString(); };
    return c;
}

tstPkGeneralMethods dabMethods() {
    tstPkGeneralMethods m;
    m.getDabConfig = [](tDabConfig* out) {
        *out = rx->config;
        return true;
    };
    // Fixed metrics when present. When absent the call fails, and the answer falls back to its
    // marker values.
    m.dab_getMetrics = [](dab_metrics_digital* out) {
        if (!rx->present) return false;
        out->rssi = -12;
        out->snr = 14;
        out->frequency = 227360;
        out->frequencyIndex = 21;
        return true;
    };
    return m;
}

class DabPage : public ::testing::Test {
protected:
    void SetUp() override { rx = &receiver; }
    void TearDown() override { rx = nullptr; }

    // Any answer that is not JSON fails the test, with the query shown. mayChange false stands for
    // a user without the right to change settings.
    tJson ask(const char* query, bool mayChange = true) {
        tJson j;
        EXPECT_TRUE(j.parse(ajax.answer(query, mayChange))) << query;
        return j;
    }

    tFakeReceiver receiver;
    tstPkGeneralMethods methods = dabMethods();
    // Page and poll each get their own copy of the calls, but both reach the same receiver through
    // rx.
    pk_wp_dab page{&methods, nullptr, fakeCalls()};
    pk_wjx_dab ajax{nullptr, &methods, fakeCalls()};
};

// The bracketed number is printed even for unknown or reserved codes, so the raw value stays
// visible.
TEST(DabCodes, TextsWithTheirNumbers) {
    struct {
        uint8_t flags;
        const char* audio;
        const char* data;
    } components[] = {
        {252, "DAB+ audio [63]", "not used [63]"},
        {20, "rfu [5]", "TDC [5]"},
        {3, "DAB audio [0]", "not used [0]"},
        {6, "not used [1]", "not used [1]"},
        {96, "rfu [24]", "MPEG/2 [24]"},
        {240, "rfu [60]", "MOT [60]"},
        {244, "rfu [61]", "proprietary [61]"},
        {236, "rfu [59]", "not used [59]"},
        {40, "rfu [10]", "rfu [10]"},
    };
    for (const auto& c : components) {
        EXPECT_EQ(c.audio, webstatus::dabAudioComponentText(c.flags)) << int(c.flags);
        EXPECT_EQ(c.data, webstatus::dabDataComponentText(c.flags)) << int(c.flags);
    }
    EXPECT_EQ("Slideshow [2]", webstatus::dabUserApplicationText(2));
    EXPECT_EQ("Journaline [1098]", webstatus::dabUserApplicationText(1098));
    EXPECT_EQ("invalid [3]", webstatus::dabUserApplicationText(3));
    EXPECT_EQ("rfu [0]", webstatus::dabUserApplicationText(0));
    EXPECT_EQ("No programme type [0]", webstatus::dabProgrammeTypeText(0));
    EXPECT_EQ("Documentary [29]", webstatus::dabProgrammeTypeText(29));
    EXPECT_EQ("Not used [30]", webstatus::dabProgrammeTypeText(30));
    EXPECT_EQ("Not used [31]", webstatus::dabProgrammeTypeText(31));
    EXPECT_EQ("invalid [32]", webstatus::dabProgrammeTypeText(32));
    EXPECT_EQ("invalid [40]", webstatus::dabProgrammeTypeText(40));
    EXPECT_EQ("Slideshow [2]<br>SPI [7]", webstatus::dabUserApplications(service(1, 1, "x", 1, {2, 7})));
}

TEST_F(DabPage, ServiceRowsShowCodesAndEscapeTheBroadcastLabel) {
    // The first name holds markup characters. pty 30 and flags 20 exercise "Not used" and
    // "rfu"/"TDC"; pty 40 exercises "invalid".
    receiver.services = {service(4660, 17, "<b>Radio</b> & \"1\"", 227360, {2, 7}, 30, 20),
                         service(4661, 18, "Zwei", 225648, {1098}, 40, 3)};
    const tString rows = page.serviceList();
    EXPECT_NE(tString::npos, rows.find("&lt;b&gt;Radio&lt;/b&gt; &amp;")) << rows;
    EXPECT_EQ(tString::npos, rows.find("<b>Radio")) << rows;
    EXPECT_NE(tString::npos, rows.find("<td>Slideshow [2]<br>SPI [7]</td>")) << rows;
    EXPECT_NE(tString::npos, rows.find("<td>Not used [30]</td><td>rfu [5]</td><td>TDC [5]</td>")) << rows;
    EXPECT_NE(tString::npos, rows.find("<td>Journaline [1098]</td><td>invalid [40]</td><td>DAB audio [0]</td>"
                                       "<td>not used [0]</td>"))
        << rows;
    // The select link carries sid, cid and frequency in that order.
    EXPECT_NE(tString::npos, rows.find("selectService(4660,17,227360);")) << rows;
    // Rows keep the receiver's list order.
    EXPECT_LT(rows.find("4660"), rows.find("4661"));
}

TEST_F(DabPage, WithoutReceiverTheTableBodyIsEmpty) {
    receiver.present = false;
    const tString html = page.getPageContent();
    // With no services the body holds only its whitespace, while headers, metric fields and the
    // script are still written.
    EXPECT_NE(tString::npos, html.find("<tbody id=\"idTblServices\">        </tbody>")) << html;
    EXPECT_NE(tString::npos, html.find("UAType")) << html;
    EXPECT_NE(tString::npos, html.find("id=\"idDabRssi\"")) << html;
    EXPECT_NE(tString::npos, html.find("function run_page()")) << html;
}

TEST_F(DabPage, NoReceiverAnswersTheInvalidMarkers) {
    receiver.present = false;
    const tJson j = ask("run=1&listCyclic=1");
    const struct {
        const char* key;
        int64_t value;
    } markers[] = {{"rssi_dBuV", 127}, {"snr_dB", 255},    {"ficq", 255},      {"cnr_dB", 255},
                   {"fibErrCnt", 255}, {"curFreq", 0},     {"curFreqIdx", 255}, {"fftOffset", 127},
                   {"antCap", 0},      {"cuLevel", 65535}, {"currentSid", 0},  {"currentCid", 0}};
    for (const auto& m : markers) EXPECT_EQ(m.value, j.getInt(m.key)) << m.key;
    EXPECT_EQ("", j.getString("state"));
    EXPECT_FALSE(j.has("services"));
}

TEST_F(DabPage, ListOnlyForListCyclicOne) {
    receiver.services = {service(4660, 17, "Eins", 227360, {2}), service(4661, 18, "Zwei", 225648, {1098, 7})};
    // Only the exact value "1" asks for the list; "true" and a missing key do not.
    EXPECT_FALSE(ask("run=1&listCyclic=true").has("services"));
    EXPECT_FALSE(ask("run=1").has("services"));
    const tJson j = ask("run=1&listCyclic=1");
    ASSERT_EQ(2, j.arraySize("services"));
    tJson second;
    ASSERT_TRUE(j.arrayItem("services", 1, second));
    EXPECT_EQ(4661, second.getInt("serviceId"));
    EXPECT_EQ("Journaline [1098]<br>SPI [7]", second.getString("uat"));
    EXPECT_EQ("News [1]", second.getString("spt"));
    EXPECT_EQ("DAB+ audio [63]", second.getString("ASCTy"));
    EXPECT_EQ("Zwei", second.getString("name"));
    EXPECT_EQ(-12, j.getInt("rssi_dBuV"));
    EXPECT_EQ("SERVICE_RUNNING", j.getString("state"));
}

TEST_F(DabPage, SelectionNeedsBothIdsAndTakesTheListedFrequency) {
    receiver.services = {service(4660, 17, "Eins", 227360)};
    // Selection needs a sid and a non-zero, numeric cid. Each of these three requests lacks one of
    // them, so the receiver is never called.
    ask("run=1&sid=4660&cid=0");
    ask("run=1&sid=4660");
    ask("run=1&sid=abc&cid=17");
    EXPECT_TRUE(receiver.calls.empty());

    // The answer reports the settings as the request found them; the new
    // selection shows in the next one.
    tJson j = ask("run=1&sid=4660&cid=17&freq=1");
    ASSERT_EQ(1u, receiver.selections.size());
    EXPECT_EQ(227360u, receiver.selections[0].frequency);
    // The ids are read before the selection is made, so this answer still shows 0 and the new ids
    // appear in the next one.
    EXPECT_EQ(0, j.getInt("currentSid"));
    EXPECT_EQ(0, j.getInt("currentCid"));
    j = ask("run=1");
    EXPECT_EQ(4660, j.getInt("currentSid"));
    EXPECT_EQ(17, j.getInt("currentCid"));

    // A service the list does not know is looked for on the whole band.
    ask("run=1&sid=4661&cid=18");
    ASSERT_EQ(2u, receiver.selections.size());
    // Frequency 0 makes the receiver look on the whole band.
    EXPECT_EQ(0u, receiver.selections[1].frequency);
}

TEST_F(DabPage, ScanThenSelectOnTheWholeBand) {
    receiver.services = {service(4660, 17, "Eins", 227360)};
    ask("run=1&scan=1&sid=4660&cid=17");
    // Scan runs before select, and the following select uses frequency 0 even though the service
    // was listed at 227360.
    EXPECT_EQ((std::vector<tString>{"scan", "select"}), receiver.calls);
    ASSERT_EQ(1u, receiver.selections.size());
    EXPECT_EQ(0u, receiver.selections[0].frequency);
}

TEST_F(DabPage, ChangesNeedTheConfigurationRight) {
    receiver.services = {service(4660, 17, "Eins", 227360)};
    // Without the right, scan and select are skipped, but the answer still carries the metrics and
    // the requested list.
    const tJson j = ask("run=1&scan=1&sid=4660&cid=17&listCyclic=1", false);
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_EQ(0, j.getInt("currentSid"));
    EXPECT_EQ(1, j.arraySize("services"));
}

TEST_F(DabPage, OutOfRangeIdsSelectNothing) {
    // 4294967296 lies one past the uint32 range and -5 is negative, so neither selects anything.
    ask("run=1&sid=4294967296&cid=17");
    ask("run=1&sid=-5&cid=17");
    EXPECT_TRUE(receiver.calls.empty());
    // A request without a query gets an empty answer rather than JSON.
    EXPECT_EQ("", ajax.answer(nullptr, true));
}

} // namespace
