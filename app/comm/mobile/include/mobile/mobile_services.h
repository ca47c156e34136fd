#pragma once
// The link duties the modem states hand over: the dial file and the
// dialler, the ping check over the data link, the OpenVPN supervision and
// the SMS commands.  They run on the mobile-control thread, called by the
// modem control between its AT exchanges.
#include "kt/tString.h"

class tMobileServices {
public:
    virtual ~tMobileServices() = default;

    // Writes the dialler's configuration for the data device.
    virtual void writeDialFile(const tString& dataDevice) = 0;
    // Starts the dialler (attempt counts from 0); stops running ones first.
    virtual void startDialer(unsigned attempt) = 0;
    // Stops the dialler and pppd.
    virtual void stopDialer() = 0;
    // One step of the ping check in idle and pause; false when the link
    // failed it and has to be stopped.
    virtual bool pingCheckStep() = 0;
    // One ping over "ppp0" (the configured server when host is empty).
    virtual bool ping(const tString& host) = 0;
    // Entering "stopped": the ping check ends and every tunnel counts a
    // failure.
    virtual void linkStopped() = 0;
    // Every fifth pass, whether the modem is used or not.
    virtual void checkOpenVpn() = 0;
    // Reads and handles the stored SMS (USB attachment, SMS reading on).
    virtual void checkForSms() = 0;
};
