#pragma once
// The download wrapper's one output line, read the way the retrieval acts
// on it: control characters and "_" taken out, then "curl error:" or
// "curl http: " followed by the status code.
#include "kt/tString.h"

namespace ovra {

struct tDownloadResult {
    enum Kind { NO_RESPONSE, CURL_ERROR, HTTP_STATUS, UNKNOWN };
    Kind kind = NO_RESPONSE;
    int status = -1;  // HTTP_STATUS: the code, -1 when it is no number
    tString text;     // the cleaned output
};

tDownloadResult parseDownloadOutput(const tString& output);

} // namespace ovra
