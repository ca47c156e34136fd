#include "download_result.h"

namespace ovra {

tDownloadResult parseDownloadOutput(const tString& output) {
    tDownloadResult r;
    if (output.empty()) return r;
    for (char c : output) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '_') continue;
        r.text += c;
    }
    if (r.text.contains("curl error:")) {
        r.kind = tDownloadResult::CURL_ERROR;
    } else if (r.text.contains("curl http: ")) {
        r.kind = tDownloadResult::HTTP_STATUS;
        // The status is the digits right after the marker; anything else
        // (letters, nothing, a number too long) is no status.
        const tString rest = r.text.strAfter("curl http: ");
        size_t digits = 0;
        while (digits < rest.size() && digits < 4 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        const bool alone = digits == rest.size() || rest[digits] == ' ';
        r.status = digits > 0 && digits < 4 && alone ? tString(rest.substr(0, digits)).toIntDef(-1) : -1;
    } else {
        r.kind = tDownloadResult::UNKNOWN;
    }
    return r;
}

} // namespace ovra
