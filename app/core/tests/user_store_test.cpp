// Web accounts: password storage, log-in, rights, account changes and the
// accounts' place in cfg.xml.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/password_hash.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tString.h"
#include "testsupport/temp_dir.h"

namespace {

// The default passwords are taken from the store itself, so the tests follow whatever it defines.
const char* const kBuiltInPw = tUserStore::BUILTIN_DEFAULT_PASSWORD;
const char* const kAddedPw = tUserStore::ADDED_DEFAULT_PASSWORD;

// Each test gets its own temporary directory. open builds a config on its cfg.xml path without
// reading it, so only the built-in accounts are present.
class Users : public ::testing::Test {
protected:
    std::unique_ptr<pk_config> open() {
        auto c = std::make_unique<pk_config>(path_);
        c->setAnalogInputRoot(dir_.dir("sys"));
        return c;
    }
    std::unique_ptr<pk_config> load(const std::string& body) {
        // Wraps body in the ovra root and writes it as cfg.xml before reading, so each test states
        // only the elements it needs.
        dir_.file("cfg.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovra>" + body + "</ovra>");
        auto c = open();
        EXPECT_TRUE(c->read(dir_.path(), nullptr));
        return c;
    }
    std::unique_ptr<pk_config> reread() {
        // Reads what saveConfig_ left on disk, to check that changes survive a restart.
        auto c = open();
        EXPECT_TRUE(c->read(dir_.path(), nullptr));
        return c;
    }
    std::string saved() const {
        tString text;
        text.loadFromFile(path_.c_str());
        return text;
    }
    // users_get_ts walks the accounts by index, filling in the user and its handle, and fails past
    // the last. 0 means the name was not found, matching the 0 that a failed log-in returns.
    int handleOf(pk_config& c, const std::string& name) {
        pk_user u;
        int h = 0;
        for (unsigned i = 0; c.users_get_ts(i, &u, &h); ++i)
            if (u.name == name) return h;
        return 0;
    }

