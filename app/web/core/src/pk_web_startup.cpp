/*
 * Renders the body of the commissioning form. page reads the hardware config, the board identity
 * through calls_.getIdentity and the controller configuration, each with default values when
 * unreadable. It lays them out as serial fields, HW and SW option tables, mobile, measurement,
 * port and test sections and LCD settings. All of these sit in one form that submits to
 * /commit/startup. A scanner helper placed before the form moves the focus from one serial field
 * to the next.
 */
#include "webcore/pk_web_startup.h"

#include "core/pk_lang.h"
#include "core/tParam.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// The opening tag shared by every bordered table here; each use appends its own closing tag.
const char* const kTable = "<table border=\"1\" cellpadding=\"2\">";

// Returns the phrase in the language currently selected in pk_lang.
tString startupPhrase(tePkLangPhrase p) { return pk_lang::get(p); }

// One label cell and one input cell.
tString startupRow(const tString& label, const tString& input) { return H::tr(H::td(label) + H::td(input)); }

// The barcode scanner types each code and ends it with Enter: the script
// leads the technician from one serial field to the next.
const char* const kScanMe = R"HTML(<script type="text/javascript">
var iScanTask = 0;
var aScanTasks = [
  ['idDevSerial', 'overall device'], ['idBaseSerial', 'luVorn.base'], ['idPowerBackupSerial', 'Power Backup'],
  ['idEpdc0', 'Divev 1'], ['idEpdc1', 'Divev 2'], ['idEpdc2', 'Divev 3'], ['idEpdc3', 'Divev 4'],
  ['idDisplayId0', 'Display 1'], ['idDisplayId1', 'Display 2'], ['idDisplayId2', 'Display 3'],
  ['idDisplayId3', 'Display 4']];
function focusInput(sId, sSubject) {
  j('#idToDo').text('scan ' + sSubject + ' serial!');
  j( '#' + sId ).attr( 'value', '' );
  j( '#' + sId ).val( '' );
  j( '#' + sId ).focus();
}
function nextScanTask() {
  if (iScanTask < aScanTasks.length) {
    focusInput(aScanTasks[iScanTask][0], aScanTasks[iScanTask][1]);
  } else {
    j('#idScanMeDlg').hide();
  }
  iScanTask++;
}
function scanMe() {
  iScanTask = 0;
  nextScanTask();
  j('#idScanMeDlg').show();
}
function run_page() {
  j(window).keydown(function(e) {
    console.log(e.keyCode);
    if (e.keyCode == 13 || e.keyCode == 10) {
      e.preventDefault();
      var sId = document.activeElement ? document.activeElement.id : '';
      if (sId) {
        var sValue = j( '#' + sId ).val();
        var idx = sValue.indexOf('LU');
        if (idx >= 0) {
          j( '#' + sId ).attr( 'value', sValue.substring( idx ) );
          j( '#' + sId ).val( sValue.substring( idx ) );
        }
      }
      nextScanTask();
      return false;
    }
    if (e.keyCode == 16) {
      e.preventDefault();
      return false;
    }
  });
  pageCntrl_setInterval(function() { comm_requestCallback('/stayOnline', function() {}); }, 2000);
}
</script>
<button type="button" onclick="scanMe();">scan me!</button>
<div id="idScanMeDlg" style="display:none; position:fixed; left:0; width:100%; top:7%; bottom:0; background-color:rgba(0, 0, 0, 0.5); z-index:100; text-align:center;">
<h2 id="idToDo" style="color:#FFFFFF;"></h2>
<button type="button" onclick="j('#idScanMeDlg').hide();">abort</button>
</div>
)HTML";

} // namespace

// page and getTestConfig dereference methods_ without checking it, so methods must not be null.
pk_web_startup::pk_web_startup(pk_proxy* owner, tstPkGeneralMethods* methods, const tStartupCalls& calls)
    : pk_generic(owner), methods_(methods), calls_(calls) {}

// Returns the script, the "scan me!" button and the hidden overlay. The order of aScanTasks is the
// order of focus. On Enter (key code 13 or 10), the value of the focused field is cut to start at
// its first "LU", and the focus then moves to the next task. After the last task the overlay
// hides. Shift presses are swallowed. run_page also requests /stayOnline every 2 s.
tString pk_web_startup::getScanMeStuff() { return kScanMe; }

tString pk_web_startup::getTestConfig() {
    // The box stays unchecked when the global getter is absent.
    const bool demoKq = methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_TEST_DEMO_KQ);
    return H::h("test", 3) + kTable + H::tr(H::td("kq demo") + H::td(H::inputCheckBox("cfgSuTestDemoKqEna", demoKq))) +
           "</table>";
}

