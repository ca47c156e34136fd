/*
 * Fakes the controller's methods table and the config page's store calls over one global
 * tFakeDevice record. A test seeds fields of that record, runs a page section or an action, and
 * then reads back what was stored, saved or raised. Account lookups go through find by handle. A
 * handle that is not listed falls back to the device's own role and rights. The methods table is
 * built once as a static, so an entry a fixture replaces stays replaced for every later user of
 * the table.
 */
#include "config_test_device.h"

#include "core/tFrameList.h"

namespace cfgtest {

// The single shared record. DeviceTest::SetUp assigns a fresh tFakeDevice to it before each test.
tFakeDevice device;

namespace {

bool isAdmin(uint32_t role) { return webconfig::isAdminRole(role); }

// Linear scan by handle. The pointer points into device.accounts, so it stays valid only until
// that vector is next grown or erased from.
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

// Never reset between tests, so handles are unique across a whole run. Small numbers such as 0 or
// 4 never name a listed account.
int nextHandle = 100;

} // namespace

// Accounts are appended in call order, which fixes their positions in device.accounts; tests index
// accounts[2] and similar by that order.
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

// Returns nullptr when no account has the handle, which is how tests check that a removal
// happened.
const webconfig::tAccount* account(int handle) { return find(handle); }

tstPkGeneralMethods& fakeMethods() {
    // Built once by an immediately called lambda. No entry captures anything, so each one reads
    // the global record as it is at call time.
    static tstPkGeneralMethods m = [] {
        tstPkGeneralMethods t;
        t.user_hasRight = [](int user, teUserRight r) {
            const webconfig::tAccount* a = find(user);
            // True only if every bit of r is set, taken from the account's rights or, for an
            // unlisted handle, from device.rights.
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
        // Only a footer message with exactly one argument goes to footer. Every other event,
        // including a footer message with a different argument count, is recorded in events with
        // its arguments.
        t.addDeviceEvent = [](tePkEvent event, const tStringList& args) {
            if (event == PK_EVENT_WEB_FOOTER_MESSAGE && args.size() == 1)
                device.footer.push_back(args[0]);
            else
                device.events.emplace_back(event, args);
            return true;
        };
        t.saveConfig = [](const char* reason) {
            device.saves.push_back(reason);
            return true;
        };
        t.user_add = [](const tString& name) {
            tString free = name;
            // Appends 1, 2, … until no account has the name, so three adds give "newUser",
            // "newUser1" and "newUser2".
            for (int n = 1; std::any_of(device.accounts.begin(), device.accounts.end(),
                                        [&](const webconfig::tAccount& a) { return a.user.name == free; });
                 ++n)
                free = name + tString::fromInt(n);
            addAccount(free, roleUser, 0);
            return true;
        };
        t.user_remove = [](int user) {
            // Returns right after the erase, because the iterator is invalid once erase has run.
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
            // Only another account's name blocks the rename, so renaming an account to its current
            // name succeeds.
            for (const auto& other : device.accounts)
                if (other.handle != user && other.user.name == name) return false;
            a->user.name = name;
            return true;
        };
        t.user_setRight = [](int user, teUserRight right, bool grant) {
            webconfig::tAccount* a = find(user);
            if (!a) return false;
            // Granting ORs the bit in and revoking masks it out; all other rights bits stay as
            // they were.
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
            // Compares the old password as a plain string against the seeded value. An empty new
            // password fails. A successful change also sets pwMatchRules.
            if (!a || a->user.passphraseCipher != oldPw || newPw.empty()) return false;
            a->user.passphraseCipher = newPw;
            a->user.pwMatchRules = true;
            return true;
        };
        t.getFallbackConfig = [](tFallbackConfig* f) { *f = device.fallback; };
        t.setFallbackConfig = [](tFallbackConfig* f) { device.fallback = *f; };
        // Ids are handed out from 1 in device.frames order, and the bool argument is ignored.
        // Example: frames {"left","right"} give ids 1 and 2 and a return of 2.
        t.getFrameList = [](tFrameList* out, bool) {
            out->clear();
            uint32_t id = 0;
            for (const tString& name : device.frames) out->add(name, ++id);
            return static_cast<int>(out->count());
        };
        t.listAvailableImages = [](bool) { return device.images; };
        t.get_globalBool = [](teCfgValueBool i) { return device.globalBools[i]; };
        t.set_globalBool = [](teCfgValueBool i, bool v) { device.globalBools[i] = v; };
        t.get_globalInt = [](teCfgVlaueInt i) { return device.globalInts[i]; };
        t.set_globalInt = [](teCfgVlaueInt i, int v) { device.globalInts[i] = v; };
        t.getHwCfg = [](tHwConfig* hw) {
            *hw = device.hw;
            return true;
        };
        t.getLogConfig = [](tLogConfig* l) { *l = device.log; };
        t.opMode = [] { return device.opMode; };
        t.getUpdateParameter = [](tUpdateParameter* u) {
            *u = device.update;
            return 1;
        };
        t.setUpdateParameter = [](tUpdateParameter* u) {
            device.update = *u;
            return true;
        };
        t.daylyUpdateTime = [] { return static_cast<int>(device.dailyUpdate); };
        t.sleep_getOptions = [] { return device.sleep; };
        t.sleep_setOptions = [](tstSleepOpt o) { device.sleep = o; };
        return t;
    }();
    return m;
}

webconfig::tConfigPageCalls fakeCalls() {
    webconfig::tConfigPageCalls c;
    // The lu role also counts as a reseller here.
    c.userIsReseller = [](int user) { return roleOf(user) == roleReseller || roleOf(user) == roleLu; };
    // The handle is written only when a pointer is given. An index at or past the account count
    // returns false and copies nothing.
    c.userAt = [](unsigned index, pk_user* copy, int* handle) {
        if (index >= device.accounts.size()) return false;
        *copy = device.accounts[index].user;
        if (handle) *handle = device.accounts[index].handle;
        return true;
    };
    c.timeZone = [] { return device.timeZone; };
    c.syncSettings = [](tePkSyncRole* role, tString* ip, uint16_t* port) {
        *role = device.syncRole;
        *ip = device.syncSourceIp;
        *port = device.syncPort;
    };
    c.setOperatingMode = [](tePkDeviceOperationMode mode) { device.opMode = mode; };
    c.slideshowInterval = [] { return device.slideInterval; };
    c.setSlideshowInterval = [](uint16_t s) { device.slideInterval = s; };
    c.updateValues = [](int8_t minTemp, uint32_t time, uint8_t balance, int8_t updateTemp) {
        // minTemp is clamped from below at -25 and updateTemp from above at 25. For example, -30
        // is stored as -25 and 30 as 25; all other values pass unchanged.
        device.update.minTemp = minTemp < -25 ? int8_t(-25) : minTemp;
        device.dailyUpdate = time;
        device.update.balanceTime = balance;
        device.update.updateTemp = updateTemp > 25 ? int8_t(25) : updateTemp;
    };
    // All four slot calls check the index first; an out-of-range index returns false and leaves
    // slots untouched.
    c.timeSlotGet = [](unsigned i, tTimeSlot* out) {
        if (i >= device.slots.size()) return false;
        *out = device.slots[i];
        return true;
    };
    c.timeSlotAdd = [](const tTimeSlot& s) {
        device.slots.push_back(s);
        return true;
    };
    c.timeSlotSet = [](unsigned i, const tTimeSlot& s) {
        if (i >= device.slots.size()) return false;
        device.slots[i] = s;
        return true;
    };
    c.timeSlotRemove = [](unsigned i) {
        if (i >= device.slots.size()) return false;
        device.slots.erase(device.slots.begin() + i);
        return true;
    };
    return c;
}

} // namespace cfgtest
