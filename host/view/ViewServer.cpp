#include "host/view/ViewServer.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "host/common/Failure.h"
#include "host/common/PeopleText.h"
#include "host/view/ViewGuards.h"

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
// The pauses after a failure to accept a connection.
constexpr auto FirstPause = std::chrono::milliseconds(50);
constexpr auto LongestPause = std::chrono::seconds(1);

class Listener;

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, ViewSite& site, std::shared_ptr<Listener> listener);
  ~Session();

  void Read() {
    Parser.emplace();
    Parser->header_limit(MaxHeaderBytes);
    Parser->body_limit(MaxBodyBytes);
    Stream.expires_after(IdleTimeout);
    http::async_read(Stream, Buffer, *Parser,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

 private:
  using Response = http::response<http::string_body>;

  void OnRead(beast::error_code ec);

  static Response Error(int status, const std::string& message) {
    Response response{static_cast<http::status>(status), 11};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = message + "\n";
    response.prepare_payload();
    return response;
  }

  void Send(Response&& response, bool keepAlive) {
    // Every answer, errors included.
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", ContentSecurityPolicy(Site.ScriptNonce()));
    response.set("Referrer-Policy", "no-referrer");
    if (response.find(http::field::cache_control) == response.end()) response.set(http::field::cache_control, "no-store");
    response.keep_alive(keepAlive);
    Answer = std::make_shared<Response>(std::move(response));
    Stream.expires_after(IdleTimeout);
    http::async_write(Stream, *Answer, [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
      self->Answer.reset();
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
  std::shared_ptr<Listener> Owner;
  beast::flat_buffer Buffer;
  std::optional<http::request_parser<http::string_body>> Parser;
  std::shared_ptr<Response> Answer;
};

// Accepts connections up to MaxViewConnections at once; lives as long as
// the last of them.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& io, ViewSite& site, const tcp::endpoint& endpoint, std::string bind)
      : Acceptor(io), Pause(io), Site(site), Bind(std::move(bind)) {
    beast::error_code ec;
    Acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
    // On Windows this option would let two servers share the port.
    if (!ec) Acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    if (!ec) Acceptor.bind(endpoint, ec);
    if (!ec) Acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw Failure("cannot listen on " + Describe(endpoint) + ": " + ec.message());
    Port = Acceptor.local_endpoint().port();
  }

  tcp::endpoint Endpoint() const { return Acceptor.local_endpoint(); }
  const std::string& BindName() const { return Bind; }
  unsigned ListeningPort() const { return Port; }

  void Accept() {
    if (Stopped || Accepting) return;
    if (Live >= MaxViewConnections) return;  // taken up again when one closes
    Accepting = true;
    Acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      self->Accepting = false;
      if (ec == asio::error::operation_aborted || self->Stopped) return;
      if (ec) return self->Wait(ec);
      self->Delay = FirstPause;
      self->Complained = false;
      std::make_shared<Session>(std::move(socket), self->Site, self)->Read();
      self->Accept();
    });
  }

  void Opened() { ++Live; }
  void Closed() {
    --Live;
    if (!Waiting) Accept();
  }

  void Stop() {
    Stopped = true;
    beast::error_code ignored;
    Acceptor.close(ignored);
    Pause.cancel();
  }

  static std::string Describe(const tcp::endpoint& endpoint) {
    const asio::ip::address a = endpoint.address();
    const std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
    return host + ":" + std::to_string(endpoint.port());
  }

 private:
  // A failure to accept (most often: no descriptor left) is said once and
  // waited out; the connection stays queued until there is room.
  void Wait(const beast::error_code& ec) {
    if (!Complained) {
      std::fprintf(stderr, "velorn view: cannot take a connection: %s; trying again shortly\n",
                   Printable(ec.message()).c_str());
      Complained = true;
    }
    Waiting = true;
    Pause.expires_after(Delay);
    Delay = std::min<std::chrono::steady_clock::duration>(Delay * 2, LongestPause);
    Pause.async_wait([self = shared_from_this()](beast::error_code) {
      self->Waiting = false;
      self->Accept();
    });
  }

  tcp::acceptor Acceptor;
  asio::steady_timer Pause;
  ViewSite& Site;
  std::string Bind;
  unsigned Port = 0;
  int Live = 0;
  bool Accepting = false, Waiting = false, Stopped = false, Complained = false;
  std::chrono::steady_clock::duration Delay = FirstPause;
};

Session::Session(tcp::socket socket, ViewSite& site, std::shared_ptr<Listener> listener)
    : Stream(std::move(socket)), Site(site), Owner(std::move(listener)) {
  Owner->Opened();
}

Session::~Session() { Owner->Closed(); }

void Session::OnRead(beast::error_code ec) {
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
      ec == asio::error::connection_reset || ec == asio::error::eof) {
    return Close();
  }
  if (ec == http::error::header_limit) {
    // Too long an address (the request line) or too many headers.
    const std::string_view seen(static_cast<const char*>(Buffer.data().data()), Buffer.data().size());
    if (seen.find('\n') == std::string_view::npos)
      return Send(Error(414, "the request line is longer than " + std::to_string(MaxHeaderBytes) + " bytes"), false);
    return Send(Error(431, "the request's headers are longer than " + std::to_string(MaxHeaderBytes) + " bytes"), false);
  }
  if (ec == http::error::body_limit || ec == http::error::unexpected_body)
    return Send(Error(413, "a request to the viewer carries at most a settings file of " +
                               std::to_string(MaxBodyBytes) + " bytes"), false);
  if (ec) return Send(Error(400, "malformed request: " + ec.message()), false);

  const auto& request = Parser->get();
  const auto header = [&](http::field field) {
    const auto found = request.find(field);
    return found == request.end() ? std::string_view() : std::string_view(found->value().data(), found->value().size());
  };
  // Only requests for this machine's viewer, so that a web page cannot reach
  // it through a name of its own pointed here (DNS rebinding).
  if (const std::string refusal = HostRefusal(header(http::field::host), Owner->BindName(), Owner->ListeningPort());
      !refusal.empty())
    return Send(Error(421, Printable(refusal)), false);
  const bool head = request.method() == http::verb::head;
  const std::string_view target(request.target().data(), request.target().size());
  const bool post = request.method() == http::verb::post && ViewSite::Posted(target.substr(0, target.find('?')));
  if (request.method() != http::verb::get && !head) {
    // What changes anything comes from the viewer's own page only (a page
    // elsewhere may send a form here, with this Host but its own Origin).
    if (const std::string refusal = OriginRefusal(header(http::field::origin), Owner->BindName(), Owner->ListeningPort());
        !refusal.empty())
      return Send(Error(403, Printable(refusal)), false);
  }
  if (request.method() != http::verb::get && !head && !post) {
    auto response = Error(405, "the viewer answers GET and HEAD, and POST to /open.json");
    response.set(http::field::allow, "GET, HEAD");
    return Send(std::move(response), false);
  }
  if (!post && !request.body().empty()) return Send(Error(413, "a GET or HEAD carries no body"), false);
  ViewResponse answer;
  try {
    answer = post ? Site.Post(target, header(http::field::content_type), request.body())
                  : Site.Get(target, AcceptsGzip(header(http::field::accept_encoding)));
  } catch (const std::exception& e) {
    return Send(Error(500, e.what()), false);
  }
  Response response{static_cast<http::status>(answer.Status), 11};
  response.set(http::field::content_type, answer.ContentType);
  // The page's files are checked again on every load, so an upgraded host
  // never runs an old page.
  response.set(http::field::cache_control, answer.Cacheable ? "no-cache" : "no-store");
  if (!answer.ContentEncoding.empty()) response.set(http::field::content_encoding, answer.ContentEncoding);
  response.set(http::field::vary, "Accept-Encoding");
  if (!answer.FileName.empty())
    response.set(http::field::content_disposition, "attachment; filename=\"" + answer.FileName + "\"");
  response.content_length(answer.Body.size());
  if (!head) response.body() = answer.Body;
  Send(std::move(response), request.keep_alive());
}

tcp::endpoint Resolve(asio::io_context& io, const std::string& address, int port) {
  beast::error_code ec;
  const asio::ip::address numeric = asio::ip::make_address(address, ec);
  if (!ec) return {numeric, static_cast<unsigned short>(port)};
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(address, std::to_string(port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || results.empty()) throw Failure("unknown address '" + address + "'" + (ec ? ": " + ec.message() : ""));
  return results.begin()->endpoint();
}

}  // namespace

void ServeView(ViewSite& site, const std::string& address, int port,
               const std::function<void(const std::string& url, bool loopback)>& started) {
  asio::io_context io(1);
  const auto listener = std::make_shared<Listener>(io, site, Resolve(io, address, port), address);
  asio::signal_set signals(io, SIGINT, SIGTERM);
#ifndef _WIN32
  signals.add(SIGHUP);
  signals.add(SIGQUIT);
#else
  signals.add(SIGBREAK);
#endif
  signals.async_wait([&](beast::error_code, int) {
    listener->Stop();
    io.stop();
  });
  const tcp::endpoint endpoint = listener->Endpoint();
  started("http://" + Listener::Describe(endpoint) + "/", endpoint.address().is_loopback());
  listener->Accept();
  io.run();
}
