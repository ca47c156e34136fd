/*
 * Collects the options of one HTML select element in two parallel lists, texts_ and values_, plus
 * the index of the selected option, and renders them as markup. Every option goes through
 * addOption, which stores its text as markup. addPlainOption escapes the text first. Values stay
 * raw and are escaped only when the tag is written.
 */
#include "webcore/pk_web_htmlDropDown.h"

#include <atomic>

#include "core/pk_lang.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// Pages are built on several server threads at once.
std::atomic<uint32_t> uidCounter{0};

tString attr(const char* name, const tString& value) { return tString(" ") + name + "=\"" + H::htmlAttr(value) + "\""; }

} // namespace

pk_web_htmlDropDown::pk_web_htmlDropDown(const tString& name, uint8_t size) : name_(name), size_(size) {}

// Empty texts are skipped. Each remaining text has no value, so it posts itself.
pk_web_htmlDropDown::pk_web_htmlDropDown(const tString& name, const tStringList& texts, const tString& selected,
                                         uint8_t size)
    : name_(name), size_(size) {
    for (const tString& text : texts)
        if (!text.empty()) addPlainOption(text, text == selected);
}

void pk_web_htmlDropDown::addOption(const tString& text, bool selected, const tString& value) {
    texts_.push_back(text);
    values_.push_back(value);
    // A later selected option replaces an earlier one: adding A, B (selected) and C (selected)
    // leaves index 2.
    if (selected) selected_ = static_cast<int32_t>(texts_.size()) - 1;
}

void pk_web_htmlDropDown::addOptionIntValue(const tString& text, bool selected, int64_t value) {
    addOption(text, selected, tString::fromInt(value));
}

void pk_web_htmlDropDown::addPlainOption(const tString& text, bool selected, const tString& value) {
    addOption(H::htmlText(text), selected, value);
}

void pk_web_htmlDropDown::selectValue(const tString& value) {
    // The first matching value wins; a value found nowhere keeps the current selection.
    for (size_t i = 0; i < values_.size(); ++i)
        if (values_[i] == value) {
            selected_ = static_cast<int32_t>(i);
            return;
        }
}

void pk_web_htmlDropDown::selectValueInt(int64_t value) { selectValue(tString::fromInt(value)); }

int pk_web_htmlDropDown::indexOfSelectedOption(const tString& text) const {
    // The browser submits the text as shown, so it is compared in the
    // stored (escaped) form.
    const tString shown = H::htmlText(text);
    for (size_t i = 0; i < texts_.size(); ++i)
        if (texts_[i] == shown) return static_cast<int>(i);
    return -1;
}

// The shared atomic counter gives each call a distinct id, such as id0 and then id1, even across
// threads.
void pk_web_htmlDropDown::setUid() { id = "id" + tString::fromUInt(uidCounter.fetch_add(1)); }

tString pk_web_htmlDropDown::pk_web_htmlHelper(bool enabled) const {
    tString classes;
    // Class names are joined with single spaces, so {"a", "b"} gives "a b".
    for (const tString& cls : classes_) classes += (classes.empty() ? "" : " ") + cls;
    tString html = "<select" + (name_.empty() ? tString() : attr("name", name_)) +
                   attr("size", tString::fromUInt(size_)) + (id.empty() ? tString() : attr("id", id)) +
                   (onchange.empty() ? tString() : attr("onchange", onchange)) +
                   (!enabled ? attr("disabled", "disabled") : tString()) +
                   (classes.empty() ? tString() : attr("class", classes)) + ">";
    for (size_t i = 0; i < texts_.size(); ++i)
        html += "<option" + (values_[i].empty() ? tString() : attr("value", values_[i])) +
                (static_cast<int32_t>(i) == selected_ ? attr("selected", "selected") : tString()) + ">" + texts_[i] +
                "</option>";
    // Nothing to choose from (no image, voice or sound card yet): the list
    // says so.  A disabled option is never submitted, so the form sends
    // what it sent without it.
    if (texts_.empty()) html += "<option value=\"\" disabled=\"disabled\" selected=\"selected\">" + pk_lang::get(543) + "</option>";
    return html + "</select>";
}
