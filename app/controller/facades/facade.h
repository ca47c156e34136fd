#pragma once
// The one shape of every facade: find the ready controller, enter the
// component's lock, test the component, make one call, leave.
#include "controller/pk_proxy.h"

template <typename Holder, typename Result, typename Call>
Result pk_proxy::reach(Holder pk_proxy::*member, Result fallback, Call&& call) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return fallback;
    Holder& holder = proxy->*member;
    tLockGuard guard(holder.lock, "");
    auto* object = holder.get();
    if (!object) return fallback;
    return call(*object);
}

template <typename Holder, typename Call>
void pk_proxy::reachVoid(Holder pk_proxy::*member, Call&& call) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    Holder& holder = proxy->*member;
    tLockGuard guard(holder.lock, "");
    if (auto* object = holder.get()) call(*object);
}
