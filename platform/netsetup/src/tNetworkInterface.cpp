#include "tNetworkInterface.h"

#include "kt/log.h"

namespace {

// A tab stays on its line; every other control character is refused.
bool hasControlCharacter(const tString& v) {
    for (unsigned char c : v) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    }
    return false;
}

// The file trims every line and joins a line ending in a backslash with the
// next one: such a value would read back as another one, and a backslash
// would swallow the stanza's next option.
bool readsBackAsWritten(const tString& v) {
    if (v.empty()) return true;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !blank(v.front()) && !blank(v.back()) && v.back() != '\\';
}

} // namespace

const char* tNetworkInterface::methodName(teMethod method) {
    switch (method) {
    case eMethodDhcp: return "dhcp";
    case eMethodStatic: return "static";
    case eMethodAccessPoint: return "accesspoint";
    case eMethodOther: break;
    }
    return "";
}

tString tNetworkInterface::methodName() const {
    return method_ == eMethodOther ? otherMethod_ : tString(methodName(method_));
}

void tNetworkInterface::setMethod(teMethod method) {
    // Another method has no name to write but the one read from the file.
    if (method == eMethodOther) return;
    method_ = method;
    otherMethod_.clear();
}

bool tNetworkInterface::setMethodByName(const tString& name) {
    for (teMethod m : {eMethodDhcp, eMethodStatic, eMethodAccessPoint}) {
        if (name == methodName(m)) {
            setMethod(m);
            return true;
        }
    }
    kt::logf("netsetup: %s: unknown method \"%s\" not taken", name_.c_str(),
             hasControlCharacter(name) ? "(with control characters)" : name.c_str());
    return false;
}

bool tNetworkInterface::setValue(tString& field, const tString& value, const char* what) {
    if (hasControlCharacter(value)) {
        kt::logf("netsetup: %s: %s with a control character refused", name_.c_str(), what);
        return false;
    }
    if (!readsBackAsWritten(value)) {
        kt::logf("netsetup: %s: %s with a blank at an end or a backslash at the end refused", name_.c_str(), what);
        return false;
    }
    field = value;
    return true;
}

bool tNetworkInterface::addPostUp(const tString& command) {
    tString checked;
    if (!setValue(checked, command, "post-up")) return false;
    postUp_.push_back(checked);
    return true;
}

bool tNetworkInterface::addOtherOption(const tString& line) {
    tString checked;
    if (!setValue(checked, line, "option")) return false;
    otherOptions_.push_back(checked);
    return true;
}
