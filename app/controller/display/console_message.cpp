// Console messages from the message queue, shown on the default display.
#include "console_canvas.h"
#include "core/dfi_ovra_log.h"
#include "facade.h"

void pk_proxy::addConsoleMessageToDisplay(const tString& text) {
    if (!consoleCanvas_) consoleCanvas_ = std::make_unique<ovra::tConsoleCanvas>();
    if (!consoleCanvas_->write(text, s_sWorkDirectory + "fonts/courbd.ttf")) return;
    const tString file = s_sWorkDirectory + "test_console.png";
    if (consoleCanvas_->save(file)) showImageToDefaultDisplay(file, true, UPD_SRC_CONSOLE);
}
