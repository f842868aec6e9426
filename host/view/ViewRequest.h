// One request to `velorn view`, from the bytes on a connection to the
// answer, apart from the network: the parser with the viewer's limits, and
// the answers to what it read. The server (ViewServer.cpp) and the fuzz
// target drive the same code.
#pragma once

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without it

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/view/ViewSite.h"

// A request line and headers longer than this are no view's; trailers of a
// chunked body count toward it too. Only a POST of a settings file carries a
// body.
constexpr uint32_t MaxHeaderBytes = 8192;
constexpr uint64_t MaxBodyBytes = MaxOpenedFileBytes;
// What one connection buffers at most: a request of every limit.
constexpr size_t MaxRequestBytes = 2 * MaxHeaderBytes + MaxBodyBytes;

using ViewHttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using ViewHttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Beast's request parser with the viewer's limits. Trailer fields are
// counted (against the header limit, and with the body against the body
// limit) and dropped: no answer reads them.
class ViewRequestParser : public boost::beast::http::request_parser<boost::beast::http::string_body> {
 public:
  ViewRequestParser();

 private:
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                     boost::beast::string_view value, boost::beast::error_code& ec) override;
  uint64_t FieldBytes = 0;
};

// Where the viewer listens, as the Host and Origin checks need it.
struct ViewPlace {
  std::string Bind;
  unsigned Port = 0;
};

// The answer to a request that could not be read (a 4xx), after which the
// connection closes.
ViewHttpResponse ReadFailureAnswer(const boost::beast::error_code& ec, const ViewRequestParser& parser);

// The answer to a complete request, and whether the connection stays open.
// Never throws: a failure of the site is a 500 for this request alone.
ViewHttpResponse AnswerRequest(const ViewHttpRequest& request, ViewSite& site, const ViewPlace& place,
                               bool& keepAlive);

// The headers of every answer, errors included.
void AddCommonHeaders(ViewHttpResponse& response);

// The answer to the first request in bytes, all that a connection sends, as
// the server gives it: parsed with the same limits and answered by the same
// code (for the fuzz target and tests, without a network).
ViewHttpResponse AnswerBytes(std::string_view bytes, ViewSite& site, const ViewPlace& place);
