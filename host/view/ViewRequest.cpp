#include "host/view/ViewRequest.h"

#include <exception>

#include "host/view/ViewGuards.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

ViewHttpResponse Error(int status, const std::string& message) {
  ViewResponse answer = ErrorResponse(status, message);
  ViewHttpResponse response{static_cast<http::status>(answer.Status), 11};
  response.set(http::field::content_type, answer.ContentType);
  response.body() = std::move(answer.Body);
  response.prepare_payload();
  return response;
}

std::string HeadersTooLong() {
  return "the request's headers and trailers are longer than " + std::to_string(MaxHeaderBytes) + " bytes";
}

std::string BodyTooLong() {
  return "a request to the viewer carries at most a settings file of " + std::to_string(MaxBodyBytes) + " bytes";
}

}  // namespace

ViewRequestParser::ViewRequestParser() {
  header_limit(MaxHeaderBytes);
  body_limit(MaxBodyBytes);
}

void ViewRequestParser::on_field_impl(http::field name, beast::string_view nameText, beast::string_view value,
                                      beast::error_code& ec) {
  // As a field takes on the wire: name, ": ", value and its line end.
  FieldBytes += nameText.size() + value.size() + 4;
  if (!is_header_done()) {
    get().insert(name, nameText, value);
    return;
  }
  if (FieldBytes > MaxHeaderBytes) ec = http::error::header_limit;
  else if (get().body().size() + FieldBytes > MaxBodyBytes) ec = http::error::body_limit;
}

ViewHttpResponse ReadFailureAnswer(const beast::error_code& ec, const ViewRequestParser& parser) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    // Too long an address (the parser never took a request line, whose
    // target is never empty), or too many headers or trailers. The bytes
    // buffered cannot tell: the parser consumes a request line it took.
    if (parser.get().target().empty())
      return Error(414, "the request line is longer than " + std::to_string(MaxHeaderBytes) + " bytes");
    return Error(431, HeadersTooLong());
  }
  if (ec == http::error::body_limit || ec == http::error::unexpected_body) return Error(413, BodyTooLong());
  return Error(400, "malformed request: " + ec.message());
}

ViewHttpResponse AnswerRequest(const ViewHttpRequest& request, ViewSite& site, const ViewPlace& place,
                               bool& keepAlive) {
  keepAlive = false;
  const auto header = [&](http::field field) {
    const auto found = request.find(field);
    return found == request.end() ? std::string_view() : std::string_view(found->value().data(), found->value().size());
  };
  // One Host: two could be read differently by whatever stands between.
  if (request.count(http::field::host) > 1) return Error(400, "a request names one Host, not several");
  // Only requests for this machine's viewer, so that a web page cannot reach
  // it through a name of its own pointed here (DNS rebinding).
  if (const std::string refusal = HostRefusal(header(http::field::host), place.Bind, place.Port); !refusal.empty())
    return Error(421, refusal);
  const bool head = request.method() == http::verb::head;
  const std::string_view target(request.target().data(), request.target().size());
  const std::string_view path = target.substr(0, target.find('?'));
  const bool posted = ViewSite::Posted(path);
  const bool post = request.method() == http::verb::post && posted;
  if (request.method() != http::verb::get && !head) {
    // What changes anything comes from the viewer's own page only (a page
    // elsewhere may send a form here, with this Host but its own Origin).
    if (const std::string refusal =
            OriginRefusal(header(http::field::origin), header(http::field::host), place.Bind, place.Port);
        !refusal.empty())
      return Error(403, refusal);
  }
  if (posted && !post) {
    auto response = Error(405, std::string(path) + " takes only a POST");
    response.set(http::field::allow, "POST");
    return response;
  }
  if (request.method() != http::verb::get && !head && !post) {
    auto response = Error(405, "the viewer answers GET and HEAD, and POST to " + ViewSite::PostedPaths());
    response.set(http::field::allow, "GET, HEAD");
    return response;
  }
  if (!post && !request.body().empty()) return Error(413, "a GET or HEAD carries no body");
  ViewResponse answer;
  try {
    answer = post ? site.Post(target, header(http::field::content_type), request.body())
                  : site.Get(target, AcceptsGzip(header(http::field::accept_encoding)));
  } catch (const std::exception& e) {
    return Error(500, e.what());
  }
  ViewHttpResponse response{static_cast<http::status>(answer.Status), 11};
  response.set(http::field::content_type, answer.ContentType);
  // The page's files are checked again on every load, so an upgraded host
  // never runs an old page.
  response.set(http::field::cache_control, answer.Cacheable ? "no-cache" : "no-store");
  if (!answer.ContentEncoding.empty()) response.set(http::field::content_encoding, answer.ContentEncoding);
  response.set(http::field::vary, "Accept-Encoding");
  if (!answer.FileName.empty())
    response.set(http::field::content_disposition, "attachment; filename=\"" + answer.FileName + "\"");
  response.content_length(answer.Body.size());
  if (!head) response.body() = std::move(answer.Body);
  keepAlive = request.keep_alive();
  return response;
}

ViewHttpResponse AnswerBytes(std::string_view bytes, ViewSite& site, const ViewPlace& place) {
  ViewRequestParser parser;
  parser.eager(true);
  beast::error_code ec;
  // What the server's buffer holds at most; a request that needs more is
  // refused as the server refuses it.
  const bool cut = bytes.size() > MaxRequestBytes;
  std::string_view rest = bytes.substr(0, MaxRequestBytes);
  while (!parser.is_done()) {
    const size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), ec);
    rest.remove_prefix(used);
    if (ec == http::error::need_more || (!ec && used == 0)) {
      ec = {};
      if (used > 0) continue;
      // No more to come: the connection's bytes ended, or its buffer is full.
      if (cut) ec = http::error::buffer_overflow;
      else parser.put_eof(ec);
      if (!ec) ec = http::error::partial_message;
    }
    if (ec) break;
  }
  ViewHttpResponse response;
  if (ec) {
    response = ReadFailureAnswer(ec, parser);
  } else {
    bool keepAlive = false;
    response = AnswerRequest(parser.get(), site, place, keepAlive);
  }
  AddCommonHeaders(response);
  return response;
}

void AddCommonHeaders(ViewHttpResponse& response) {
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Content-Security-Policy", ContentSecurityPolicy());
  response.set("Referrer-Policy", "no-referrer");
  if (response.find(http::field::cache_control) == response.end()) response.set(http::field::cache_control, "no-store");
}
