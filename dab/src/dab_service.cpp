/*
 * Gives tDabService deep copies of the user applications it owns, and lets the service list delete
 * its services.
 */
#include "dab/dab_service.h"

tDabService::tDabService(const tDabService& other) { copyFrom(other); }

tDabService& tDabService::operator=(const tDabService& other) {
    // Without this check the clear would delete the applications about to be copied.
    if (this != &other) {
        clearUserApplications();
        copyFrom(other);
    }
    return *this;
}

tDabService::~tDabService() { clearUserApplications(); }

void tDabService::clearUserApplications() {
    for (tDabUaInfo* ua : userApplications) delete ua;
    userApplications.clear();
}

void tDabService::copyFrom(const tDabService& other) {
    sid = other.sid;
    cid = other.cid;
    fIdx = other.fIdx;
    byteList = other.byteList;
    eid = other.eid;
    pty = other.pty;
    nameEnc = other.nameEnc;
    name = other.name;
    frequency = other.frequency;
    componentFlags = other.componentFlags;
    current = other.current;
    userApplications.reserve(other.userApplications.size());
    for (const tDabUaInfo* ua : other.userApplications)
        if (ua) userApplications.push_back(new tDabUaInfo(*ua));
}

void tDabServiceList::clear() {
    for (tDabService* s : services) delete s;
    services.clear();
}
