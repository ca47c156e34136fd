/*
 * Produces the HTML snippets and small scripts that the web pages are assembled from, each
 * returned as one string. Every attribute goes through helperAttr, which escapes the value for a
 * double-quoted attribute; optional, number, nonZero and flag decide whether an attribute appears
 * at all. Text placed inside scripts is first turned into JS string content by jsString and then
 * escaped again as part of the attribute. Two atomic counters hand out ids, so pages built on
 * several threads at once get distinct ids. The range helpers take values in thousandths and show
 * them with one decimal.
 */
#include "webcore/pk_web_htmlHelper.h"

#include <algorithm>
#include <atomic>

#include "core/pk_lang.h"
#include "kt/html_escape.h"

namespace {

// Several server threads build pages at once.
std::atomic<uint64_t> idCounter{0};
// Separate from idCounter; it numbers the element pairs of inputRangeWithInfo.
std::atomic<uint32_t> rangeInfoCounter{0};

tString helperAttr(const char* name, const tString& value) {
    return tString(" ") + name + "=\"" + pk_web_htmlHelper::htmlAttr(value) + "\"";
}

// An empty value drops the whole attribute rather than writing an empty one.
tString optional(const char* name, const tString& value) { return value.empty() ? tString() : helperAttr(name, value); }

tString number(const char* name, int64_t value) { return helperAttr(name, tString::fromInt(value)); }

// Zero means unset, so a size or maxlength of 0 leaves the attribute out.
tString nonZero(const char* name, int value) { return value ? number(name, value) : tString(); }

// Writes a boolean attribute with its own name as value, such as checked="checked"; false leaves
// it out.
tString flag(const char* name, bool set) { return set ? helperAttr(name, name) : tString(); }

// Turns thousandths into one decimal place plus a trailing space: 12500 gives "12.5 ", and 12549
// gives "12.5 " as well.
tString tenths(int thousandths) { return tString::sprintfmt("%.01f ", thousandths / 1000.0); }

tString wrapped(const char* element, const tString& attributes, const tString& inner) {
    return tString("<") + element + attributes + ">" + inner + "</" + element + ">";
}

} // namespace

tString pk_web_htmlHelper::htmlText(const tString& text) { return kt::htmlEscape(text, kt::HtmlContext::Text); }

// Single quotes stay: the builders' own scripts in attributes use them.
tString pk_web_htmlHelper::htmlAttr(const tString& text) { return kt::htmlEscape(text, kt::HtmlContext::Attribute); }

