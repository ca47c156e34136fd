#pragma once
// A value that can be switched off: a checkbox "active" + name enabling a
// slider "range" + name and a text box kept in step with it.
#include "kt/tString.h"

class tWebQuery;

class pk_web_checkBoxSliderInput {
public:
    // A max below min becomes min + 10; the value is limited to min..max.
    // The slider moves in whole steps: step is not written.
    pk_web_checkBoxSliderInput(const tString& name, bool active, int value, int min, int max, int step = 1);
    // From a submitted form: value -1 when missing or not a number.
    pk_web_checkBoxSliderInput(const tString& name, const tWebQuery& query);

    tString pk_web_htmlHelper() const;

    bool active() const { return active_; }
    int value() const { return value_; }

private:
    tString name_;
    bool active_;
    int value_;
    int min_;
    int max_;
};
