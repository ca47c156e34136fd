/*
 * Draws a checkbox that enables a range slider and a text box holding the same number, or reads
 * the three back from a submitted form. The value-based constructor repairs the range and clamps
 * the value; the form-based one keeps whatever was submitted. The page script keeps the slider and
 * the text box in step and limits typed values to the slider's range.
 */
#include "webcore/pk_web_checkBoxSliderInput.h"

#include "web/tWebQuery.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

// The step argument is ignored. A maximum below the minimum becomes min + 10: min 5 and max 0 give
// max 15. The value is then clamped into that range, so 20 becomes 15 and -3 becomes 5.
pk_web_checkBoxSliderInput::pk_web_checkBoxSliderInput(const tString& name, bool active, int value, int min,
                                                       int max, int /*step*/)
    : name_(name), active_(active), value_(value), min_(min), max_(max < min ? min + 10 : max) {
    if (value_ < min_) value_ = min_;
    if (value_ > max_) value_ = max_;
}

// A missing range field reads -1. Minimum and maximum are 0 and nothing is clamped, so the caller
// must check the value itself.
pk_web_checkBoxSliderInput::pk_web_checkBoxSliderInput(const tString& name, const tWebQuery& query)
    : name_(name),
      active_(query.checkboxChecked(("active" + name).c_str())),
      value_(query.valueIntDef(("range" + name).c_str(), -1)),
      min_(0),
      max_(0) {}

tString pk_web_checkBoxSliderInput::pk_web_htmlHelper() const {
    const tString rangeId = "idRange" + name_;
    const tString textId = "idText" + name_;
    const tString rangeJs = H::jsString(rangeId);
    const tString textJs = H::jsString(textId);
    // An inactive checkbox disables both inputs from the start; the toggle script below sets both
    // again on every click.
    const tString disabled = active_ ? tString() : tString(" disabled=\"disabled\"");
    const tString toggle = "document.getElementById( '" + rangeJs + "' ).disabled = !this.checked;" +
                           "document.getElementById( '" + textJs + "' ).disabled = !this.checked;";
    const tString follow = "document.getElementById( '" + textJs + "' ).value = this.value;";
    // Typed text is clamped to the slider's own min and max, then copied into the slider, so both
    // inputs show the same value.
    const tString clamp = "var oR = document.getElementById( '" + rangeJs +
                          "' ); if( Number( this.value ) < Number( oR.min ) ) { this.value = oR.min; } "
                          "if( Number( this.value ) > Number( oR.max ) ) { this.value = oR.max; }oR.value = "
                          "this.value;";
    return H::inputCheckBox("active" + name_, active_, false, toggle) + "<input name=\"" +
           H::htmlAttr("range" + name_) + "\" id=\"" + H::htmlAttr(rangeId) + "\" min=\"" + tString::fromInt(min_) +
           "\" max=\"" + tString::fromInt(max_) + "\" value=\"" + tString::fromInt(value_) + "\" type=\"range\"" +
           disabled + " onchange=\"" + H::htmlAttr(follow) + "\"/>" + "<input size=\"5\" id=\"" + H::htmlAttr(textId) +
           "\" value=\"" + tString::fromInt(value_) + "\" type=\"text\"" + disabled + " onchange=\"" +
           H::htmlAttr(clamp) + "\"/>";
}
