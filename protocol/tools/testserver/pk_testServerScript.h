#pragma once
// The script language of pk_testserver, one line at a time:
//   wait-device SECONDS        wait-json SECONDS        sleep MS
//   answer ENVELOPE            reply to the device's own requests
//   request TIMEOUT_S ENVELOPE send a message on link 1, wait for the reply
//   json TIMEOUT_S TELEGRAM    send a telegram on link 2, wait for an answer
// ENVELOPE is {"type": n, "version": v, "fields": {...}}.  Blank lines and
// lines starting with # do nothing.
#include <cstdint>
#include <string>

class pk_testServer;

// False when the line is not understood or what it asks fails.
bool pk_runScriptLine(pk_testServer& server, uint32_t device, const std::string& line);
