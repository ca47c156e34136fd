#pragma once
// Data-link settings of common operators, offered by the web page to fill
// in the mobile settings.

struct tApnPreset {
    const char* label;
    const char* apn;
    const char* dialString;
    const char* userName;
    const char* password;
    const char* creditQuery;
};

unsigned mobile_apn_count();
// Null past the last.
const tApnPreset* mobile_apn_getApn(unsigned index);
