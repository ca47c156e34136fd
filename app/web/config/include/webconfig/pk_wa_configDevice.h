#pragma once
// The form actions of the device sections of the configuration page
// (e-paper controllers, radio module, image conversion, customer device
// interface, station bus and line LCD).  Each is a GET form: the browser
// sends the fields as the query and is sent back to its section.  A request
// without a query changes nothing, and every value is checked before it
// reaches the store: a field that is missing or out of range keeps the
// stored value unless its section says otherwise.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "core/tParam.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

class tWebQuery;

class pk_wa_configDeviceBase : public tWebAction, public pk_generic {
public:
    bool isAllowed(mg_connection* conn) override;
    bool allowedFor(int user) const;
    void handleAction(const char* query) override;

protected:
    // methods and calls outlive the action.
    pk_wa_configDeviceBase(const char* path, const char* target, teUserRight right, pk_proxy* owner,
                           tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls);
    virtual void handle(const tWebQuery& query) = 0;
    void save(const char* reason) const;
    void footer(const tString& text) const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives the action
    webconfig::tConfigPageCalls calls_;

private:
    teUserRight right_;
};

// Selects the software configuration, device rotation and default display,
// then renders the panels again.
class pk_wa_configDisplay : public pk_wa_configDeviceBase {
public:
    pk_wa_configDisplay(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configDeviceBase("/config/display.act", "/config.html#idAncDisplayConfig", rightConfig, owner,
                                 methods, calls) {}

protected:
    void handle(const tWebQuery& query) override;
};

class pk_wa_configEpdc : public pk_wa_configDeviceBase {
public:
    pk_wa_configEpdc(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configDeviceBase("/config/epdc.act", "/config.html#idAncEpdCntrl", rightConfig, owner, methods,
                                 calls) {}

protected:
    void handle(const tWebQuery& query) override;
};

// The radio link's settings are shown to users holding every right only,
// and a request needs the same.
class pk_wa_configLuRadio : public pk_wa_configDeviceBase {
public:
    pk_wa_configLuRadio(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configDeviceBase("/config/luRadio.act", "/config.html#idAncLuRadio", rightAll, owner, methods,
                                 calls) {}

protected:
    void handle(const tWebQuery& query) override;
};

class pk_wa_configImageConversion : public pk_wa_configDeviceBase {
public:
    pk_wa_configImageConversion(pk_proxy* owner, tstPkGeneralMethods* methods,
                                const webconfig::tConfigPageCalls& calls)
        : pk_wa_configDeviceBase("/config/imageConversion.act", "/config.html#idAncImgConv", rightConfig, owner,
                                 methods, calls) {}

protected:
    void handle(const tWebQuery& query) override;
};

class pk_wa_configPcdi : public pk_wa_configDeviceBase {
public:
    pk_wa_configPcdi(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configDeviceBase("/config/pcdi.act", "/config.html#idAncPcdi", rightConfig, owner, methods,
                                 calls) {}

protected:
    void handle(const tWebQuery& query) override;
};

class pk_wa_configChangeKelos : public pk_wa_configDeviceBase {
public:
    pk_wa_configChangeKelos(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configDeviceBase("/config/kelos.act", "/config.html#idAncKelos", rightConfig, owner, methods,
                                 calls) {}

protected:
    void handle(const tWebQuery& query) override;
};

// The line LCD's address, text and scrolling are taken only on a board that
// carries the LCD; its source and the footnote option in any case.
class pk_wa_configChangeLcd : public pk_wa_configDeviceBase {
public:
    // The LCD shows at most this many characters.
    static constexpr size_t kMaxTextLength = 70;

    pk_wa_configChangeLcd(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configDeviceBase("/config/lcd.act", "/config.html#idAncLcd", rightConfig, owner, methods, calls) {}

protected:
    void handle(const tWebQuery& query) override;
};
