#pragma once
// "/ajaxLuVorn": the JSON command endpoint.  The posted object goes to the
// controller's command handler with the session's user id; its reply
// object is the answer.
#include "web/tWebServer.h"

class tJson;

class pk_ajax : public tWebAjax {
public:
    using Callback = void (*)(tJson& request, tJson& reply, int user, const char* query, mg_connection* conn);
    // Commands such as register-test lists and speech texts are long.
    static constexpr size_t kBodyLimit = 16 * 1024;

    explicit pk_ajax(Callback callback) : tWebAjax("/ajaxLuVorn"), callback_(callback) {}
    tString handleAjax(const char* query, mg_connection* conn) override;

private:
    Callback callback_;
};
