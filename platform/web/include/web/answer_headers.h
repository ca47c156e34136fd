#pragma once
// The headers every answer of the web server carries, written right after
// its status line:
// - no page of another site may show ours in a frame (a click on a framed
//   administration page would be the operator's), and the browser takes
//   every file as the type the answer names.  No HSTS: the sign is reached
//   by its address with a certificate of its own.
// - the connection ends with the answer (the server keeps none open).  A
//   client not told so keeps it for its next request, which then meets a
//   closing connection and fails, or is sent again if the client retries.
#define OVRA_WEB_ANSWER_HEADERS \
    "X-Frame-Options: SAMEORIGIN\r\n" \
    "Content-Security-Policy: frame-ancestors 'self'\r\n" \
    "X-Content-Type-Options: nosniff\r\n" \
    "Connection: close\r\n"
