/*
 * Checks on each request to the viewer. HostRefusal splits a Host header into name and port, and
 * accepts loopback names and addresses, the bind name, or any numeric address when the viewer
 * listens everywhere. OriginRefusal accepts only an http origin that names the same Host and
 * passes the same rule. ContentSecurityPolicy and AcceptsGzip shape the answers.
 */
#include "host/view/ViewGuards.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <boost/asio/ip/address.hpp>

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower takes the byte as unsigned char, since a negative char is outside its range.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The address a name spells, if it is one ("127.0.0.1", "::1").
bool ParseAddress(const std::string& name, boost::asio::ip::address& address) {
  boost::system::error_code ec;
  address = boost::asio::ip::make_address(name, ec);
  return !ec;
}

}  // namespace

std::string HostRefusal(std::string_view host, std::string_view bind, unsigned port) {
  if (host.empty()) return "the request names no Host";
  std::string name;
  std::string_view portText;
  bool bracketed = false;
  // A bracketed name is an IPv6 literal; anything after the bracket must be a colon and the port.
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return "the Host header is malformed";
    name = Lower(host.substr(1, close - 1));
    bracketed = true;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return "the Host header is malformed";
    if (!rest.empty()) portText = rest.substr(1);
  } else {
    // Without brackets, the last colon starts the port; when there is no colon, substr(0, npos)
    // keeps the whole name.
    const size_t colon = host.rfind(':');
    name = Lower(host.substr(0, colon));
    if (colon != std::string_view::npos) portText = host.substr(colon + 1);
  }
  // One trailing dot is dropped, so "localhost." counts as localhost.
  if (!name.empty() && name.back() == '.') name.pop_back();
  // No port means 80. Otherwise the port text must equal the decimal port exactly, so
  // "localhost:080" fails for port 80.
  const bool portMatches = portText.empty() ? port == 80 : portText == std::to_string(port);

  boost::asio::ip::address address;
  const bool numeric = ParseAddress(name, address) && (address.is_v6() == bracketed);
  boost::asio::ip::address bound;
  const bool everywhere = ParseAddress(std::string(bind), bound) && bound.is_unspecified();
  const bool allowed = name == "localhost" || (numeric && address.is_loopback()) ||
                       (!bind.empty() && name == Lower(bind)) || (numeric && everywhere);
  if (allowed && portMatches) return "";
  return "this viewer answers only requests for this machine's own address (localhost:" + std::to_string(port) +
         ", 127.0.0.1:" + std::to_string(port) + " or the --bind address), not for " + std::string(host);
}

std::string OriginRefusal(std::string_view origin, std::string_view host, std::string_view bind, unsigned port) {
  if (origin.empty()) return "";
  constexpr std::string_view scheme = "http://";
  const std::string_view named = origin.substr(0, scheme.size()) == scheme ? origin.substr(scheme.size()) : "";
  if (named.empty() || Lower(named) != Lower(host) || !HostRefusal(named, bind, port).empty())
    return "only the viewer's own page may send this, not " + std::string(origin);
  return "";
}

std::string ContentSecurityPolicy() {
  // The page compiles the module's WebAssembly, and nothing else.
  return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
         "; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; object-src 'none'; base-uri 'none'; "
         "form-action 'self'; frame-ancestors 'none'";
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  // The codings are walked item by item, split at commas, and the first gzip or x-gzip item
  // decides.
  while (!acceptEncoding.empty()) {
    const size_t comma = acceptEncoding.find(',');
    std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    const auto trim = [](std::string_view t) {
      while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
      return t;
    };
    const size_t semicolon = item.find(';');
    const std::string_view coding = trim(item.substr(0, semicolon));
    if (coding != "gzip" && coding != "x-gzip") continue;
    // "q=0" (or 0.0, 0.00 ...) refuses it.
    if (semicolon != std::string_view::npos) {
      std::string_view q = trim(item.substr(semicolon + 1));
      // Anything after "q=" made only of zeros and dots refuses, so "gzip;q=0.000" is false and
      // "gzip;q=0.5" is true. An empty "q=" also refuses.
      if (q.substr(0, 2) == "q=" && q.substr(2).find_first_not_of("0.") == std::string_view::npos) return false;
    }
    return true;
  }
  return false;
}
