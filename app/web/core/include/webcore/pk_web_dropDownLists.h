#pragma once
// The selections filled at run time: files, images, frames, image chains,
// display hardware and sound devices.  Names are shown without their path
// and escaped; a given selected name is compared without its path too.
#include <cstdint>
#include <vector>

#include "webcore/pk_web_htmlDropDown.h"

class tDisplayConfig;
class tFrameList;
class tImageChainList;

// A sound card's name as the drop-down below shows and submits it:
// blanks and control characters become "_".
tString soundOutputShownName(const tString& cardName);

// The sound cards as "cfgSndOutDevice", selected by index, and last the
// default device.
class pk_web_htmlDropDown_soundOutputDevice : public pk_web_htmlDropDown {
public:
    static constexpr const char* kDefaultDevice = "default";
    explicit pk_web_htmlDropDown_soundOutputDevice(int selectedIndex);
};

// One option per frame: its name, valued by its id.
class pk_web_htmlDropDown_frameSelection : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_frameSelection(const tFrameList& frames, uint32_t selectedId);
    static const char* defaultName() { return "drpDwnFrameSelection"; }
};

// The hardware configurations of model (may be null: no options).
class pk_web_htmlDropDown_displayHwConfig : public pk_web_htmlDropDown {
public:
    explicit pk_web_htmlDropDown_displayHwConfig(const tDisplayConfig* model);
};

// The ".wbf" files of directory's "epson" folder.
class pk_web_htmlDropDown_waveform : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_waveform(const tString& directory, const tString& selectedFile);
};

// The files of directory, only those ending with extension when given.
class pk_web_htmlDropDown_files : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_files(const tString& name, const tString& directory, const tString& selected,
                              const tString& extension = "");
};

// The entries of paths except excluded, optionally after an empty option.
class pk_web_htmlDropDown_filesFromList : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_filesFromList(const tString& name, const tStringList& paths, const tString& selected,
                                      const tString& excluded, bool withEmpty);
};

// The images a list function names (up to its first empty entry),
// optionally after an empty option.
class pk_web_htmlDropDown_imageList : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_imageList(const tString& name, tStringList (*list)(bool), const tString& selected,
                                  bool withEmpty);
};

// The same, each option valued by its name, leaving out excluded names.
class pk_web_htmlDropDown_imageList2 : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_imageList2(const tString& name, tStringList (*list)(bool), const tString& selected,
                                   const tStringList& excluded, bool withEmpty);
};

// The same with a list function without argument; with an extension only
// names ending in it, in any case.
class pk_web_htmlDropDown_imageList3 : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_imageList3(const tString& name, tStringList (*list)(), const tString& selected,
                                   bool withEmpty, const tString& extension = "");
};

// The chains, valued by id, leaving out excluded ids; the current chain is
// selected, the empty option when there is none.
class pk_web_htmlDropDown_imageChain : public pk_web_htmlDropDown {
public:
    pk_web_htmlDropDown_imageChain(const tString& name, const tImageChainList& chains,
                                   const std::vector<int32_t>& excluded, bool withEmpty);
};
