/*
 * Checks pk_web_htmlHelper's builders by their exact output: headings, table cells, inputs,
 * images, buttons and script functions. It then checks the rotation and slider helpers, that getId
 * stays unique across threads, and that hostile text given as a name, value, id or label never
 * leaves its attribute or element. Each test calls the builders directly through the alias H and
 * compares or searches the strings, so no fixture or shared state is involved.
 */
#include "webcore/pk_web_htmlHelper.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using H = pk_web_htmlHelper;

TEST(HtmlHelper, PlainBuildersWriteTheirExactForms) {
    // Heading levels outside 1..6 are pulled to the nearest end: 0 gives h1 and 9 gives h6.
    EXPECT_EQ(H::h("x", 0), "<h1>x</h1>");
    EXPECT_EQ(H::h("x", 9), "<h6>x</h6>");
    EXPECT_EQ(H::td("a"), "<td>a</td>");
    // The trailing numbers give colspan, rowspan and alignment; 0 leaves an attribute out, as the
    // th call with 0 and 2 shows.
    EXPECT_EQ(H::td("a", 2, 3, 1), "<td colspan=\"2\" rowspan=\"3\" align=\"right\">a</td>");
    EXPECT_EQ(H::th("b", 0, 2), "<th rowspan=\"2\">b</th>");
    EXPECT_EQ(H::tr("c", "", "k"), "<tr class=\"k\">c</tr>");
    EXPECT_EQ(H::jsFunction("f", "a,b", "return a;"), "function f(a,b){return a;};");
    EXPECT_EQ(H::inputTextInt("", 5), "<input type=\"text\" value=\"5\"/>");
    EXPECT_EQ(H::inputText("n", "v", 4, 8, true, "i", "c()"),
              "<input name=\"n\" type=\"text\" value=\"v\" size=\"4\" id=\"i\" onchange=\"c()\" maxlength=\"8\" "
              "disabled=\"disabled\"/>");
    EXPECT_EQ(H::inputCheckBox("c", true), "<input name=\"c\" type=\"checkbox\" checked=\"checked\"/>");
    // By default a password field has autocomplete off and stays readonly until clicked; the fifth
    // argument set to true drops those attributes, as the next expectation shows.
    EXPECT_EQ(H::inputPassword("p"),
              "<input name=\"p\" autocomplete=\"off\" readonly onclick=\"this.removeAttribute('readonly');\" "
              "type=\"password\"/>");
    EXPECT_EQ(H::inputPassword("p", "", "", "", true), "<input name=\"p\" type=\"password\"/>");
    EXPECT_EQ(H::image("a.png", 10, 20, "t"),
              "<image src=\"a.png\" style=\"width:10px;height:20px;\" alt=\"t\" title=\"t\"/>");
    EXPECT_EQ(H::button("go", "f()"), "<button type=\"button\" onclick=\"f()\">go</button>");
}

TEST(HtmlHelper, RotationsAndSliders) {
    // An angle that is not one of the four listed resolves to index 0, 270 resolves to index 3,
    // and an index past the list is named "0".
    EXPECT_EQ(H::rotation_resolveSelection("45"), 0);
    EXPECT_EQ(H::rotation_resolveSelection("270"), 3);
    EXPECT_EQ(H::rotation_name(7), "0");
    EXPECT_EQ(H::rotation_selection("r", 1),
              "<select name=\"r\" size=\"1\"><option>0</option><option selected=\"selected\">90</option>"
              "<option>180</option><option>270</option></select>");
    // A value of 5000 with step 100 is shown as "5.0 " beside its unit, in a span whose id is the
    // given id plus _val.
    const tString range = H::rangeValue("v", "id1", 0, 5000, 9000, 100, "V");
    EXPECT_NE(range.find("value=\"5000\""), tString::npos);
    EXPECT_TRUE(range.endsWith("<b><span id=\"id1_val\">5.0 </span> V</b>")) << range;
    const tString info = H::inputRangeWithInfo("s", 5, -10, 100, 1);
    EXPECT_NE(info.find("name=\"irwi\""), tString::npos);
    EXPECT_NE(info.find("size=\"3\""), tString::npos);
    EXPECT_TRUE(info.startsWith("\r\n<input name=\"s\" id=\"idIRWI"));
}

TEST(HtmlHelper, IdsStayDistinctAcrossThreads) {
    // Four threads each draw 500 ids into their own list; the set of all of them must still hold
    // 2000 entries, so no id repeats across threads.
    std::vector<std::vector<tString>> ids(4);
    std::vector<std::thread> threads;
    for (auto& list : ids)
        threads.emplace_back([&list] {
            for (int i = 0; i < 500; ++i) list.push_back(H::getId());
        });
    for (auto& t : threads) t.join();
    std::set<tString> all;
    for (const auto& list : ids) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), 2000u);
}

TEST(HtmlHelper, HostileValuesStayInert) {
    // Each hostile string opens a tag, closes an attribute early, ends a text area, mixes quotes
    // with a backslash, or breaks the line.
    const char* const hostile[] = {"<script>alert(1)</script>", "\"onmouseover=alert(1) x=\"", "</textarea>",
                                   "a'b\\c\"d.png", "x\r\ny"};
    for (const char* v : hostile) {
        const tString value = v;
        const tString outputs[] = {
            H::inputText(value, value, 0, 0, false, value, ""),
            H::inputHidden(value, value),
            H::inputRadio(value, value, false),
            H::inputCheckBox(value, false, false, "", value),
            H::submit(value),
            H::image(value, 1, 1, value),
            H::submitImage(value, 1, 1, value),
            H::rotation_selection(value, 0),
            H::tr("", value, value),
            H::td(H::htmlText(value)),
            H::rangeValue(value, value, 0, 10, 5, 1, H::htmlText(value)),
            H::inputRangeWithInfo(value, 1, 0, 2, 1, value),
            H::hysterisRanges(value, 11000, 10500, 12500, 13000, 500),
        };
        for (const tString& out : outputs) {
            EXPECT_EQ(out.find("<script>alert"), tString::npos) << out;
            // An attribute that ended early would read ="" followed by the handler.
            EXPECT_EQ(out.find("=\"\"onmouseover"), tString::npos) << out;
            EXPECT_EQ(out.find("'\"onmouseover"), tString::npos) << out;
            EXPECT_EQ(out.find("</textarea>"), tString::npos) << out;
        }
    }
    // jsString writes the apostrophe, backslash, quote and angle brackets as hex escapes, so the
    // text can end neither a script string nor the script element; htmlAttr leaves ordinary id
    // characters as they are.
    EXPECT_EQ(H::jsString("a'b\\c\"</script>"), "a\\x27b\\x5cc\\x22\\x3c/script\\x3e");
    EXPECT_EQ(H::htmlAttr("plain-id_1"), "plain-id_1");
}
