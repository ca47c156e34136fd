#include "config_test_device.h"

namespace cfgtest {

tFakeDevice device;

namespace {

bool isAdmin(uint32_t role) { return webconfig::isAdminRole(role); }

webconfig::tAccount* find(int handle) {
    for (auto& a : device.accounts)
        if (a.handle == handle) return &a;
    return nullptr;
}

// The session user's role: a listed account's own, else the device's.
uint32_t roleOf(int user) {
    if (const webconfig::tAccount* a = find(user)) return a->user.role;
    return device.role;
}

int nextHandle = 100;

} // namespace

int addAccount(const tString& name, uint32_t role, uint32_t rights) {
    webconfig::tAccount a;
    a.handle = ++nextHandle;
    a.user.name = name;
    a.user.role = role;
    a.user.rights = rights;
    a.user.persist = true;
    device.accounts.push_back(a);
    return a.handle;
}

const webconfig::tAccount* account(int handle) { return find(handle); }

tstPkGeneralMethods& fakeMethods() {
    static tstPkGeneralMethods m = [] {
        tstPkGeneralMethods t;
        t.user_hasRight = [](int user, teUserRight r) {
            const webconfig::tAccount* a = find(user);
            return ((a ? a->user.rights : device.rights) & r) == r;
        };
        t.user_isAdmin = [](int user) { return isAdmin(roleOf(user)); };
        t.user_isLu = [](int user) { return roleOf(user) == roleLu; };
        t.getBasicConfig = [](tBasicConfig* b) {
            *b = device.basic;
            return true;
        };
        t.getMobileConfig = [](tMobileConfig* m) { m->mobileEna = device.mobileEna; };
        t.getGeneralDeviceConfig = [](tString* name, tePkLang* lang, float* lat, float* lon) {
            *name = device.deviceName;
            *lang = device.lang;
            *lat = 51.01f;
            *lon = 13.79f;
            return true;
        };
        t.addDeviceEvent = [](tePkEvent event, const tStringList& args) {
            if (event == PK_EVENT_WEB_FOOTER_MESSAGE && args.size() == 1) device.footer.push_back(args[0]);
            return true;
        };
        t.saveConfig = [](const char* reason) {
            device.saves.push_back(reason);
            return true;
        };
        t.user_add = [](const tString& name) {
            tString free = name;
            for (int n = 1; std::any_of(device.accounts.begin(), device.accounts.end(),
                                        [&](const webconfig::tAccount& a) { return a.user.name == free; });
                 ++n)
                free = name + tString::fromInt(n);
            addAccount(free, roleUser, 0);
            return true;
        };
        t.user_remove = [](int user) {
            for (auto it = device.accounts.begin(); it != device.accounts.end(); ++it)
                if (it->handle == user) {
                    device.accounts.erase(it);
                    return true;
                }
            return false;
        };
        t.user_ChangeUserName = [](int user, const tString& name) {
            webconfig::tAccount* a = find(user);
            if (!a) return false;
            for (const auto& other : device.accounts)
                if (other.handle != user && other.user.name == name) return false;
            a->user.name = name;
            return true;
        };
        t.user_setRight = [](int user, teUserRight right, bool grant) {
            webconfig::tAccount* a = find(user);
            if (!a) return false;
            a->user.rights = grant ? (a->user.rights | right) : (a->user.rights & ~uint32_t(right));
            return true;
        };
        t.user_setRole = [](int user, teUserRole role) {
            webconfig::tAccount* a = find(user);
            if (!a) return false;
            a->user.role = role;
            return true;
        };
        t.user_changePassword = [](int user, const tString& oldPw, const tString& newPw) {
            webconfig::tAccount* a = find(user);
            if (!a || a->user.passphraseCipher != oldPw || newPw.empty()) return false;
            a->user.passphraseCipher = newPw;
            a->user.pwMatchRules = true;
            return true;
        };
        return t;
    }();
    return m;
}

webconfig::tConfigPageCalls fakeCalls() {
    webconfig::tConfigPageCalls c;
    c.userIsReseller = [](int user) { return roleOf(user) == roleReseller || roleOf(user) == roleLu; };
    c.userAt = [](unsigned index, pk_user* copy, int* handle) {
        if (index >= device.accounts.size()) return false;
        *copy = device.accounts[index].user;
        if (handle) *handle = device.accounts[index].handle;
        return true;
    };
    c.timeZone = [] { return device.timeZone; };
    return c;
}

} // namespace cfgtest
