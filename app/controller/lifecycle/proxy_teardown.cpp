// The delete order of the controller.  The facades stop answering first,
// so no thread that is still running can reach a component while it goes.
#include "controller/pk_proxy.h"
#include "calamity/pk_calamityMode.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/sound_jobs.h"
#include "core/pk_events.h"
#include "core/pk_fileList.h"
#include "core/pk_lang.h"
#include "core/pk_log.h"
#include "core/pk_statistics.h"
#include "core/pk_sys.h"
#include "core/tDeviceHardwareConfig.h"
#include "dab/pk_dab.h"
#include "fbc/pk_imgBuffer.h"
#include "webcore/pk_web.h"
#include "kt/tProcessState.h"
#include "mobile/pk_mobileControl.h"
#include "network_supervision.h"
#include "pk_msgQueue.h"
#include "gesture.h"
#include "keys/pk_keyControl.h"
#include "power/pk_powerControl.h"
#include "console_canvas.h"
#include "pk_gpio.h"
#include "pk_networkState.h"
#include "refresh/pk_platform.h"
#include "scheduler/pk_scheduler.h"
#include "server/pk_protocolSlave.h"
#include "server/pk_serverConnection.h"
#include "pcdi/pk_customerDeviceInterface.h"
#include "sync/pk_sync.h"
#include "test/pk_test.h"
#include "aux/pk_auxCntrl.h"

template <typename T>
void pk_proxy::stopComponentThread(tComponent<T>& component, int timeoutMs) {
    T* object = nullptr;
    {
        tLockGuard guard(component.lock, "");
        object = component.get();
    }
    if (object) object->stopAndWaitForExit(timeoutMs);
}

template <typename T>
void pk_proxy::deleteComponent(tComponent<T>& component, const char* name) {
    tLockGuard guard(component.lock, "");
    std::unique_ptr<T> doomed = std::move(component.object);
    doomed.reset();
    dfi_ovra_log("prxy: deleted.%s", name);
}

pk_proxy::~pk_proxy() {
    // The DAB wrapper and its receiver go first, while everything their
    // threads call into still exists.
    deleteComponent(dab_, "dab");
    pProxy_save.store(nullptr);

    dfi_ovra_log("prxy: stop proxy ...");
    stopAndWaitForExit(600);
    clearDeviceEvents();
    if (logCollector_.joinable()) logCollector_.join();

    // No web request runs into a component that goes below.
    deleteComponent(web_, "web");
    deleteComponent(msgQueue_, "msgQueue");
    deleteComponent(calamityMode_, "calamityMode");
    deleteComponent(sync_, "sync");
    deleteComponent(keyControl_, "keyCntrl");
    deleteComponent(serverConnection_, "srvConn");
    deleteComponent(customerInterface_, "pcdi");
    deleteComponent(mobileControl_, "mobileCntrl");
    // A web request waiting for "_s" must not hold up the running check.
    stopComponentThread(scheduler_, 500);
    deleteComponent(scheduler_, "scheduler");
    deleteComponent(gesture_, "gesture");
    deleteComponent(sound_, "sound");
    deleteComponent(test_, "test");
    deleteComponent(fileList_, "fileList");
    deleteComponent(statistics_, "statistics");
    // The cache's thread asks the engine for port framebuffers without
    // "_p": it ends before the engine goes (the cache itself later).
    stopComponentThread(imgBuffer_, 5500);
    deleteComponent(platform_, "platform");
    deleteComponent(journal_, "events");
    {
        // Its thread ends outside "_x": the module's ready call takes the lock.
        pk_auxCntrl* aux = nullptr;
        {
            tLockGuard guard(auxCntrl_.lock, "");
            aux = auxCntrl_.get();
        }
        if (aux) aux->stopAndWaitForExit(1500);
    }
    deleteComponent(auxCntrl_, "auxCntrl");
    deleteComponent(protocolSlave_, "protSlave");
    deleteComponent(hardware_, "usbInfo");
    deleteComponent(powerControl_, "pwrCntrl");
    deleteComponent(processState_, "procState");
    deleteComponent(imgBuffer_, "iBuf");
    {
        tLockGuard guard(log_.lock, "");
        log_.object.reset();
        // Every thread that logs has ended: the last lines of the tear-down
        // go to standard output.
        dfi_ovra_log_init(nullptr);
        dfi_ovra_log("prxy: deleted.log");
    }
    deleteComponent(config_, "cfg");
    deleteComponent(networkState_, "nwState");
    switchHeatingOff();
    deleteComponent(gpio_, "gpio");
    sys_.reset();
    dfi_ovra_log("prxy: deleted.sys");
    lang_.reset();
    dfi_ovra_log("prxy: deleted.lang");

    tThread::registerThreadCallbacks(nullptr, nullptr);
    tTime::registerOnTimeChangedHandler(nullptr);
    dfi_ovra_log("prxy: deleted");
}
