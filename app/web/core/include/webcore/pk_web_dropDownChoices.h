#pragma once
// The selections with a fixed set of options.  Each is named for the form
// field it fills and selects the given setting; an unknown setting selects
// nothing.
#include "core/pk_lang.h"
#include "webcore/pk_web_htmlDropDown.h"

// German, English, Polish; with withTest also the test column.
class pk_web_htmlDropDown_language : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_language(tePkLang lang, bool withTest);
};

class pk_web_htmlDropDown_powerSupplyType : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_powerSupplyType(int type);
};

class pk_web_htmlDropDown_horAlignment : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_horAlignment(const tString& name, int alignment);
};

class pk_web_htmlDropDown_verAlignment : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_verAlignment(const tString& name, int alignment);
};

class pk_web_htmlDropDown_temperatureSpreading : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_temperatureSpreading(int spreading);
};

// Options without values: the form submits "Master", "Slave" or "Single".
class pk_web_htmlDropDown_luRadioRole : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_luRadioRole(int role);
};

class pk_web_htmlDropDown_luRadioDataRate : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_luRadioDataRate(int rate);
};

class pk_web_htmlDropDown_keyUsage : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_keyUsage(unsigned key, int usage);
};

class pk_web_htmlDropDown_keyEvent : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_keyEvent(unsigned key, int event);
};

class pk_web_htmlDropDown_ttsLang : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_ttsLang(int lang);
};

class pk_web_htmlDropDown_ttsEngineType : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_ttsEngineType(int engine);
};

class pk_web_htmlDropDown_ttsTrigger : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_ttsTrigger(int trigger);
};

// Calls the configuration page's cfg_sync() when changed.
class pk_web_htmlDropDown_syncRole : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_syncRole(int role);
};

// Options without values: "1Bit" for depth 0, "4Bit" for 1.
class pk_web_htmlDropDown_colorDepth : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_colorDepth(int depth);
};

class pk_web_htmlDropDown_ditherAlgorithmn : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_ditherAlgorithmn(int algorithm);
};

// Revisions 3 and 4 both show as "Rev4".
class pk_web_htmlDropDown_luVornBaseRevision : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_luVornBaseRevision(int revision);
};

class pk_web_htmlDropDown_vhcmActivator : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_vhcmActivator(int mode);
};
