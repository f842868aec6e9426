#include "host/view/ViewServer.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A request line and headers longer than this are no view's; only a POST of
// a settings file carries a body.
constexpr uint32_t MaxHeaderBytes = 8192;
constexpr uint64_t MaxBodyBytes = MaxOpenedFileBytes;
constexpr auto IdleTimeout = std::chrono::seconds(30);

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, ViewSite& site) : Stream(std::move(socket)), Site(site) {}

  void Read() {
    Parser.emplace();
    Parser->header_limit(MaxHeaderBytes);
    Parser->body_limit(MaxBodyBytes);
    Stream.expires_after(IdleTimeout);
    http::async_read(Stream, Buffer, *Parser,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || ec == asio::error::eof) {
      return Close();
    }
    if (ec == http::error::header_limit) return Send(Error(414, "the request is longer than 8192 bytes"), false);
    if (ec == http::error::body_limit || ec == http::error::unexpected_body)
      return Send(Error(413, "a request to the viewer carries at most a settings file of " +
                                 std::to_string(MaxBodyBytes) + " bytes"), false);
    if (ec) return Send(Error(400, "malformed request: " + ec.message()), false);

    const auto& request = Parser->get();
    const bool head = request.method() == http::verb::head;
    const std::string_view target(request.target().data(), request.target().size());
    const bool post = request.method() == http::verb::post && ViewSite::Posted(target.substr(0, target.find('?')));
    if (request.method() != http::verb::get && !head && !post) {
      auto response = Error(405, "the viewer answers GET and HEAD, and POST to /open.json");
      response.set(http::field::allow, "GET, HEAD");
      return Send(std::move(response), false);
    }
    if (!post && !request.body().empty()) return Send(Error(413, "a GET or HEAD carries no body"), false);
    ViewResponse answer;
    try {
      const auto type = request[http::field::content_type];
      answer = post ? Site.Post(target, std::string_view(type.data(), type.size()), request.body()) : Site.Get(target);
    } catch (const std::exception& e) {
      return Send(Error(500, e.what()), false);
    }
    http::response<http::string_body> response{static_cast<http::status>(answer.Status), 11};
    response.set(http::field::content_type, answer.ContentType);
    response.set("X-Content-Type-Options", "nosniff");
    response.set(http::field::cache_control, answer.Cacheable ? "max-age=3600" : "no-store");
    if (!answer.FileName.empty())
      response.set(http::field::content_disposition, "attachment; filename=\"" + answer.FileName + "\"");
    response.content_length(answer.Body.size());
    if (!head) response.body() = answer.Body;
    Send(std::move(response), request.keep_alive());
  }

  static http::response<http::string_body> Error(int status, const std::string& message) {
    http::response<http::string_body> response{static_cast<http::status>(status), 11};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = message + "\n";
    response.prepare_payload();
    return response;
  }

  void Send(http::response<http::string_body>&& response, bool keepAlive) {
    response.keep_alive(keepAlive);
    Response = std::make_shared<http::response<http::string_body>>(std::move(response));
    Stream.expires_after(IdleTimeout);
    http::async_write(Stream, *Response, [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
      self->Response.reset();
      if (ec || !keepAlive) return self->Close();
      self->Read();
    });
  }

  void Close() {
    beast::error_code ignored;
    Stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    Stream.close();
  }

  beast::tcp_stream Stream;
  ViewSite& Site;
  beast::flat_buffer Buffer;
  std::optional<http::request_parser<http::string_body>> Parser;
  std::shared_ptr<http::response<http::string_body>> Response;
};

class Listener {
 public:
  Listener(asio::io_context& io, ViewSite& site, const tcp::endpoint& endpoint) : Acceptor(io), Site(site) {
    beast::error_code ec;
    Acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
    // On Windows this option would let two servers share the port.
    if (!ec) Acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    if (!ec) Acceptor.bind(endpoint, ec);
    if (!ec) Acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + Describe(endpoint) + ": " + ec.message());
  }

  tcp::endpoint Endpoint() const { return Acceptor.local_endpoint(); }

  void Accept() {
    Acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) std::make_shared<Session>(std::move(socket), Site)->Read();
      Accept();
    });
  }

  void Stop() {
    beast::error_code ignored;
    Acceptor.close(ignored);
  }

  static std::string Describe(const tcp::endpoint& endpoint) {
    const asio::ip::address a = endpoint.address();
    const std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
    return host + ":" + std::to_string(endpoint.port());
  }

 private:
  tcp::acceptor Acceptor;
  ViewSite& Site;
};

tcp::endpoint Resolve(asio::io_context& io, const std::string& address, int port) {
  beast::error_code ec;
  const asio::ip::address numeric = asio::ip::make_address(address, ec);
  if (!ec) return {numeric, static_cast<unsigned short>(port)};
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(address, std::to_string(port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || results.empty()) throw std::runtime_error("unknown address '" + address + "'" + (ec ? ": " + ec.message() : ""));
  return results.begin()->endpoint();
}

}  // namespace

void ServeView(ViewSite& site, const std::string& address, int port,
               const std::function<void(const std::string& url, bool loopback)>& started) {
  asio::io_context io(1);
  Listener listener(io, site, Resolve(io, address, port));
  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](beast::error_code, int) {
    listener.Stop();
    io.stop();
  });
  const tcp::endpoint endpoint = listener.Endpoint();
  started("http://" + Listener::Describe(endpoint) + "/", endpoint.address().is_loopback());
  listener.Accept();
  io.run();
}
