// The log section: log file size and count, measurement intervals and the
// two log switches, sent as the JSON command "cfgLog".
#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webconfig/pk_wp_config.h"

using H = pk_web_htmlHelper;

namespace {

// The button runs this script instead of posting a form: it reads the six inputs by the ids that
// getLogConfig gives them and sends them together as the "cfgLog" action with task "save".
// Number() turns the text fields into numbers, so an empty field is sent as 0, and the two
// checkboxes are sent as true or false. Renaming an id in getLogConfig without changing it here
// sends the wrong value.
const char* const kSubmit =
    "comm_action( 'cfgLog', { task: 'save',"
    " cfgLogFileSize: Number(j('#idcfgLogFileSize').val()),"
    " cfgLogFileCnt: Number(j('#idcfgLogFileCnt').val()),"
    " cfgLogIntSlow: Number(j('#idcfgLogIntSlow').val()),"
    " cfgLogIntFast: Number(j('#idcfgLogIntFast').val()),"
    " cfgLogSysEna: j('#idcfgLogSysEna').prop('checked') ? true : false,"
    " cfgLogEnvEna: j('#idcfgLogEnvEna').prop('checked') ? true : false }, null );";

} // namespace

tString pk_wp_config::getLogConfig(const tCfgViewer&) const {
    tLogConfig log;
    // If the getter is missing, the inputs show a default-constructed tLogConfig.
    if (methods_->getLogConfig) methods_->getLogConfig(&log);
    // The file size and file count headings span two rows, and the third heading spans the two
    // interval columns whose own headings follow in the next row.
    tString rows = H::tr(H::td(pk_lang::get(249), 0, 2) + H::td(pk_lang::get(250), 0, 2) + H::td(pk_lang::get(251), 2));
    rows += H::tr(H::td(pk_lang::get(257)) + H::td(pk_lang::get(258)));
    rows += H::tr(H::td(H::inputTextInt("cfgLogFileSize", log.fileSize, 8, 8, false, "idcfgLogFileSize")) +
                  H::td(H::inputTextInt("cfgLogFileCnt", log.fileCount, 2, 2, false, "idcfgLogFileCnt")) +
                  H::td(H::inputTextInt("cfgLogIntSlow", log.slowInterval, 3, 3, false, "idcfgLogIntSlow")) +
                  H::td(H::inputTextInt("cfgLogIntFast", log.fastInterval, 3, 3, false, "idcfgLogIntFast")));
    rows += H::tr(H::td(pk_lang::get(259) + H::inputCheckBox("cfgLogSysEna", log.sysLog, false, "", "idcfgLogSysEna"), 2) +
                  H::td(pk_lang::get(260) + H::inputCheckBox("cfgLogEnvEna", log.envLog, false, "", "idcfgLogEnvEna"), 2));
    // The button's script is the only way these values are saved, because the table is not inside
    // a form.
    rows += H::tr(H::td(H::button(pk_lang::get(174), kSubmit), 4));
    return section("idAncLog", 248, "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + rows + "</table>");
}
