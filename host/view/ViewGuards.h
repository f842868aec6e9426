// What keeps the viewer a local service that only its own page can use:
// which Host and Origin headers it answers, the headers on every answer,
// and how many connections it holds at once.
#pragma once

#include <string>
#include <string_view>

// Connections served at once at most (fewer where the descriptor limit is
// lower); beyond them, one waiting without a full request header gives way.
constexpr int MaxViewConnections = 64;

// Why a request with this Host header is not answered, or "" when it is: a
// loopback name or address (localhost, 127.0.0.0/8, [::1]) or the --bind
// name, with the port the viewer listens on (none for port 80). When the
// viewer listens on every address (0.0.0.0, ::), any numeric address is
// answered too: unlike a name, an address cannot be pointed elsewhere by a
// web page's DNS.
std::string HostRefusal(std::string_view host, std::string_view bind, unsigned port);

// Why a request from this Origin (a browser's; "" when none was sent) may
// not change anything, or "": the page's own origin, which is the Host the
// request names, answered by the same rule. (Where the viewer listens on
// every address, another page on the same port at another address must not
// pass.)
std::string OriginRefusal(std::string_view origin, std::string_view host, std::string_view bind, unsigned port);

// The Content-Security-Policy of every answer: the page runs its own files
// only, no inline script.
std::string ContentSecurityPolicy();

// Whether an Accept-Encoding header takes gzip (with a quality above 0).
bool AcceptsGzip(std::string_view acceptEncoding);