    testsupport::TempDir dir_;
    // dir_ is declared first, so it is built before this name is taken from it.
    std::string path_ = dir_.name("cfg.xml");
};

TEST(PasswordHash, SaltedFormMatchesOnlyItsPassword) {
    // Each hash starts with the scheme and round count and uses a fresh salt. Two hashes of one
    // password differ, yet both match it.
    const tString a = passwordHash("secret");
    const tString b = passwordHash("secret");
    EXPECT_EQ(a.rfind("pbkdf2-sha256$100000$", 0), 0u) << a;
    EXPECT_NE(a, b);  // fresh salt each time
    EXPECT_EQ(passwordMatches("secret", a), tPasswordMatch::Yes);
    EXPECT_EQ(passwordMatches("secret", b), tPasswordMatch::Yes);
    EXPECT_EQ(passwordMatches("Secret", a), tPasswordMatch::No);
    EXPECT_EQ(passwordMatches("", a), tPasswordMatch::No);
    // The stored text is no password.
    EXPECT_EQ(passwordMatches(a, a), tPasswordMatch::No);
}

TEST(PasswordHash, LegacySha1MatchesInEitherCase) {
    // sha1(true) gives the lower-case hex digest. The legacy form also matches in upper case and
    // answers YesLegacy, not Yes.
    const tString lower = tString("abc").sha1(true);
    EXPECT_EQ(passwordMatches("abc", lower), tPasswordMatch::YesLegacy);
    EXPECT_EQ(passwordMatches("abc", lower.toUpper()), tPasswordMatch::YesLegacy);
    EXPECT_EQ(passwordMatches("abd", lower), tPasswordMatch::No);
    EXPECT_EQ(passwordMatches(lower, lower), tPasswordMatch::No);
}

TEST(PasswordHash, DamagedStoredFormsMatchNothing) {
    const std::string good = passwordHash("pw");
    // "pbkdf2-sha256$" is 14 characters, so the first '$' from index 14 on is the one after the
    // round count. That leaves "$salt$hash" to put behind broken heads.
    const std::string tail = good.substr(good.find('$', 14));  // "$salt$hash"
    // Each row breaks one part: a digest one digit short or not hex, another scheme, and round
    // counts that are zero, negative, huge, just below half or just above twice the own count,
    // overflowing or empty. Then come a salt that is not hex, a hash cut short or lengthened, and
    // a form with no salt and hash.
    const std::string cases[] = {
        "",
        "pw",
        "a9993e364706816aba3e25717850c26c9cd0d89",   // 39 digits
        "g9993e364706816aba3e25717850c26c9cd0d89d",  // not hex
        "pbkdf2-sha1$100000" + tail,
        "pbkdf2-sha256$0" + tail,
        "pbkdf2-sha256$-5" + tail,
        "pbkdf2-sha256$999999999" + tail,
        "pbkdf2-sha256$10000000" + tail,
        "pbkdf2-sha256$49999" + tail,
        "pbkdf2-sha256$200001" + tail,
        "pbkdf2-sha256$1000000000000000000000" + tail,
        "pbkdf2-sha256$$" + tail,
        "pbkdf2-sha256$100000$zz$00",
        good.substr(0, good.size() - 2),
        good + "00",
        "pbkdf2-sha256$100000",
    };
    for (const std::string& stored : cases)
        EXPECT_EQ(passwordMatches("pw", stored), tPasswordMatch::No) << stored;
}

// The stored form of "pw" with the salt 00 over iterations rounds, made
// here without the program's own writer.
std::string storedWithRounds(int iterations) {
    // Calls OpenSSL's PBKDF2 with SHA-256 directly, so the parser is checked against a hash its
    // own writer did not make. The one-byte salt is written as hex "00".
    const unsigned char salt[1] = {0};
    unsigned char hash[32];
    // PKCS5_PBKDF2_HMAC returns 1 on success. The 32-byte output is the SHA-256 size and gives 64
    // hex digits.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC("pw", 2, salt, 1, iterations, EVP_sha256(), sizeof hash, hash), 1);
    std::string hex;
    for (unsigned char b : hash) hex += tString::sprintfmt("%02x", b).c_str();
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$00$" + hex;
}

// Round counts from half to twice the program's own are taken: the bounds
// of what a stored entry may ask of every log-in.
TEST(PasswordHash, RoundsAroundTheOwnCountAreTaken) {
    // These are exactly half and twice the own count. The damaged-form cases show that 49999 and
    // 200001 rounds are refused when the own count is 100000.
    for (int rounds : {PASSWORD_HASH_ITERATIONS / 2, PASSWORD_HASH_ITERATIONS * 2})
        EXPECT_EQ(passwordMatches("pw", storedWithRounds(rounds)), tPasswordMatch::Yes) << rounds;
}

// An entry asking for 10,000,000 rounds (100 times the own count, seconds of
// work for each check) is a damaged entry: refused at once and logged; the
// account opens again once its entry is good.
TEST_F(Users, LongRoundEntryIsRefusedAtOnceAndTheAccountStaysUsable) {
    // The salt and hash are well-formed hex, so only the round count makes this entry damaged.
    const std::string longRounds = "pbkdf2-sha256$10000000$00$" + std::string(64, '0');
    // The remaining attributes of the user element, reused so that both loads describe the same
    // account.
    const std::string account = "\" role=\"2\" rights=\"6\" pwMatchRules=\"true\"/>";
    {
        auto c = load("<users><user name=\"op\" passphraseCipher=\"" + longRounds + account + "</users>");
        DfiLogCapture log;
        const auto start = std::chrono::steady_clock::now();
        // Log-in fails with handle 0. The time bound shows that no hashing ran with the huge
        // count.
        EXPECT_EQ(c->users_authorize_ts("op", "pw"), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(log.contains("cfg: stored password refused as damaged (10000000 rounds, this program writes 100000)"))
            << ::testing::PrintToString(log.lines());
        // The account itself is kept: it can still be managed.
        const int op = handleOf(*c, "op");
        // Refusing the password does not drop the account: it still has a handle and its role.
        ASSERT_NE(op, 0);
        EXPECT_TRUE(c->users_userIsAdmin_ts(op));
    }
    // Loading over the same file, with a freshly written hash and the same attributes, lets the
    // account log in again with its rights.
    auto c = load("<users><user name=\"op\" passphraseCipher=\"" + std::string(passwordHash("pw")) + account +
                  "</users>");
    const int op = c->users_authorize_ts("op", "pw");
    ASSERT_NE(op, 0);
    EXPECT_TRUE(c->users_hasRight_ts(op, teUserRight(rightConfig | rightUpdate)));
}

TEST_F(Users, BuiltInAccountsLogInWithTheDefaultPassword) {
    auto c = open();
    // Distinct accounts get distinct handles. A password other than the default, a name that
    // differs only in case, and the default's own digest used as the password all give 0.
    const int lu = c->users_authorize_ts("lu", kBuiltInPw);
    const int ry = c->users_authorize_ts("ry", kBuiltInPw);
    ASSERT_NE(lu, 0);
    ASSERT_NE(ry, 0);
    EXPECT_NE(lu, ry);
    EXPECT_EQ(c->users_authorize_ts("lu", "!coRvidale@708"), 0);
    EXPECT_EQ(c->users_authorize_ts("LU", kBuiltInPw), 0);
    EXPECT_EQ(c->users_authorize_ts("lu", tString(kBuiltInPw).sha1(true)), 0);

    // The two built-in accounts carry different rights: lu has rightTest, while ry has
    // rightSysImages but not rightTest.
    EXPECT_TRUE(c->users_hasRight_ts(lu, rightTest));
    EXPECT_TRUE(c->users_hasRight_ts(ry, rightSysImages));
    EXPECT_FALSE(c->users_hasRight_ts(ry, rightTest));
    EXPECT_TRUE(c->users_userIsLu_ts(lu));
    EXPECT_FALSE(c->users_userIsLu_ts(ry));
    EXPECT_TRUE(c->users_userIsReseller_ts(ry));
    EXPECT_TRUE(c->users_userIsAdmin_ts(ry));
    // Not chosen by its owner yet: the first log-in goes to the password page.
    EXPECT_FALSE(c->users_pwIsSafe_ts(lu));
    EXPECT_EQ(c->users_getUserName_ts(ry), "ry");
}

TEST_F(Users, RightMaskNeedsEveryBit) {
    auto c = open();
    // A new account starts without rights, so each bit here is set explicitly.
    ASSERT_TRUE(c->users_addUser_ts("op"));
    const int h = handleOf(*c, "op");
    ASSERT_TRUE(c->users_setRight_ts(h, rightConfig, true));
    EXPECT_TRUE(c->users_hasRight_ts(h, rightConfig));
    // hasRight with a combined mask needs all of its bits, not just any one.
    EXPECT_FALSE(c->users_hasRight_ts(h, teUserRight(rightConfig | rightSched)));
    ASSERT_TRUE(c->users_setRight_ts(h, rightSched, true));
    EXPECT_TRUE(c->users_hasRight_ts(h, teUserRight(rightConfig | rightSched)));
    ASSERT_TRUE(c->users_setRight_ts(h, rightConfig, false));
    EXPECT_FALSE(c->users_hasRight_ts(h, rightConfig));
    EXPECT_TRUE(c->users_hasRight_ts(h, rightSched));
}

TEST_F(Users, RolesAnswerAsTheirRank) {
    struct Case {
        teUserRole role;
        bool admin, reseller, lu;
    };
    // Each role answers yes to its own check and to those listed below it. For example,
    // roleReseller is admin and reseller but not lu.
    const Case cases[] = {
        {roleUser, false, false, false},
        {roleAdmin, true, false, false},
        {roleReseller, true, true, false},
        {roleLu, true, true, true},
    };
    auto c = open();
    ASSERT_TRUE(c->users_addUser_ts("x"));
    const int h = handleOf(*c, "x");
    for (const Case& k : cases) {
        ASSERT_TRUE(c->users_setRole_ts(h, k.role));
        EXPECT_EQ(c->users_userIsAdmin_ts(h), k.admin) << k.role;
        EXPECT_EQ(c->users_userIsReseller_ts(h), k.reseller) << k.role;
        EXPECT_EQ(c->users_userIsLu_ts(h), k.lu) << k.role;
    }
}

TEST_F(Users, AddedNamesCountUpFromTheRequestedName) {
    auto c = open();
    // Taken names get 1, 2 and so on appended, giving op, op1 and op2.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c->users_addUser_ts("op"));
    const int op = handleOf(*c, "op"), op1 = handleOf(*c, "op1"), op2 = handleOf(*c, "op2");
    ASSERT_NE(op, 0);
    ASSERT_NE(op1, 0);
    ASSERT_NE(op2, 0);
    // An added account logs in with the added default password. users_pwIsSafe_ts answers false
    // for it, and it is neither admin nor holds rightStartup.
    EXPECT_EQ(c->users_authorize_ts("op2", kAddedPw), op2);
    EXPECT_FALSE(c->users_pwIsSafe_ts(op2));
    EXPECT_FALSE(c->users_userIsAdmin_ts(op2));
    EXPECT_FALSE(c->users_hasRight_ts(op2, rightStartup));
}

TEST_F(Users, PasswordChangeNeedsTheOldPassword) {
    auto c = open();
    ASSERT_TRUE(c->users_addUser_ts("op"));
    const int h = handleOf(*c, "op");
    // A wrong old password, an empty new one and handle 0 are all refused, and the default
    // password keeps working.
    EXPECT_FALSE(c->users_changePassword_ts(h, "wrong", "new-pass"));
    EXPECT_FALSE(c->users_changePassword_ts(h, kAddedPw, ""));
    EXPECT_FALSE(c->users_changePassword_ts(0, kAddedPw, "new-pass"));
    EXPECT_EQ(c->users_authorize_ts("op", kAddedPw), h);
    EXPECT_FALSE(c->users_pwIsSafe_ts(h));

    // After a successful change, users_pwIsSafe_ts answers true and the old password no longer
    // logs in.
    ASSERT_TRUE(c->users_changePassword_ts(h, kAddedPw, "new-pass"));
    EXPECT_TRUE(c->users_pwIsSafe_ts(h));
    EXPECT_EQ(c->users_authorize_ts("op", kAddedPw), 0);
    EXPECT_EQ(c->users_authorize_ts("op", "new-pass"), h);
}

TEST_F(Users, RenameRefusesATakenName) {
    auto c = open();
    ASSERT_TRUE(c->users_addUser_ts("a"));
    ASSERT_TRUE(c->users_addUser_ts("b"));
    const int a = handleOf(*c, "a");
    // Another account's name, including a built-in's, is refused. Keeping the same name is
    // allowed.
    EXPECT_FALSE(c->users_changeUser_ts(a, "b"));
    EXPECT_FALSE(c->users_changeUser_ts(a, "lu"));
    EXPECT_TRUE(c->users_changeUser_ts(a, "a"));
    EXPECT_TRUE(c->users_changeUser_ts(a, "c"));
    EXPECT_EQ(c->users_getUserName_ts(a), "c");
    EXPECT_EQ(c->users_authorize_ts("c", kAddedPw), a);
}

TEST_F(Users, RemovedHandleNeverNamesAnotherAccount) {
    auto c = open();
    ASSERT_TRUE(c->users_addUser_ts("a"));
    const int old = handleOf(*c, "a");
    ASSERT_TRUE(c->users_setRight_ts(old, rightAll, true));
    ASSERT_TRUE(c->users_removeUser_ts(old));
    // A second removal fails. A new account with the same name gets a fresh handle.
    EXPECT_FALSE(c->users_removeUser_ts(old));
    ASSERT_TRUE(c->users_addUser_ts("a"));
    const int now = handleOf(*c, "a");
    EXPECT_NE(now, old);
    EXPECT_NE(now, 0);
    // Every call with the removed handle answers empty or false. The new account does not inherit
    // the rightAll the removed one had.
    EXPECT_EQ(c->users_getUserName_ts(old), "");
    EXPECT_FALSE(c->users_hasRight_ts(old, rightStartup));
    EXPECT_FALSE(c->users_setRole_ts(old, roleLu));
    EXPECT_FALSE(c->users_changeUser_ts(old, "z"));
    EXPECT_FALSE(c->users_pwIsSafe_ts(0));
    EXPECT_FALSE(c->users_hasRight_ts(now, rightStartup));

    pk_user u;
    // A null user pointer fails even at index 0, while a null handle pointer is accepted. Index 2
    // is the added account and 3 is past the end.
    EXPECT_FALSE(c->users_get_ts(0, nullptr, nullptr));
    EXPECT_TRUE(c->users_get_ts(2, &u, nullptr));
    EXPECT_FALSE(c->users_get_ts(3, &u, nullptr));
}

TEST_F(Users, LegacySha1EntryLogsInAndIsUpgraded) {
    // Upper-casing the stored digest checks that the legacy match ignores case.
    const tString legacy = tString("old-pass").sha1(true).toUpper();
    auto c = load("<users><user name=\"op\" passphraseCipher=\"" + legacy +
                  "\" role=\"2\" rights=\"6\" pwMatchRules=\"true\"/></users>");
    // The digest itself, read from some copy of the file, opens nothing.
    EXPECT_EQ(c->users_authorize_ts("op", legacy), 0);
    // A failed attempt changes nothing, so no save is required.
    EXPECT_FALSE(c->savingConfigRequired());
    const int h = c->users_authorize_ts("op", "old-pass");
    ASSERT_NE(h, 0);
    EXPECT_TRUE(c->users_userIsAdmin_ts(h));
    EXPECT_TRUE(c->users_hasRight_ts(h, teUserRight(rightConfig | rightUpdate)));
    EXPECT_TRUE(c->users_pwIsSafe_ts(h));
    // A successful legacy log-in re-stores the password in the salted form and marks the config
    // for saving.
    EXPECT_TRUE(c->savingConfigRequired());
    ASSERT_TRUE(c->saveConfig_());
    // Neither case of the old digest is left in the saved file.
    EXPECT_EQ(saved().find(legacy), std::string::npos);
    EXPECT_EQ(tString(saved()).toLower().find(legacy.toLower()), std::string::npos);
    EXPECT_NE(saved().find("pbkdf2-sha256$"), std::string::npos);

    auto again = reread();
    const int h2 = again->users_authorize_ts("op", "old-pass");
    ASSERT_NE(h2, 0);
    // Read back, the account logs in with the new form and needs no further saving.
    EXPECT_FALSE(again->savingConfigRequired());
    EXPECT_TRUE(again->users_userIsAdmin_ts(h2));
}

TEST_F(Users, FileAccountsKeepOrderAndDefaults) {
    // The file account shares the name lu with a built-in, and the second user element has no
    // attributes.
    auto c = load("<users><user name=\"lu\" passphraseCipher=\"" + passwordHash("mine") +
                  "\"/><user/></users>");
    pk_user u;
    int h = 0;
    // File accounts follow the two built-ins from index 2 in file order. Missing attributes
    // default to roleUser, no rights, pwMatchRules false and persist true.
    ASSERT_TRUE(c->users_get_ts(2, &u, &h));
    EXPECT_EQ(u.name, "lu");
    EXPECT_EQ(u.role, uint32_t(roleUser));
    EXPECT_EQ(u.rights, 0u);
    EXPECT_FALSE(u.pwMatchRules);
    EXPECT_TRUE(u.persist);
    // The first account whose name and password both match.
    EXPECT_EQ(c->users_authorize_ts("lu", "mine"), h);
    // The same name with the built-in password gives the built-in lu, whose handle handleOf finds
    // first.
    EXPECT_EQ(c->users_authorize_ts("lu", kBuiltInPw), handleOf(*c, "lu"));
    ASSERT_TRUE(c->users_get_ts(3, &u, nullptr));
    EXPECT_EQ(u.name, "");
    // The attribute-less account has an empty name, and an empty name and password log no one in.
    EXPECT_EQ(c->users_authorize_ts("", ""), 0);
}

TEST_F(Users, ChangedPasswordsSurviveARestart) {
    {
        // An empty root means nothing is stored for the built-ins yet.
        auto c = load("");
        ASSERT_TRUE(c->users_addUser_ts("op"));
        ASSERT_TRUE(c->users_changePassword_ts(handleOf(*c, "op"), kAddedPw, "op-pass"));
        const int lu = c->users_authorize_ts("lu", kBuiltInPw);
        ASSERT_TRUE(c->users_changePassword_ts(lu, kBuiltInPw, "lu-pass"));
        // The built-in lu is renamed after its password change.
        ASSERT_TRUE(c->users_changeUser_ts(lu, "renamed"));
        EXPECT_TRUE(c->savingConfigRequired());
        ASSERT_TRUE(c->saveConfig_());
    }
    const std::string text = saved();
    // The built-in lu is not written as a user element, the new name is not saved, and the plain
    // password never appears in the file.
    EXPECT_EQ(text.find("<user name=\"lu\""), std::string::npos);
    EXPECT_EQ(text.find("renamed"), std::string::npos);
    EXPECT_EQ(text.find("lu-pass"), std::string::npos);

    auto c = reread();
    // After the restart lu is found by its original name, with the changed password and still the
    // lu role.
    const int lu = c->users_authorize_ts("lu", "lu-pass");
    ASSERT_NE(lu, 0);
    EXPECT_EQ(c->users_authorize_ts("lu", kBuiltInPw), 0);
    EXPECT_TRUE(c->users_pwIsSafe_ts(lu));
    EXPECT_TRUE(c->users_userIsLu_ts(lu));
    // Still exactly the two built-in accounts and the added one.
    pk_user u;
    // Index 2 is op and there is no index 3, so the built-in lu was not saved as an extra account.
    EXPECT_TRUE(c->users_get_ts(2, &u, nullptr));
    EXPECT_EQ(u.name, "op");
    EXPECT_FALSE(c->users_get_ts(3, &u, nullptr));
    // ry was not changed and keeps the default.
    EXPECT_NE(c->users_authorize_ts("ry", kBuiltInPw), 0);
    EXPECT_NE(c->users_authorize_ts("op", "op-pass"), 0);
}

TEST_F(Users, StoredPasswordForAnUnknownBuiltInIsIgnored) {
    // Passwords for built-ins are read from builtinUsers. The entry for the unknown name root
    // makes no account and opens nothing, and ry's entry without a password keeps the default.
    auto c = load("<builtinUsers><account name=\"root\" passphraseCipher=\"" + passwordHash("x") +
                  "\"/><account name=\"ry\"/></builtinUsers>");
    EXPECT_EQ(c->users_authorize_ts("root", "x"), 0);
    EXPECT_NE(c->users_authorize_ts("ry", kBuiltInPw), 0);
    pk_user u;
    EXPECT_FALSE(c->users_get_ts(2, &u, nullptr));
}

} // namespace

TEST_F(Users, SessionStampChangesWithRightsRolePasswordAndRemoval) {
    auto c = open();
    ASSERT_TRUE(c->users_addUser_ts("op"));
    const int h = handleOf(*c, "op");
    // The stamp is not empty, stays the same while nothing changes, and does not contain the
    // default password.
    tString stamp = c->users_sessionStamp_ts(h);
    ASSERT_FALSE(stamp.empty());
    EXPECT_EQ(c->users_sessionStamp_ts(h), stamp);
    EXPECT_EQ(stamp.find(tUserStore::ADDED_DEFAULT_PASSWORD), tString::npos);
    // A right change, a role change and a password change must each give a stamp different from
    // the one before.
    const std::function<bool()> changes[] = {
        [&] { return c->users_setRight_ts(h, rightLog, true); },
        [&] { return c->users_setRole_ts(h, roleAdmin); },
        [&] { return c->users_changePassword_ts(h, tUserStore::ADDED_DEFAULT_PASSWORD, "n3w-Pass!"); },
    };
    for (const auto& change : changes) {
        ASSERT_TRUE(change());
        const tString next = c->users_sessionStamp_ts(h);
        EXPECT_NE(next, stamp);
        stamp = next;
    }
    ASSERT_TRUE(c->users_removeUser_ts(h));
    // After removal, the handle's stamp is empty.
    EXPECT_EQ(c->users_sessionStamp_ts(h), "");
}
