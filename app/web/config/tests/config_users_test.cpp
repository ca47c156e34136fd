// The user section and its actions: who may add, change and remove whom,
// the role mapping, and the password change of the session's own user.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "webconfig/password_rules.h"
#include "webconfig/pk_wa_configUsers.h"
#include "webconfig/pk_wp_configPassword.h"

namespace {

using cfgtest::account;
using cfgtest::addAccount;
using cfgtest::device;
using cfgtest::has;

// Five listed accounts: two administrators with different rights, a plain user, a reseller and an
// lu account, added in that order.
class ConfigUsers : public cfgtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        admin = addAccount("anna", roleAdmin, rightAll);
        admin2 = addAccount("bert", roleAdmin, rightConfig);
        user = addAccount("carl", roleUser, rightConfig | rightLog);
        reseller = addAccount("dora", roleReseller, rightAll);
        maker = addAccount("emil", roleLu, rightAll);
    }
public:
    // These members are public so that the case tables can name them as pointers to members of
    // ConfigUsers.
    webconfig::tConfigPageCalls calls = cfgtest::fakeCalls();
    pk_wa_configUserAdd add{nullptr, &cfgtest::fakeMethods(), calls};
    pk_wa_configUserRemove remove{nullptr, &cfgtest::fakeMethods(), calls};
    pk_wa_configUserChange change{nullptr, &cfgtest::fakeMethods(), calls};
    int admin = 0, admin2 = 0, user = 0, reseller = 0, maker = 0;
};

// name=…&userId=…&role=… and the checked right boxes.
tString changeQuery(const tString& name, int target, const tString& role, uint32_t rights) {
    // Adds one field=on per right column whose bit is set in rights. Unset rights send nothing, as
    // unchecked boxes would.
    tString q = "name=" + name + "&userId=" + tString::fromInt(target) + "&role=" + role;
    for (const webconfig::tRightColumn& c : webconfig::kRightColumns)
        if (rights & c.right) q += tString("&") + c.field + "=on";
    return q;
}

TEST_F(ConfigUsers, OnlyAdministratorsWithTheConfigurationRightAreAdmitted) {
    EXPECT_TRUE(change.allowedFor(admin));
    EXPECT_TRUE(add.allowedFor(reseller));
    EXPECT_TRUE(remove.allowedFor(maker));
    EXPECT_FALSE(change.allowedFor(user));  // holds the right, but no administrator
    const int noRight = addAccount("fritz", roleAdmin, rightLog);
    EXPECT_FALSE(add.allowedFor(noRight));
    // Handle 0 is not listed, so it falls back to the device record's plain user role with no
    // rights.
    EXPECT_FALSE(remove.allowedFor(0));
}

