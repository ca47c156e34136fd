#pragma once
// The HTML snippets every page is built from.  Static and stateless but
// for two id counters.  Arguments named inner, text or label are markup
// and inserted as they are: a value from a user, a file name, a peer, a
// log or the configuration goes through htmlText first.  Attribute values
// (names, values, ids, sources, titles) are escaped here, so they can
// never end their attribute; ordinary values come out unchanged.
#include <cstdint>

#include "kt/tString.h"

class pk_web_htmlHelper {
public:
    enum teHtmlHorizontalAlign { alignNone = 0, alignRight = 1 };

    // Escaped forms: text between tags, an attribute value in double
    // quotes, a JavaScript string in single or double quotes (also inside
    // a script element).
    static tString htmlText(const tString& text);
    static tString htmlAttr(const tString& text);
    static tString jsString(const tString& text);

    static tString tr(const tString& inner, const tString& id = "", const tString& cls = "");
    static tString table(const tString& inner, const tString& id = "", const tString& cls = "");
    static tString td(const tString& text, int colspan = 0, int rowspan = 0, int align = alignNone);
    static tString th(const tString& text, int colspan = 0, int rowspan = 0);
    static tString h(const tString& text, int level);
    static tString jsFunction(const tString& name, const tString& parameters, const tString& body);
    static tString getId();

    static tString inputCheckBox(const tString& name, bool checked, bool disabled = false,
                                 const tString& onchange = "", const tString& id = "");
    static tString inputRadio(const tString& name, const tString& value, bool checked);
    static tString inputRange(const tString& name, int value, int min, int max, int step, const tString& id = "",
                              const tString& onchange = "");
    static tString inputText(const tString& name, const tString& value, int size = 0, int maxlength = 0,
                             bool disabled = false, const tString& id = "", const tString& onchange = "");
    static tString inputTextInt(const tString& name, int64_t value, int size = 0, int maxlength = 0,
                                bool disabled = false, const tString& id = "");
    static tString inputTextDouble(const tString& name, double value, int size = 0, int maxlength = 0,
                                   bool disabled = false, const tString& id = "");
    static tString inputPassword(const tString& name, const tString& id = "", const tString& onkeyup = "",
                                 const tString& onchange = "", bool allowAutocomplete = false);
    static tString inputHidden(const tString& name, const tString& value);
    static tString inputHiddenInt(const tString& name, int64_t value);
    static tString submit(const tString& label);
    static tString submitByLangIdx(int phrase);
    static tString submitDefault();
    static tString image(const tString& source, int width, int height, const tString& text = "",
                         const tString& onclick = "");
    static tString submitImage(const tString& source, int width, int height, const tString& title = "");
    static tString button(const tString& label, const tString& onclick = "", const tString& onmousedown = "",
                          const tString& onmouseup = "", const tString& cls = "");

    static tString rotation_name(int rotation);
    static tString rotation_selection(const tString& name, int rotation);
    static int rotation_resolveSelection(const tString& text);

    // Values in thousandths, shown with one decimal.
    static tString rangeValue(const tString& name, const tString& id, int min, int max, int value, int step,
                              const tString& unit);
    static tString inputRangeWithInfo(const tString& name, int value, int min, int max, int step,
                                      const tString& id = "");
    static tString hysterisRanges(const tString& name, int lowValue, int min, int highValue, int max, int gap);
};
