#pragma once
// A select element of a form, built for one request: its options and the
// selected one, rendered as HTML, and the submitted text or value mapped
// back to an option.  Option texts are markup like the HTML builder's text
// arguments; a name from a file, a user or a peer is added through
// addPlainOption (the list widgets do so themselves).  Values, the name, id
// and classes are attribute values and escaped when rendered.
#include <cstdint>

#include "kt/tString.h"

class pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown(const tString& name, uint8_t size);
    // One option per non-empty entry, plain texts without values; the one
    // equal to selected is selected.
    pk_web_htmlDropDown(const tString& name, const tStringList& texts, const tString& selected, uint8_t size);
    virtual ~pk_web_htmlDropDown() = default;

    // A later selected option wins.
    void addOption(const tString& text, bool selected, const tString& value = "");
    void addOptionIntValue(const tString& text, bool selected, int64_t value);
    void addPlainOption(const tString& text, bool selected, const tString& value = "");
    // The first option with that value; no match keeps the selection.
    void selectValue(const tString& value);
    void selectValueInt(int64_t value);
    // The first option showing the submitted text; -1 when none does.
    int indexOfSelectedOption(const tString& text) const;
    int selected() const { return selected_; }
    size_t optionCount() const { return texts_.size(); }

    void addClass(const tString& cls) { classes_.push_back(cls); }
    const tString& name() const { return name_; }
    void setName(const tString& name) { name_ = name; }
    // The id "id<n>" from a process-wide counter.
    void setUid();

    tString pk_web_htmlHelper(bool enabled) const;

    tString onchange;
    tString id;

private:
    tString name_;
    uint8_t size_;
    tStringList texts_;   // markup
    tStringList values_;  // empty: the browser submits the text
    int32_t selected_ = -1;
    tStringList classes_;
};