TEST_F(ConfigUsers, RemovalsByRole) {
    struct Case {
        const char* what;
        int ConfigUsers::*requester;
        int ConfigUsers::*target;
        bool removed;
    };
    const Case cases[] = {
        {"administrator removes a user", &ConfigUsers::admin, &ConfigUsers::user, true},
        {"administrator removes another administrator", &ConfigUsers::admin, &ConfigUsers::admin2, true},
        {"administrator removes itself", &ConfigUsers::admin, &ConfigUsers::admin, false},
        {"administrator removes a reseller", &ConfigUsers::admin, &ConfigUsers::reseller, false},
        {"administrator removes the maker service", &ConfigUsers::admin, &ConfigUsers::maker, false},
        {"reseller removes an administrator", &ConfigUsers::reseller, &ConfigUsers::admin, true},
        {"reseller removes the maker service", &ConfigUsers::reseller, &ConfigUsers::maker, false},
        {"maker service removes a reseller", &ConfigUsers::maker, &ConfigUsers::reseller, true},
        {"maker service removes itself", &ConfigUsers::maker, &ConfigUsers::maker, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again so each case starts from the five accounts, unaffected by an earlier
        // removal. Handles change each time, which is why the cases hold member pointers.
        SetUp();
        const int target = this->*c.target;
        remove.handle(this->*c.requester, ("userId=" + tString::fromInt(target)).c_str());
        EXPECT_EQ(account(target) == nullptr, c.removed);
        EXPECT_EQ(device.saves.size(), c.removed ? 1u : 0u);
        // Every refused removal adds exactly one footer message carrying the refusal prefix.
        if (!c.removed) {
            ASSERT_EQ(device.footer.size(), 1u);
            EXPECT_TRUE(device.footer[0].startsWith("removing user refused: "));
        }
    }
}

TEST_F(ConfigUsers, TheLastAdministratorStays) {
    device.accounts.clear();
    const int only = addAccount("anna", roleAdmin, rightAll);
    const int plain = addAccount("carl", roleUser, 0);
    device.role = roleLu;  // the built-in maker service account, not listed
    // Handle 4 is not listed, so the requester's role comes from device.role.
    remove.handle(4, ("userId=" + tString::fromInt(only)).c_str());
    EXPECT_NE(account(only), nullptr);
    // Demoting the only administrator is refused, just as removing it was.
    change.handle(4, changeQuery("anna", only, "user", rightAll).c_str());
    EXPECT_EQ(account(only)->user.role, roleAdmin);
    EXPECT_EQ(device.footer.back(), "changing user refused: the last administrator cannot be demoted");
    // A second administrator makes the demotion possible.
    change.handle(4, changeQuery("carl", plain, "admin", 0).c_str());
    change.handle(4, changeQuery("anna", only, "user", rightAll).c_str());
    EXPECT_EQ(account(only)->user.role, roleUser);
}

TEST_F(ConfigUsers, NobodyChangesTheirOwnRoleOrRights) {
    // Demoting oneself is refused, and so is dropping one's own configuration right; neither
    // change saves.
    change.handle(admin, changeQuery("anna", admin, "user", rightAll).c_str());
    EXPECT_EQ(account(admin)->user.role, roleAdmin);
    change.handle(admin, changeQuery("anna", admin, "admin", rightAll & ~rightConfig).c_str());
    EXPECT_EQ(account(admin)->user.rights, uint32_t(rightAll));
    EXPECT_EQ(device.saves.size(), 0u);
    // Renaming oneself with role and rights as they are is fine.
    change.handle(admin, changeQuery("annette", admin, "admin", rightAll).c_str());
    EXPECT_EQ(account(admin)->user.name, "annette");
    EXPECT_EQ(device.saves, tStringList({"user cfg"}));
}

TEST_F(ConfigUsers, RoleTextsMapToRoles) {
    struct Case {
        const char* what;
        int ConfigUsers::*requester;
        int ConfigUsers::*target;
        const char* text;
        uint32_t role;
    };
    // "lu" is kept only when the requester is lu; an administrator sending it gets a plain user.
    // "reseller" is kept only on a row that is already a reseller, and unknown text gives a plain
    // user.
    const Case cases[] = {
        {"user made administrator", &ConfigUsers::admin, &ConfigUsers::user, "admin", roleAdmin},
        {"administrator made user", &ConfigUsers::admin, &ConfigUsers::admin2, "user", roleUser},
        {"lu from an administrator", &ConfigUsers::admin, &ConfigUsers::user, "lu", roleUser},
        {"lu from the maker service", &ConfigUsers::maker, &ConfigUsers::user, "lu", roleLu},
        {"reseller row saved as shown", &ConfigUsers::maker, &ConfigUsers::reseller, "reseller", roleReseller},
        {"reseller text for a user", &ConfigUsers::maker, &ConfigUsers::user, "reseller", roleUser},
        {"unknown text", &ConfigUsers::admin, &ConfigUsers::user, "root", roleUser},
        {"maker row saved by the maker", &ConfigUsers::maker, &ConfigUsers::maker, "lu", roleLu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const int target = this->*c.target;
        // The current name and rights are sent back unchanged, so the role text is the only
        // difference.
        const pk_user before = account(target)->user;
        change.handle(this->*c.requester, changeQuery(before.name, target, c.text, before.rights).c_str());
        EXPECT_EQ(account(target)->user.role, c.role);
    }
}

TEST_F(ConfigUsers, ChangeSetsTheTableRightsAndKeepsOthers) {
    // accounts[2] is carl. The sent sched and images bits are set and configuration is cleared,
    // while rightTest survives even though it is not sent.
    device.accounts[2].user.rights = rightConfig | rightTest;
    change.handle(admin, changeQuery("carla", user, "user", rightSched | rightImages).c_str());
    EXPECT_EQ(account(user)->user.name, "carla");
    EXPECT_EQ(account(user)->user.rights, uint32_t(rightSched | rightImages | rightTest));
    EXPECT_EQ(device.footer, tStringList({"user data successful changed"}));
}

TEST_F(ConfigUsers, NobodyGrantsARightTheyDoNotHold) {
    // bert administers with the configuration right only; carl holds the
    // configuration and log rights.
    change.handle(admin2, changeQuery("carl", user, "user", rightConfig | rightLog | rightUpdate).c_str());
    EXPECT_EQ(account(user)->user.rights, uint32_t(rightConfig | rightLog));
    EXPECT_EQ(device.footer.back(), "changing user refused: a right you do not hold");
    const int fresh = addAccount("newUser", roleUser, 0);
    // bert holds neither update nor log, so the fresh account stays without rights. No refused
    // change saves.
    change.handle(admin2, changeQuery("newUser", fresh, "user", rightUpdate | rightLog).c_str());
    EXPECT_EQ(account(fresh)->user.rights, 0u);
    EXPECT_EQ(device.saves.size(), 0u);
    // A right the account holds already may stay or go; one the requester
    // holds may be granted.
    change.handle(admin2, changeQuery("carl", user, "user", rightLog).c_str());
    EXPECT_EQ(account(user)->user.rights, uint32_t(rightLog));
    change.handle(admin2, changeQuery("newUser", fresh, "user", rightConfig).c_str());
    EXPECT_EQ(account(fresh)->user.rights, uint32_t(rightConfig));
    // anna holds every right, so she may grant rights that bert could not.
    change.handle(admin, changeQuery("newUser", fresh, "user", rightUpdate | rightLog).c_str());
    EXPECT_EQ(account(fresh)->user.rights, uint32_t(rightUpdate | rightLog));
}

TEST_F(ConfigUsers, DuplicateOrEmptyNamesChangeNothing) {
    // "bert" is already taken, so the whole change is refused and the admin role is not applied
    // either.
    change.handle(admin, changeQuery("bert", user, "admin", 0).c_str());
    EXPECT_EQ(account(user)->user.name, "carl");
    EXPECT_EQ(account(user)->user.role, roleUser);
    EXPECT_EQ(device.footer.back(), "user with this name allready exists");
    // A name made of a single space is invalid, and handle 999 has no account.
    change.handle(admin, changeQuery("%20", user, "user", 0).c_str());
    EXPECT_EQ(account(user)->user.name, "carl");
    EXPECT_EQ(device.footer.back(), "changing user refused: invalid name");
    change.handle(admin, changeQuery("x", 999, "user", 0).c_str());
    EXPECT_EQ(device.footer.back(), "changing user refused: no such user");
}

TEST_F(ConfigUsers, AddNumbersTheNewUser) {
    // Three adds from one administrator land at positions 5 to 7 with numbered names, the user
    // role and no rights; each add saves.
    for (int i = 0; i < 3; ++i) add.handle(admin, "");
    ASSERT_EQ(device.accounts.size(), 8u);
    EXPECT_EQ(device.accounts[5].user.name, "newUser");
    EXPECT_EQ(device.accounts[6].user.name, "newUser1");
    EXPECT_EQ(device.accounts[7].user.name, "newUser2");
    EXPECT_EQ(device.accounts[7].user.role, roleUser);
    EXPECT_EQ(device.accounts[7].user.rights, 0u);
    EXPECT_EQ(device.saves, tStringList({"user add", "user add", "user add"}));
}

TEST_F(ConfigUsers, TableOnlyForAdministratorsWithTheirRowRoles) {
    // A plain-user viewer gets only the password form; an administrator viewer gets the table with
    // add and change forms.
    device.role = roleUser;
    tString section = frame().userManagement(viewer());
    EXPECT_TRUE(has(section, "/config/userChangePassword.act"));
    EXPECT_FALSE(has(section, "/config/userChange.act"));

    device.role = roleAdmin;
    section = frame().userManagement(viewer());
    EXPECT_TRUE(has(section, "<option selected=\"selected\">reseller</option>"));
    EXPECT_TRUE(has(section, "<option selected=\"selected\">lu</option>"));  // the maker row shows its own role
    EXPECT_TRUE(has(section, "/config/userAdd.act"));
    EXPECT_TRUE(has(section, "name=\"userId\" type=\"hidden\" value=\"" + tString::fromInt(maker) + "\""));
}

TEST_F(ConfigUsers, TableEscapesUserNames) {
    device.role = roleAdmin;
    // carl's name carries markup, which must appear escaped inside the value attribute.
    device.accounts[2].user.name = "\"><script>";
    const tString section = frame().userManagement(viewer());
    EXPECT_FALSE(has(section, "<script>"));
    EXPECT_TRUE(has(section, "value=\"&quot;&gt;&lt;script&gt;\""));
}

class ConfigPassword : public ConfigUsers {
protected:
    // The password action is built without the page calls.
    pk_wa_configUserChangePassword action{nullptr, &cfgtest::fakeMethods()};
};

TEST_F(ConfigPassword, ChangesOnlyTheSessionUsersPassword) {
    device.accounts[0].user.passphraseCipher = "old";
    device.accounts[2].user.passphraseCipher = "old";
    // The posted userId names another user; the session's user is changed.
    const tString body = "oldPw=old&newPw=Abcdefghij%2B1&newPwConf=Abcdefghij%2B1&userId=" + tString::fromInt(admin);
    // The first argument is the session's handle, and the userId in the body is ignored. The %2B
    // arrives as '+' in the stored password.
    EXPECT_EQ(action.change(user, body, false), "changing user password successful");
    EXPECT_EQ(account(user)->user.passphraseCipher, "Abcdefghij+1");
    EXPECT_EQ(account(admin)->user.passphraseCipher, "old");
    EXPECT_EQ(device.saves, tStringList({"user pw"}));
}

TEST_F(ConfigPassword, RefusalsNameTheFailedRule) {
    device.accounts[2].user.passphraseCipher = "old";
    struct Case {
        const char* newPw;
        const char* repetition;
        tePkLangPhrase rule;  // 0: the old password is wrong
    };
    // Each case breaks one rule and expects that rule's phrase after the failure prefix. An empty
    // password reports the same phrase as the first case.
    const Case cases[] = {
        {"Abc-12345", "Abc-12345", 649},          {"ABCDEFGHIJ-1", "ABCDEFGHIJ-1", 650},
        {"abcdefghij-1", "abcdefghij-1", 651},    {"Abcdefghijk1", "Abcdefghijk1", 652},
        {"Abcdefghij-1", "Abcdefghij-2", 653},    {"", "", 649},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newPw);
        const tString body = tString("oldPw=old&newPw=") + c.newPw + "&newPwConf=" + c.repetition;
        EXPECT_EQ(action.change(user, body, false), "changing user password FAILED: " + pk_lang::get(c.rule));
        EXPECT_EQ(account(user)->user.passphraseCipher, "old");
    }
    // A wrong old password yields the bare failure message with no rule phrase.
    EXPECT_EQ(action.change(user, "oldPw=wrong&newPw=Abcdefghij%2B1&newPwConf=Abcdefghij%2B1", false),
              "changing user password FAILED");
    EXPECT_TRUE(device.saves.empty());
}

TEST_F(ConfigPassword, LongBodiesAreRefusedWhole) {
    device.accounts[2].user.passphraseCipher = "old";
    // With the last argument true, even a correct body is refused without a rule phrase and
    // nothing changes.
    EXPECT_EQ(action.change(user, "oldPw=old&newPw=Abcdefghij%2B1&newPwConf=Abcdefghij%2B1", true),
              "changing user password FAILED");
    EXPECT_EQ(account(user)->user.passphraseCipher, "old");
    // A long password within the limit is taken.
    const tString pw = "Aa+" + tString(1500, 'x');
    EXPECT_EQ(action.change(user, "oldPw=old&newPw=" + pw + "&newPwConf=" + pw, false),
              "changing user password successful");
}

TEST_F(ConfigPassword, RulesCountCharactersNotBytes) {
    // Eleven characters in 20 bytes.
    tString eleven;
    for (int i = 0; i < 9; ++i) eleven += "\xc3\xa4";
    eleven += "Aa";
    // The string is 20 bytes long yet is expected to fail the same rule as the short password in
    // the refusal cases.
    EXPECT_EQ(webconfig::failedPasswordRule(eleven, eleven), 649u);
    // One two-byte letter plus twelve ASCII characters passes every rule, so the result is 0.
    EXPECT_EQ(webconfig::failedPasswordRule("\xc3\x84" + tString("bcdefghijk1A"), "\xc3\x84" + tString("bcdefghijk1A")),
              0u);
}

TEST_F(ConfigPassword, DialogListsTheRules) {
    // Each rule must start as clsPwFalse, and the form must be wired to the checkPw and
    // completePwSubmit handlers.
    const tString dialog = userManagementChPwDialog(nullptr);
    for (const char* id : {"idPwRuleLen12", "idPwRuleLowerCase", "idPwRuleUpperCase", "idPwRuleSpecialCharacter",
                           "idPwRuleMatchRepitition"})
        EXPECT_TRUE(has(dialog, tString("<li id=\"") + id + "\" class=\"clsPwFalse\">")) << id;
    EXPECT_TRUE(has(dialog, "onsubmit=\"return completePwSubmit();\" method=\"post\""));
    EXPECT_TRUE(has(dialog, "onkeyup=\"checkPw();\""));
}

} // namespace