tString pk_web_htmlHelper::jsString(const tString& text) {
    tString out;
    // Each control byte, DEL, backslash, both quotes, and <, > and & become a \x escape, so a'b
    // turns into a\x27b and the result can sit in a single-quoted script string inside an HTML
    // attribute. Bytes from 0x80 on are copied unchanged.
    for (unsigned char c : text) {
        if (c < 0x20 || c == '\\' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || c == 0x7f)
            out += tString::sprintfmt("\\x%02x", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

tString pk_web_htmlHelper::tr(const tString& inner, const tString& id, const tString& cls) {
    return wrapped("tr", optional("id", id) + optional("class", cls), inner);
}

tString pk_web_htmlHelper::table(const tString& inner, const tString& id, const tString& cls) {
    return wrapped("table", optional("id", id) + optional("class", cls), inner);
}

tString pk_web_htmlHelper::td(const tString& text, int colspan, int rowspan, int align) {
    // colspan and rowspan below 1 are left out. align is written only for alignRight; any other
    // value keeps the default.
    return wrapped("td",
                   (colspan >= 1 ? number("colspan", colspan) : tString()) +
                       (rowspan >= 1 ? number("rowspan", rowspan) : tString()) +
                       (align == alignRight ? helperAttr("align", "right") : tString()),
                   text);
}

tString pk_web_htmlHelper::th(const tString& text, int colspan, int rowspan) {
    return wrapped("th",
                   (colspan >= 1 ? number("colspan", colspan) : tString()) +
                       (rowspan >= 1 ? number("rowspan", rowspan) : tString()),
                   text);
}

tString pk_web_htmlHelper::h(const tString& text, int level) {
    // The level is clamped to 1..6, so 0 gives h1 and 9 gives h6.
    const tString element = "h" + tString::fromInt(std::min(6, std::max(1, level)));
    return wrapped(element.c_str(), "", text);
}

tString pk_web_htmlHelper::jsFunction(const tString& name, const tString& parameters, const tString& body) {
    // The semicolon follows the closing brace, so several results can be concatenated into one
    // script.
    return "function " + name + "(" + parameters + "){" + body + "};";
}

// Each call takes the next counter value, giving idWeb0, idWeb1 and so on.
tString pk_web_htmlHelper::getId() { return "idWeb" + tString::fromUInt(idCounter.fetch_add(1)); }

tString pk_web_htmlHelper::inputCheckBox(const tString& name, bool checked, bool disabled, const tString& onchange,
                                         const tString& id) {
    return "<input" + helperAttr("name", name) + helperAttr("type", "checkbox") + flag("checked", checked) +
           flag("disabled", disabled) + optional("onchange", onchange) + optional("id", id) + "/>";
}

tString pk_web_htmlHelper::inputRadio(const tString& name, const tString& value, bool checked) {
    return "<input" + helperAttr("name", name) + helperAttr("value", value) + helperAttr("type", "radio") + flag("checked", checked) +
           "/>";
}

tString pk_web_htmlHelper::inputRange(const tString& name, int value, int min, int max, int step, const tString& id,
                                      const tString& onchange) {
    return "<input" + helperAttr("name", name) + optional("id", id) + optional("onchange", onchange) +
           helperAttr("type", "range") + number("value", value) + number("min", min) + number("max", max) +
           number("step", step) + "/>";
}

tString pk_web_htmlHelper::inputText(const tString& name, const tString& value, int size, int maxlength,
                                     bool disabled, const tString& id, const tString& onchange) {
    return "<input" + helperAttr("name", name) + helperAttr("type", "text") + helperAttr("value", value) + nonZero("size", size) +
           optional("id", id) + optional("onchange", onchange) + nonZero("maxlength", maxlength) +
           flag("disabled", disabled) + "/>";
}

tString pk_web_htmlHelper::inputTextInt(const tString& name, int64_t value, int size, int maxlength, bool disabled,
                                        const tString& id) {
    // Unlike inputText, an empty name leaves the name attribute out.
    return "<input" + optional("name", name) + helperAttr("type", "text") + number("value", value) + optional("id", id) +
           nonZero("size", size) + nonZero("maxlength", maxlength) + flag("disabled", disabled) + "/>";
}

tString pk_web_htmlHelper::inputTextDouble(const tString& name, double value, int size, int maxlength, bool disabled,
                                           const tString& id) {
    // %g writes the shorter form, so 0.5 stays 0.5 and 0.0000001 becomes 1e-07.
    return "<input" + optional("name", name) + helperAttr("type", "text") + helperAttr("value", tString::sprintfmt("%g", value)) +
           optional("id", id) + nonZero("size", size) + nonZero("maxlength", maxlength) + flag("disabled", disabled) +
           "/>";
}

tString pk_web_htmlHelper::inputPassword(const tString& name, const tString& id, const tString& onkeyup,
                                         const tString& onchange, bool allowAutocomplete) {
    // Without autocomplete the field starts read-only, so a browser does
    // not fill in a stored password unasked.
    const tString guard = allowAutocomplete ? tString()
                                            : helperAttr("autocomplete", "off") + " readonly" +
                                                  helperAttr("onclick", "this.removeAttribute('readonly');");
    return "<input" + helperAttr("name", name) + optional("id", id) + optional("onkeyup", onkeyup) +
           optional("onchange", onchange) + guard + helperAttr("type", "password") + "/>";
}

tString pk_web_htmlHelper::inputHidden(const tString& name, const tString& value) {
    return "<input" + helperAttr("name", name) + helperAttr("type", "hidden") + helperAttr("value", value) + "/>";
}

tString pk_web_htmlHelper::inputHiddenInt(const tString& name, int64_t value) {
    return inputHidden(name, tString::fromInt(value));
}

tString pk_web_htmlHelper::submit(const tString& label) {
    return "<input" + helperAttr("type", "submit") + helperAttr("value", label) + "/>";
}

tString pk_web_htmlHelper::submitByLangIdx(int phrase) {
    return submit(pk_lang::get(static_cast<tePkLangPhrase>(phrase)));
}

tString pk_web_htmlHelper::submitDefault() { return submitByLangIdx(174); }

tString pk_web_htmlHelper::image(const tString& source, int width, int height, const tString& text,
                                 const tString& onclick) {
    // text serves as both alt and title; the size goes into an inline style in pixels.
    return "<image" + helperAttr("src", source) +
           helperAttr("style", "width:" + tString::fromInt(width) + "px;height:" + tString::fromInt(height) + "px;") +
           optional("alt", text) + optional("title", text) + optional("onclick", onclick) + "/>";
}

tString pk_web_htmlHelper::submitImage(const tString& source, int width, int height, const tString& title) {
    return "<input" + helperAttr("type", "image") + helperAttr("src", source) + helperAttr("alt", "submit form") +
           helperAttr("style", "width:" + tString::fromInt(width) + "px;height:" + tString::fromInt(height) + "px;") +
           optional("title", title) + "/>";
}

tString pk_web_htmlHelper::button(const tString& label, const tString& onclick, const tString& onmousedown,
                                  const tString& onmouseup, const tString& cls) {
    return wrapped("button",
                   helperAttr("type", "button") + optional("class", cls) + optional("onclick", onclick) +
                       optional("onmousedown", onmousedown) + optional("onmouseup", onmouseup),
                   label);
}

tString pk_web_htmlHelper::rotation_name(int rotation) {
    static const char* const kNames[] = {"0", "90", "180", "270"};
    // Maps 0..3 to the degrees text; any other value falls back to "0".
    return rotation >= 0 && rotation <= 3 ? kNames[rotation] : "0";
}

tString pk_web_htmlHelper::rotation_selection(const tString& name, int rotation) {
    tString options;
    for (int r = 0; r < 4; ++r)
        options += wrapped("option", flag("selected", r == rotation), rotation_name(r));
    return wrapped("select", helperAttr("name", name) + helperAttr("size", "1"), options);
}

int pk_web_htmlHelper::rotation_resolveSelection(const tString& text) {
    // The loop starts at 1 because any unmatched text, including "0" itself, already gives 0;
    // "180" gives 2.
    for (int r = 1; r < 4; ++r)
        if (text == rotation_name(r)) return r;
    return 0;
}

tString pk_web_htmlHelper::rangeValue(const tString& name, const tString& id, int min, int max, int value, int step,
                                      const tString& unit) {
    // The value is clamped into min..max, so 20000 with max 15000 becomes 15000 and shows as
    // "15.0".
    value = std::min(max, std::max(min, value));
    const tString js = jsString(id);
    // The onchange script divides the slider value by 1000 and shows one decimal, matching the
    // text tenths writes at first render, so the readout span id_val looks the same before and
    // after a move.
    return "<input" + helperAttr("id", id) + helperAttr("name", name) + helperAttr("type", "range") + number("value", value) +
           number("min", min) + number("max", max) + number("step", step) +
           helperAttr("onchange", "document.getElementById( '" + js +
                                "_val' ).innerHTML = Number( Number( document.getElementById( '" + js +
                                "' ).value ) / 1000 ).toFixed(1);") +
           "/>&nbsp;<b><span" + helperAttr("id", id + "_val") + ">" + tenths(value) + "</span> " + unit + "</b>";
}

tString pk_web_htmlHelper::inputRangeWithInfo(const tString& name, int value, int min, int max, int step,
                                              const tString& id) {
    // One counter value per call names both elements, such as idIRWI4_r and idIRWI4_t; a non-empty
    // id replaces only the slider's id.
    const tString n = tString::fromUInt(rangeInfoCounter.fetch_add(1));
    const tString sliderId = id.empty() ? tString("idIRWI" + n + "_r") : id;
    const tString boxId = "idIRWI" + n + "_t";
    // The text box is as wide as the longer bound written out, so min -100 and max 50 give width
    // 4.
    const int width = static_cast<int>(std::max(tString::fromInt(min).size(), tString::fromInt(max).size()));
    // On change, the slider copies its value into the text box and the box copies its value back
    // into the slider, so both show the same number.
    return "\r\n" +
           inputRange(name, value, min, max, step, sliderId,
                      "document.getElementById( '" + jsString(boxId) + "' ).value = this.value;") +
           "&nbsp;" + tString::fromInt(min) + "&nbsp;&lt;=&nbsp;" +
           inputText("irwi", tString::fromInt(value), width, width, false, boxId,
                     "document.getElementById( '" + jsString(sliderId) + "' ).value = this.value;") +
           "&nbsp;&lt;=&nbsp;" + tString::fromInt(max) + "\r\n";
}

tString pk_web_htmlHelper::hysterisRanges(const tString& name, int lowValue, int min, int highValue, int max,
                                          int gap) {
    // The element ids derive from name, so two of these controls on one page need different names.
    const tString low = "id" + name + "Low";
    const tString high = "id" + name + "High";
    const tString lowCur = "id" + name + "LowCur";
    const tString highCur = "id" + name + "HighCur";
    const tString g = tString::fromInt(gap);
    const tString readOut = "document.getElementById( '" + jsString(lowCur) +
                            "' ).innerHTML = Number( Number( oMin.value ) / 1000 ).toFixed(1);" +
                            "document.getElementById( '" + jsString(highCur) +
                            "' ).innerHTML = Number( Number( oMax.value ) / 1000 ).toFixed(1);";
    // changeMin raises the high slider to low + gap when it falls below that, and changeMax lowers
    // the low slider to high - gap. With gap 500, moving low to 12000 while high is 12200 sets
    // high to 12500. Both functions then refresh the two readouts.
    const tString script =
        "<script>" +
        jsFunction("changeMin", " oMin, oMax ",
                   "var u = Number( oMin.value ) + " + g + ";if( Number( oMax.value ) < u ) oMax.value = u;" +
                       readOut) +
        jsFunction("changeMax", " oMin, oMax ",
                   "var u = Number( oMax.value ) - " + g + ";if( Number( oMin.value ) > u ) oMin.value = u;" +
                       readOut) +
        "</script>";
    auto slider = [&](const tString& id, const tString& field, int value, int from, int to, const tString& onchange) {
        return "<input" + helperAttr("id", id) + helperAttr("name", field) + helperAttr("type", "range") + number("value", value) +
               number("min", from) + number("max", to) + helperAttr("step", "100") + helperAttr("onchange", onchange) + "/>";
    };
    // The high slider runs from min + gap to max and the low one from min to max - gap, each in
    // steps of 100; the readouts show the values in volts with one decimal.
    return script + "<b>U<sub>on</sub>:</b> " +
           slider(high, name + "High", highValue, min + gap, max,
                  "changeMax( document.getElementById( '" + jsString(low) + "' ), this );") +
           " <b><span" + helperAttr("id", highCur) + ">" + tenths(highValue) + "</span> V</b>" +
           "</br><b>U<sub>off</sub>:</b> " +
           slider(low, name + "Low", lowValue, min, max - gap,
                  "changeMin( this, document.getElementById( '" + jsString(high) + "' ) );") +
           " <b><span" + helperAttr("id", lowCur) + ">" + tenths(lowValue) + "</span> V</b>";
}
