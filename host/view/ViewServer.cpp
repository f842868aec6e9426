#include "host/view/ViewServer.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <list>
#include <optional>

#include "host/common/Failure.h"
#include "host/common/PeopleText.h"
#include "host/view/ViewGuards.h"
#include "host/view/ViewRequest.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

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
    Reading = true;
    Stream.expires_after(IdleTimeout);
    http::async_read(Stream, Buffer, *Parser, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->Reading = false;
      self->OnRead(ec);
    });
  }

  // Whether the connection waits for a request of which it has no full
  // header yet: the first to give way when every connection is taken.
  bool Idle() const { return Reading && Parser && !Parser->is_header_done(); }

  // Ends the connection; its pending read ends with it.
  void Shed() {
    beast::error_code ignored;
    Stream.socket().close(ignored);
  }

 private:
  void OnRead(beast::error_code ec);

  void Send(ViewHttpResponse&& response, bool keepAlive) {
    AddCommonHeaders(response);
    response.keep_alive(keepAlive);
    Answer = std::make_shared<ViewHttpResponse>(std::move(response));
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
  beast::flat_buffer Buffer{MaxRequestBytes};
  std::optional<ViewRequestParser> Parser;
  std::shared_ptr<ViewHttpResponse> Answer;
  bool Reading = false;
};

// Connections served at once: MaxViewConnections, fewer where the
// descriptor limit would not hold them beside the listener, the module and
// the files an execution opens.
int ConnectionCap() {
#ifdef _WIN32
  return MaxViewConnections;
#else
  constexpr long KeptForFiles = 16;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return MaxViewConnections;
  // The descriptors open now (the standard ones, the module, the listener
  // to come) are counted as the lowest free one.
  int lowest = 3;
  if (const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC); probe >= 0) {
    lowest = probe;
    close(probe);
  }
  const long room = static_cast<long>(limit.rlim_cur) - lowest - KeptForFiles;
  return static_cast<int>(std::clamp<long>(room, 1, MaxViewConnections));
#endif
}

// Accepts connections up to ConnectionCap() at once; lives as long as the
// last of them. A connection beyond the cap takes the place of the oldest
// one that waits without a full request header, or is closed when every
// connection is busy with a request.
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
    Accepting = true;
    Acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      self->Accepting = false;
      if (ec == asio::error::operation_aborted || self->Stopped) return;
      if (ec) return self->Wait(ec);
      self->Delay = FirstPause;
      self->Complained = false;
      if (self->Live >= self->Cap && !self->ShedIdle()) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        const auto session = std::make_shared<Session>(std::move(socket), self->Site, self);
        self->Sessions.push_back(session);
        session->Read();
      }
      self->Accept();
    });
  }

  void Opened() { ++Live; }
  void Closed() {
    --Live;
    Sessions.remove_if([](const std::weak_ptr<Session>& s) { return s.expired(); });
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

  // Ends the oldest connection that waits without a full request header.
  bool ShedIdle() {
    for (auto it = Sessions.begin(); it != Sessions.end(); ++it) {
      const auto session = it->lock();
      if (session && session->Idle()) {
        Sessions.erase(it);
        session->Shed();
        return true;
      }
    }
    return false;
  }

  tcp::acceptor Acceptor;
  asio::steady_timer Pause;
  const int Cap = ConnectionCap();
  std::list<std::weak_ptr<Session>> Sessions;  // oldest first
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
      ec == asio::error::connection_reset || ec == asio::error::eof || ec == asio::error::bad_descriptor) {
    return Close();
  }
  if (ec) {
    return Send(ReadFailureAnswer(ec, *Parser), false);
  }
  bool keepAlive = false;
  ViewHttpResponse response = AnswerRequest(Parser->get(), Site, {Owner->BindName(), Owner->ListeningPort()}, keepAlive);
  Send(std::move(response), keepAlive);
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
  // Whatever goes wrong inside one connection ends that connection only:
  // the handler that threw is gone, and with it its connection.
  for (;;) {
    try {
      io.run();
      return;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velorn view: a connection ended: %s\n", Printable(e.what()).c_str());
    }
  }
}
