#pragma once
// An HTTPS/1.1 client for the tests: it trusts only the given certificate,
// checks that it names 127.0.0.1, sends the request as written from the
// given loopback source address and returns the whole answer ("" when the
// handshake or the check fails).
#include <string>

namespace webtest {

std::string tlsExchange(int port, const std::string& request, const std::string& trustedCertificate,
                        const char* sourceAddress = "127.0.0.1");

} // namespace webtest
