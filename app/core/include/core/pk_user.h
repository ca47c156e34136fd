#pragma once
// A web account as the configuration store keeps it.
#include <cstdint>

#include "kt/tString.h"

enum teUserRole : uint32_t {
    roleUser = 1,
    roleAdmin = 2,
    roleReseller = 64,
    roleLu = 73,
};

// A test of a mask succeeds only when the account holds every bit of it.
enum teUserRight : uint32_t {
    rightStartup = 1,
    rightConfig = 2,
    rightUpdate = 4,
    rightSched = 8,
    rightLog = 16,
    rightEvents = 32,
    rightImages = 64,
    rightSysImages = 256,
    rightTest = 0x800000,
    rightAll = 0xffffff,
};

struct pk_user {
    tString name;              // compared exactly
    tString passphraseCipher;  // stored password hash (see password_hash.h); empty: none
    bool persist = false;      // written to cfg.xml; false for the built-in accounts
    bool pwMatchRules = false; // the owner has chosen the password
    uint32_t role = roleUser;
    uint32_t rights = 0;
};
