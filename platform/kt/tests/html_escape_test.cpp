/*
 * Checks that each HTML escaping context replaces the characters that could end it. Text escapes
 * angle brackets and the ampersand, Attribute also escapes the double quote, and Any also turns
 * the single quote into a numeric reference.
 */
#include "kt/html_escape.h"

#include <gtest/gtest.h>

TEST(HtmlEscape, EachContextEscapesWhatEndsIt) {
    const tString text = R"(<a href="x">&'</a>)";
    struct {
        kt::HtmlContext context;
        const char* expected;
    } cases[] = {
        {kt::HtmlContext::Text, R"(&lt;a href="x"&gt;&amp;'&lt;/a&gt;)"},
        {kt::HtmlContext::Attribute, R"(&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;)"},
        {kt::HtmlContext::Any, "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;"},
    };
    for (const auto& c : cases) EXPECT_EQ(kt::htmlEscape(text, c.context), c.expected);
    // With the default context, non-ASCII letters and spaces come through unchanged.
    EXPECT_EQ(kt::htmlEscape("Bahnhof Süd 12"), "Bahnhof Süd 12");
}
