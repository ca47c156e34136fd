/*
 * Builds select lists whose entries come from the running system: ALSA sound devices, frames,
 * display hardware configurations, files in directories, image lists delivered through function
 * pointers, and image chains. The file-based lists reduce every entry to its file name and pass
 * the names to addNames. addNames escapes each text and marks the entry whose name equals the
 * current selection's file name. Several lists can start with an empty option, selected when the
 * selection is empty. Entries appear in the order the source delivers them.
 */
#include "webcore/pk_web_dropDownLists.h"

#include <algorithm>

#include "core/tDisplayConfig.h"
#include "core/tFrameList.h"
#include "core/tImageChainList.h"
#include "kt/tFile.h"
#include "tAlsaControl.h"

namespace {

// A list function's names up to its first empty entry, without path.
tStringList namesOf(const tStringList& list) {
    // Entries after the first empty one are dropped, so {"a/x.png", "", "b/y.png"} yields only the
    // name of the first entry.
    tStringList names;
    for (const tString& entry : list) {
        if (entry.empty()) break;
        names.push_back(entry.fileName());
    }
    return names;
}

void addNames(pk_web_htmlDropDown& d, const tStringList& names, const tString& selected, bool valued) {
    // Only the file name of selected is compared, so a stored full path still selects its entry.
    // With valued false the options have no value and the form posts the shown name; with true the
    // name is also the value.
    const tString wanted = selected.fileName();
    for (const tString& n : names) d.addPlainOption(n, n == wanted, valued ? n : tString());
}

} // namespace

tString soundOutputShownName(const tString& cardName) {
    tString text = cardName;
    // Every byte up to space, and the DEL byte, becomes '_', so "USB Audio" turns into
    // "USB_Audio". Bytes from 0x80 on stay unchanged because the test uses the unsigned value.
    for (char& c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) c = '_';
    return text;
}

pk_web_htmlDropDown_soundOutputDevice::pk_web_htmlDropDown_soundOutputDevice(int selectedIndex)
    : pk_web_htmlDropDown("cfgSndOutDevice", 1) {
    tSoundDeviceList devices;
    tAlsaControl::listDevices(devices);
    for (size_t i = 0; i < devices.count(); ++i) {
        const tString shown = soundOutputShownName(devices.getSoundDeviceByIndex(i)->name);
        // Selection is by position in the ALSA list, not by name.
        addPlainOption(shown, static_cast<int>(i) == selectedIndex);
    }
    // ALSA's own default device, which every system has, even one without
    // a card.  It comes last so that the indexes stay the cards'; choosing
    // it names no card, which selects the first card, ALSA's default.
    addPlainOption(kDefaultDevice, static_cast<int>(devices.count()) == selectedIndex);
}

pk_web_htmlDropDown_frameSelection::pk_web_htmlDropDown_frameSelection(const tFrameList& frames, uint32_t selectedId)
    : pk_web_htmlDropDown(defaultName(), 1) {
    for (unsigned i = 0; i < frames.count(); ++i) {
        const tFrameList::tFrameSet* f = frames.get(i);
        // The option value is the frame's numeric id, and the selection compares ids, so a renamed
        // frame stays selected.
        addPlainOption(f->name, f->id == selectedId, tString::fromUInt(f->id));
    }
}

pk_web_htmlDropDown_displayHwConfig::pk_web_htmlDropDown_displayHwConfig(const tDisplayConfig* model)
    : pk_web_htmlDropDown("drpDwnDisplayHwCfg", 1) {
    // Without a model the list has no options and renders only the placeholder entry of
    // pk_web_htmlDropDown.
    if (!model) return;
    for (uint16_t i = 0; i < model->count(); ++i)
        addPlainOption(model->get(i)->name(), i == model->selectedHwConfig_Idx());
}

pk_web_htmlDropDown_waveform::pk_web_htmlDropDown_waveform(const tString& directory, const tString& selectedFile)
    : pk_web_htmlDropDown("cfgWaveform", 1) {
    // Only the epson subdirectory of directory is searched, for .wbf files.
    addNames(*this, tFileInfo::getFileList((directory.completePath() + "epson").c_str(), false, ".wbf"),
             selectedFile, false);
}

pk_web_htmlDropDown_files::pk_web_htmlDropDown_files(const tString& name, const tString& directory,
                                                     const tString& selected, const tString& extension)
    : pk_web_htmlDropDown(name, 1) {
    addNames(*this, tFileInfo::getFileList(directory.c_str(), false, extension.c_str()), selected, false);
}

pk_web_htmlDropDown_filesFromList::pk_web_htmlDropDown_filesFromList(const tString& name, const tStringList& paths,
                                                                     const tString& selected,
                                                                     const tString& excluded, bool withEmpty)
    : pk_web_htmlDropDown(name, 1) {
    if (withEmpty) addOption("", selected.empty());
    tStringList names;
    for (const tString& p : paths)
        if (p.fileName() != excluded) names.push_back(p.fileName());
    addNames(*this, names, selected, false);
}

pk_web_htmlDropDown_imageList::pk_web_htmlDropDown_imageList(const tString& name, tStringList (*list)(bool),
                                                             const tString& selected, bool withEmpty)
    : pk_web_htmlDropDown(name, 1) {
    if (withEmpty) addOption("", selected.empty());
    if (list) addNames(*this, namesOf(list(false)), selected, false);
}

pk_web_htmlDropDown_imageList2::pk_web_htmlDropDown_imageList2(const tString& name, tStringList (*list)(bool),
                                                               const tString& selected, const tStringList& excluded,
                                                               bool withEmpty)
    : pk_web_htmlDropDown(name, 1) {
    if (withEmpty) addOption("", selected.empty());
    if (!list) return;
    tStringList names;
    for (const tString& n : namesOf(list(false)))
        if (std::find(excluded.begin(), excluded.end(), n) == excluded.end()) names.push_back(n);
    addNames(*this, names, selected, true);
}

pk_web_htmlDropDown_imageList3::pk_web_htmlDropDown_imageList3(const tString& name, tStringList (*list)(),
                                                               const tString& selected, bool withEmpty,
                                                               const tString& extension)
    : pk_web_htmlDropDown(name, 1) {
    if (withEmpty) addOption("", selected.empty());
    if (!list) return;
    // Both sides are lowered before comparing, so extension ".PNG" keeps "a.png". An empty
    // extension keeps every name.
    const tString ending = extension.toLower();
    tStringList names;
    for (const tString& n : namesOf(list()))
        if (ending.empty() || n.toLower().endsWith(ending.c_str())) names.push_back(n);
    addNames(*this, names, selected, false);
}

pk_web_htmlDropDown_imageChain::pk_web_htmlDropDown_imageChain(const tString& name, const tImageChainList& chains,
                                                               const std::vector<int32_t>& excluded, bool withEmpty)
    : pk_web_htmlDropDown(name, 1) {
    if (withEmpty) addOption("", chains.currentChainId == -1);
    // chain(i) is read until it returns null. Excluded ids are skipped, and each option posts its
    // chain id as decimal text, such as "7".
    for (size_t i = 0; const tImageChain* c = chains.chain(i); ++i)
        if (std::find(excluded.begin(), excluded.end(), c->id) == excluded.end())
            addPlainOption(c->name, c->id == chains.currentChainId, tString::fromInt(c->id));
}
