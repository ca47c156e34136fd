#pragma once
// A plain HTTP/1.1 client over a loopback socket: the request goes out as
// written from the given loopback source address, the whole answer comes
// back (the server closes the connection).
#include <string>

namespace webtest {

std::string exchange(int port, const std::string& request, const char* sourceAddress = "127.0.0.1");
// The status code of an answer, 0 when it has none.
int status(const std::string& answer);
// A header's value, "" when absent.
std::string headerValue(const std::string& answer, const std::string& name);
std::string body(const std::string& answer);
// The token of a Set-Cookie "ovra_session=..." header.
std::string sessionCookie(const std::string& answer);

} // namespace webtest
