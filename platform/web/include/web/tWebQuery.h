#pragma once
// The key=value pairs of a URL query string ("a=1&b=x%20y"), decoded.  The
// text comes from a browser, so anything is accepted: a broken escape is
// kept as it stands, a pair without "=" has an empty value, and the first
// pair of a key wins.
#include "kt/tString.h"

class tWebQuery {
public:
    explicit tWebQuery(const char* query);
    // The decoded value of key; empty when the query does not have it.
    tString value(const char* key) const;
    // The whole decoded value as a number, else def (a missing field too).
    int valueIntDef(const char* key, int def) const;
    bool valuePresent(const char* key) const;
    // A browser sends a checkbox only when it is ticked ("on" or any value).
    bool checkboxChecked(const char* key) const { return valuePresent(key); }

    static tString decode(const tString& text);

private:
    tStringMap values_;
};