// The connection is not used; the content depends only on stored configuration.
tString pk_web_startup::page(const mg_connection*) {
    tHwConfig hw;
    // A failed read resets the config; an absent getter leaves it as constructed.
    if (methods_->getHwCfg && !methods_->getHwCfg(&hw)) hw = tHwConfig();
    tBoardIdentity id;
    if (!calls_.getIdentity || !calls_.getIdentity(&id)) id = tBoardIdentity();
    tEpdcConfig epdc;
    // The result is ignored, so a failed read leaves the default-constructed configuration.
    if (methods_->getEpdcConfig) methods_->getEpdcConfig(&epdc);
    // Reads false when get_globalBool is absent.
    const auto option = [&](teCfgValueBool index) { return methods_->get_globalBool && methods_->get_globalBool(index); };

    // Each drop-down is preselected with the current stored value.
    pk_web_htmlDropDown_powerSupplyType supply(hw.heatingType);
    pk_web_htmlDropDown_luVornBaseRevision revision(hw.baseRevision);
    pk_web_htmlDropDown_temperatureSpreading spreading(epdc.measTempSpreading);

    tString html = "<h1>" + startupPhrase(170) + "</h1>" + getScanMeStuff();
    // The ids idDevSerial, idBaseSerial and idPowerBackupSerial match the first three scan tasks,
    // so the scanner fills these fields in that order.
    html += "<form action=\"/commit/startup\">" + tString(kTable) +
            startupRow(startupPhrase(156) + ":", H::inputTextInt("serial", id.deviceSerial, 8, 0, false, "idDevSerial")) +
            startupRow(startupPhrase(157) + ":", H::inputTextInt("luVornBaseSerial", id.baseSerial, 8, 0, false, "idBaseSerial")) +
            startupRow(startupPhrase(590) + ":",
                H::inputTextInt("powerBackupSerial", id.powerBackupSerial, 8, 0, false, "idPowerBackupSerial"));

    // The HW and SW tables are built separately and then nested side by side in one cell row
    // below.
    const tString hwTable = kTable + startupRow(startupPhrase(638) + ":", supply.pk_web_htmlHelper(true)) +
                            startupRow(startupPhrase(224) + ":", revision.pk_web_htmlHelper(true)) +
                            startupRow(startupPhrase(225) + " " + startupPhrase(0) + ":", H::inputCheckBox("cfgStartupLcdActive", id.lcdActive)) +
                            startupRow(startupPhrase(594) + " " + startupPhrase(0) + ":",
                                H::inputCheckBox("invSX1509Pin1And2", option(CFG_BOOL_AUX_SX1509_INVERT_PIN1_AND_2))) +
                            "</table>";
    const tString swTable = kTable +
                            startupRow("partial update log images in /tmp:",
                                H::inputCheckBox("cfgStartupPartialUpdateHeavyDbg", option(CFG_BOOL_SAVE_ALL_IMAGES))) +
                            "</table>";
    // Closes the serial table before opening the two-column option table.
    html += "</table><h3>" + startupPhrase(6) + ":</h3><table border=\"0\" cellpadding=\"3\" cellspacing=\"3\">" +
            H::tr(H::th("HW") + H::th("SW")) + H::tr(H::td(hwTable) + H::td(swTable)) + "</table>";

    html += "<h3>" + startupPhrase(87) + ":</h3>" + kTable + H::tr(H::td("<b>" + startupPhrase(8) + "</b>", 2)) +
            startupRow(startupPhrase(7) + ":", H::inputText("cfgMobileUmtsCfgFile", id.mobileConfigFile, 32, 32)) +
            startupRow(startupPhrase(440) + ":", H::inputTextInt("cfgMobileSigQualityTimeout", id.mobileSignalTimeout_s, 3, 3)) +
            "</table>";

    // A source of 1 checks luB3 and 2 checks 25°C; any other value leaves both radios unchecked.
    const int source = epdc.measTempSource;
    html += "<h3>" + startupPhrase(214) + ":</h3>" + kTable;
    html += H::tr(H::td(startupPhrase(81) + ":", 0, 2) + H::td(startupPhrase(231) + ":", 0, 0, H::alignRight) +
                  H::td(H::inputRadio("cfgMesTempSrc", "cfgMesTempSrcLuB3", source == 1) + " luB3") +
                  H::td(H::inputRadio("cfgMesTempSrc", "cfgMesTempSrcIgnore", source == 2) + " 25&deg;C"));
    html += startupRow(startupPhrase(82) + ":", spreading.pk_web_htmlHelper(true));
    html += H::tr(H::td(startupPhrase(217) + " (m&#8486;, " + startupPhrase(116) + " luB3):", 2) +
                  H::td(H::inputTextInt("heatingRes", id.heatingResistance_mOhm, 10, 10), 3));
    html += H::tr(H::td(startupPhrase(183), 0, 2) + H::td(startupPhrase(185)) + H::td(H::inputText("cfgTestUart", id.testIface), 2));
    html += H::tr(H::td(startupPhrase(184)) + H::td(H::inputCheckBox("cfgTestCmdEcho", id.testEcho), 2));
    // Sensors A and B give keys such as in1219ACurOff and in1219BCurFac. The factor is kept in
    // thousandths and shown divided by 1000, so 1250 appears as 1.25.
    const char* const sensors[2] = {"A", "B"};
    for (int s = 0; s < 2; ++s) {
        const tString key = tString("in1219") + sensors[s];
        html += H::tr(H::td(tString("INA 219 ") + sensors[s], 0, 2) + H::td(startupPhrase(631) + " [mA]") +
                      H::td(H::inputTextInt(key + "CurOff", id.currentOffset_mA[s])));
        html += H::tr(H::td(startupPhrase(632)) + H::td(H::inputTextDouble(key + "CurFac", id.currentFactor_m[s] / 1000.0)));
    }
    html += "</table>";

    // The port and test sections are added inside the same form, so their fields are sent with
    // this commit.
    html += getPortConfig(epdc) + getTestConfig();

    html += "<h3>" + startupPhrase(225) + ":</h3>" + kTable +
            startupRow(startupPhrase(446) + ":", H::inputCheckBox("cfgStartupLcdRotate", id.lcdRotate)) +
            startupRow(startupPhrase(228) + ":", H::inputText("cfgStartupLcdSpiDevice", id.lcdSpiDevice, 20, 20)) +
            startupRow(startupPhrase(229) + ":", H::inputTextInt("cfgStartupLcdSpiSpeedHz", id.lcdSpiSpeedHz, 10, 10)) +
            startupRow(startupPhrase(448) + ":", H::inputTextInt("cfgStartupLcdTopOffset", id.lcdTopOffset, 3, 3)) + "</table>";
    // Closes the form opened before the serial table.
    html += H::submitDefault() + "</form><br>";
    return html;
}
