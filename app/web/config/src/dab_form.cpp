/*
 * Checks a submitted DAB settings form and applies it to a tDabConfig. applyDabForm edits a copy
 * and writes it back only after every field passes. The first refusal returns its message and
 * leaves dab untouched; an empty result means the form was applied. Numbers pass through number()
 * with their ranges, and paths are confined by below() to the work directory or its "bin"
 * subdirectory. kDabChannels pairs a channel label with a frequency whose value is the label's MHz
 * figure times 1000.
 */
#include "webconfig/dab_form.h"

#include <cstdint>

#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "web/tWebQuery.h"

namespace webconfig {

const tDabChannel kDabChannels[35] = {
    {"5A (174,928 MHz)", 174928},  {"5B (176,640 MHz)", 176640},  {"5C (178,352 MHz)", 178352},
    {"5D (180,064 MHz)", 180064},  {"6A (181,936 MHz)", 181936},  {"6B (183,648 MHz)", 183648},
    {"6C (185,360 MHz)", 185360},  {"6D (187,072 MHz)", 187072},  {"7A (188,928 MHz)", 188928},
    {"7B (190,640 MHz)", 190640},  {"7C (192,352 MHz)", 192352},  {"7D (194,064 MHz)", 194064},
    {"8A (195,936 MHz)", 195936},  {"8B (197,648 MHz)", 197648},  {"8C (199,360 MHz)", 199360},
    {"8D (201,072 MHz)", 201072},  {"9A (202,928 MHz)", 202928},  {"9B (204,640 MHz)", 204640},
    {"9C (206,352 MHz)", 206352},  {"9D (208,064 MHz)", 208064},  {"10A (209,936 MHz)", 209936},
    {"10N (210,096 MHz)", 210096}, {"10B (211,648 MHz)", 211648}, {"10C (213,360 MHz)", 213360},
    {"10D (215,072 MHz)", 215072}, {"11A (216,928 MHz)", 216928}, {"11N (217,088 MHz)", 217088},
    {"11B (218,640 MHz)", 218640}, {"11C (220,352 MHz)", 220352}, {"11D (222,064 MHz)", 222064},
    {"12A (223,936 MHz)", 223936}, {"12N (224,096 MHz)", 224096}, {"12B (225,648 MHz)", 225648},
    {"12C (227,360 MHz)", 227360}, {"12D (229,072 MHz)", 229072},
};

namespace {

// The path below base that text names ("base/a/b"); empty when it names
// none.  With allowBase, base itself counts as well.
tString below(const tString& text, const tString& base, bool allowBase) {
    // An empty base confines to nothing. This keeps an empty work directory from admitting any
    // path.
    if (base.empty()) return tString();
    if (allowBase && (text == base || text == base + "/")) return base;
    // The prefix always ends in one slash, so base "/w" matches "/w/a/b" but not "/wx/a". Only the
    // part after the prefix is checked by isSafeRelativePath, and the full text is returned.
    const tString prefix = base.endsWith("/") ? base : tString(base + "/");
    if (text.compare(0, prefix.size(), prefix) != 0) return tString();
    return kt::isSafeRelativePath(text.substr(prefix.size())) ? text : tString();
}

// Reads key into value when the form sent it; false for a refusal.
template <typename T>
bool number(const tWebQuery& query, const char* key, int64_t min, int64_t max, T& value) {
    // An absent key counts as success and keeps the old value. Text that is no number becomes
    // INT64_MIN; every minimum used here is 0 or more, so it is refused.
    if (!query.valuePresent(key)) return true;
    const int64_t v = query.value(key).toInt64Def(INT64_MIN);
    if (v < min || v > max) return false;
    value = static_cast<T>(v);
    return true;
}

} // namespace

tString applyDabForm(const tWebQuery& query, const tString& workDirectory, tDabConfig& dab) {
    // the controller names its work directory with a closing "/"
    tString workDir = workDirectory;
    while (workDir.size() > 1 && workDir.endsWith("/")) workDir.pop_back();
    // All edits go to the copy d, so an early return leaves dab as it was.
    tDabConfig d = dab;
    if (!number(query, "cfgDabSid", 0, UINT32_MAX, d.sid)) return "service id is not a number";
    if (!number(query, "cfgDabCid", 0, UINT32_MAX, d.cid)) return "component id is not a number";
    if (!number(query, "cfgDabFreq", 0, UINT32_MAX, d.freq)) return "frequency is not a number";
    // The interval must be at least 1 s, and the time-out must be 1 to UINT16_MAX.
    if (!number(query, "cfgDabRenderingInterval", 1, UINT32_MAX, d.interval))
        return "rendering interval must be at least 1 s";
    if (!number(query, "cfgDabRenderingTimeout", 1, UINT16_MAX, d.timeout))
        return "rendering time-out must be 1 to 65535 s";

    // Unlike the fields around them, these five flags are set from the query on every submit, not
    // only when present.
    d.userEnabled = query.checkboxChecked("cfgDabUserEnable");
    d.timeSync = query.checkboxChecked("cfgDabTimeSync");
    d.recvMot = query.checkboxChecked("cfgDabRecvMotEna");
    d.recvJournaline = query.checkboxChecked("cfgDabRecvJrnlnEna");
    d.recvDLS = query.checkboxChecked("cfgDabRecvDlsEna");

    // The script must sit directly in workDir/bin. With workDir "/opt/w", "/opt/w/bin/r.sh" is
    // accepted if it exists and is not a directory. "/opt/w/bin/x/r.sh" has a slash after the bin
    // prefix and is refused. An empty value clears the script.
    if (query.valuePresent("cfgDabRenderScript")) {
        d.script = query.value("cfgDabRenderScript");
        const tString bin = workDir.empty() ? tString() : workDir + "/bin";
        const tString script = below(d.script, bin, false);
        if (!d.script.empty() &&
            (script.empty() || script.find('/', bin.size() + 1) != tString::npos || !tFileInfo::exists(script.c_str()) ||
             tFileInfo::isDirectory(script.c_str())))
            return "rendering script must be an existing file in " + bin;
    }
    if (query.valuePresent("cfgDabOutputDir")) {
        d.directory = query.value("cfgDabOutputDir");
        // The output directory may be the work directory itself (allowBase true) or any safe path
        // below it; empty clears it.
        if (!d.directory.empty() && below(d.directory, workDir, true).empty())
            return "output directory must lie in " + workDir;
    }
    if (query.valuePresent("cfgDabRenderingOuputFile")) {
        d.outFile = query.value("cfgDabRenderingOuputFile");
        // The output file must be a bare name without any directory part.
        if (!d.outFile.empty() && !kt::isSafeBaseName(d.outFile)) return "output file must be a plain file name";
    }
    if (query.valuePresent("cfgDabTestFile")) {
        d.test = query.value("cfgDabTestFile");
        // The test file must lie below the work directory; the directory itself does not count.
        if (!d.test.empty() && below(d.test, workDir, false).empty()) return "test file must lie in " + workDir;
    }
    // Reached only when every check passed.
    dab = d;
    return tString();
}

} // namespace webconfig
