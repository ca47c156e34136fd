#pragma once
// What the mobile communication form may change.
//  - Secrets are never sent to the browser, so an empty SIM PIN or PPP
//    password field keeps the stored one; the ticked box
//    "cfgSmsPinClear" or "cfgMobileUmtsPasswordClear" clears it.
//  - A text field the form does not send keeps the stored value; a
//    checkbox it does not send is unticked.  The data-link and SMS fields
//    are taken only while mobile communication is switched on.
//  - The configuration template is a plain name of a file in the work
//    directory's "mobile"; anything else refuses the whole form.
//  - The ping interval is kept to 10 ... 3600 s, the trial count to 1 ... 10.
#include "core/mobile_operators.h"
#include "core/tParam.h"
#include "kt/tString.h"

class tWebQuery;

namespace webconfig {

// The text that names an operator in the form and in the settings; "auto"
// stands for automatic selection.
tString operatorKey(const tMobileOperator& op);

uint16_t pingIntervalOf(const tWebQuery& query);
uint8_t pingTrialsOf(const tWebQuery& query);

// The reason of a refusal, empty when the form was taken into cfg.
tString applyMobileForm(const tWebQuery& query, const tString& workDir, tMobileConfig& cfg);

} // namespace webconfig
