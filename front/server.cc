/*
 * Runs the listening server as coroutines on one io_context thread, with a small pool beside it
 * for password hashes. A telnet connection, or a web connection that asks for a WebSocket, becomes
 * a queued stream and passes an Admission, the log-on and a node lock; then SL2 is started on a
 * pseudo-terminal and Relay copies bytes both ways until either side ends. Other web requests are
 * answered from registered routes or the site directory. Coroutines and signal handlers share the
 * thread, so the counters and the set of games need no locks, but their values can change across a
 * co_await.
 */
#include "front/server.h"

#include <utility>  // Boost.Asio's awaitable needs std::exchange

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "door/platform.h"
#include "door/telnet.h"
#include "front/front_log.h"
#include "front/node_lock.h"
#include "gamedb/accounts.h"
#include "gamedb/config.h"
#include "gamedb/game_data.h"
#include "gamedb/text.h"

extern char** environ;

namespace starlane {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kChunk = 4096;             // one read, one WebSocket message
constexpr std::size_t kOutboxLimit = 64 * 1024;  // output a caller has not taken
constexpr auto kWriteStall = 60s;                // a caller who takes nothing for this long is gone
constexpr std::size_t kHttpHeadLimit = 8192;
constexpr std::size_t kHttpBodyLimit = 1024;
// Applies separately to reading a request and to writing its answer.
constexpr auto kHttpIdle = 10s;
constexpr std::uintmax_t kSiteFileLimit = 8 * 1024 * 1024;
constexpr auto kStopGrace = 10s;

// A caller's stream whose writes are queued: one write is under way at a
// time whoever asks, a write that stalls hangs up, and a caller who takes
// nothing while output piles up is let go.
class QueuedStream : public CallerStream {
 public:
  explicit QueuedStream(asio::any_io_executor executor) : stall_(executor) {}

  // Adds the encoded bytes to outbox_ and, unless a write is already running, sends until it is
  // empty. True from a call that found a write running means queued, not sent; false means the
  // stream is closed or the send failed. The limit is checked with the new bytes included, so a
  // single write above 64 KiB once encoded hangs up too.
  asio::awaitable<bool> Write(std::string bytes) override {
    if (closed_) co_return false;
    outbox_ += Encode(bytes);
    if (outbox_.size() > kOutboxLimit) {
      Close();
      co_return false;
    }
    if (writing_) co_return true;  // the write under way takes it
    writing_ = true;
    bool sent = true;
    while (sent && !outbox_.empty() && !closed_) {
      // Takes the whole outbox at once, so bytes added while Send is suspended gather in an empty
      // string and go out on the next round, in order.
      std::string chunk = std::exchange(outbox_, {});
      stall_.expires_after(kWriteStall);
      // The handler may run after the stream is gone, so it holds a weak reference to alive_ and
      // touches this only if that can still be locked. A wait ended by cancel() arrives with an
      // error and does nothing.
      stall_.async_wait([this, alive = std::weak_ptr<bool>(alive_)](const boost::system::error_code& error) {
        if (!error && alive.lock()) Close();
      });
      sent = co_await Send(std::move(chunk));
      stall_.cancel();
    }
    writing_ = false;
    if (!sent) Close();
    co_return sent && !closed_;
  }

  void Cancel() override {
    cancelled_ = true;
    Close();
  }

  // Hangs up.
  void Close() {
    if (closed_) return;
    closed_ = true;
    // Closing the socket makes reads and writes under way on it finish with an error, which is how
    // coroutines suspended there learn of the hang-up.
    CloseTransport();
  }

 protected:
  // Bytes that go out as they are, ahead of the next write (telnet replies).
  void QueueRaw(const std::string& bytes) {
    // Replies that would pass the limit are dropped here, whereas Write hangs up in that case.
    if (outbox_.size() + bytes.size() <= kOutboxLimit) outbox_ += bytes;
  }
  bool Stopped() const { return closed_ || cancelled_; }
  bool Writing() const { return writing_; }

 private:
  virtual std::string Encode(const std::string& bytes) { return bytes; }
  virtual asio::awaitable<bool> Send(std::string bytes) = 0;
  virtual void CloseTransport() = 0;

  asio::steady_timer stall_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string outbox_;
  bool writing_ = false;
  bool closed_ = false;
  bool cancelled_ = false;
};

// Telnet: the door echoes and suppresses go-ahead; the client's commands are
// taken out of what it sends, and a data byte 255 is doubled on the way out.
class TelnetStream : public QueuedStream {
 public:
  explicit TelnetStream(tcp::socket socket) : QueuedStream(socket.get_executor()), socket_(std::move(socket)) {
    // Only queued: a constructor cannot await, so the announcement leaves with the first Write,
    // ahead of its text.
    QueueRaw(TelnetFilter::Announcement());
  }
  // Closes here and not in the base destructor, because CloseTransport is pure virtual there and
  // the socket member would already be gone.
  ~TelnetStream() override { Close(); }

  asio::awaitable<std::string> Read() override {
    while (!Stopped()) {
      boost::system::error_code error;
      const std::size_t n =
          co_await socket_.async_read_some(asio::buffer(buffer_), asio::redirect_error(asio::use_awaitable, error));
      if (error || Stopped()) break;
      std::string data = filter_.Filter(std::string_view(buffer_.data(), n));
      const std::string replies = filter_.TakeReplies();
      if (!replies.empty()) {
        QueueRaw(replies);
        // A write under way picks the replies up from the outbox on its next round; with none
        // running, an empty Write is what sends them.
        if (!Writing()) co_await Write(std::string());
      }
      // An empty result tells callers of Read that the stream has ended, so input that held
      // nothing but telnet commands must go round the loop again.
      if (!data.empty()) co_return data;
    }
    co_return std::string();
  }

 private:
  std::string Encode(const std::string& bytes) override { return TelnetFilter::Escape(bytes); }
  asio::awaitable<bool> Send(std::string bytes) override {
    boost::system::error_code error;
    co_await asio::async_write(socket_, asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, error));
    co_return !error;
  }
  void CloseTransport() override {
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  tcp::socket socket_;
  TelnetFilter filter_;
  std::array<char, kChunk> buffer_{};
};

// The browser: binary WebSocket messages of a few KiB at most either way.
class WebSocketStream : public QueuedStream {
 public:
  explicit WebSocketStream(beast::tcp_stream stream) : QueuedStream(stream.get_executor()), socket_(std::move(stream)) {
    // Web set a 10 s deadline on this stream before reading the request; left in place, it would
    // end the call in the middle of a game.
    beast::get_lowest_layer(socket_).expires_never();  // the WebSocket keeps its own time-outs
    socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    socket_.read_message_max(kChunk);
    socket_.binary(true);
  }
  ~WebSocketStream() override { Close(); }

  asio::awaitable<bool> Accept(const WebRequest& request) {
    boost::system::error_code error;
    co_await socket_.async_accept(request, asio::redirect_error(asio::use_awaitable, error));
    co_return !error;
  }

  asio::awaitable<std::string> Read() override {
    while (!Stopped()) {
      // Bounded by the message limit, which answers a larger message with
      // the close code "too big".
      beast::flat_buffer message;
      boost::system::error_code error;
      co_await socket_.async_read(message, asio::redirect_error(asio::use_awaitable, error));
      if (error || Stopped()) break;
      // An empty message is skipped for the same reason as in TelnetStream: returning it would
      // look like the end of the stream.
      if (message.size() > 0) co_return beast::buffers_to_string(message.data());
    }
    co_return std::string();
  }

 private:
  asio::awaitable<bool> Send(std::string bytes) override {
    boost::system::error_code error;
    // Large output goes as several messages, none above the limit.
    for (std::size_t at = 0; at < bytes.size() && !error; at += kChunk) {
      co_await socket_.async_write(asio::buffer(bytes.data() + at, std::min(kChunk, bytes.size() - at)),
                                   asio::redirect_error(asio::use_awaitable, error));
    }
    co_return !error;
  }
  void CloseTransport() override {
    boost::system::error_code ignored;
    auto& socket = beast::get_lowest_layer(socket_).socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  websocket::stream<beast::tcp_stream> socket_;
};

std::string AddressOf(const tcp::socket& socket) {
  boost::system::error_code error;
  const auto end = socket.remote_endpoint(error);
  // The peer may be gone already; such connections then share one key in the limits and the log.
  if (error) return "unknown";
  auto address = end.address();
  // A socket that takes both families reports an IPv4 peer as a mapped IPv6 address. Turning it
  // back gives the same key whichever kind of socket was listening.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address.to_string();
}

std::string ContentType(const std::string& path) {
  static const std::map<std::string, std::string> kTypes{{".html", "text/html; charset=utf-8"},
                                                         {".css", "text/css; charset=utf-8"},
                                                         {".js", "text/javascript; charset=utf-8"},
                                                         {".png", "image/png"},
                                                         {".ico", "image/x-icon"},
                                                         {".svg", "image/svg+xml"},
                                                         {".txt", "text/plain; charset=utf-8"}};
  // The match is case-sensitive, so a file ending in .PNG gets the fallback type.
  const auto it = kTypes.find(std::filesystem::path(path).extension().string());
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

WebResponse PlainAnswer(const WebRequest& request, http::status status, std::string text) {
  WebResponse response(status, request.version());
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(text);
  // Sets Content-Length from the body, so it has to follow the assignment above.
  response.prepare_payload();
  return response;
}

// True when a browser's request comes from a page of this very host (or from
// no page at all): other sites' pages may not open the game in a player's
// browser.
bool SameOrigin(const WebRequest& request) {
  const auto origin = request.find(http::field::origin);
  if (origin == request.end()) return true;
  std::string_view value(origin->value().data(), origin->value().size());
  const auto scheme = value.find("://");
  // Browsers send the word null as the origin of a page without one of its own; it holds no scheme
  // and is refused here.
  if (scheme == std::string_view::npos) return false;
  value.remove_prefix(scheme + 3);
  const auto host = request.find(http::field::host);
  if (host == request.end()) return false;
  // The scheme is not compared, but the port is, since both headers carry it when it is not the
  // default. Case is folded because host names do not depend on it.
  return ToUpper(std::string(value)) == ToUpper(std::string(host->value().data(), host->value().size()));
}

// A game started for one caller: SL2 on the slave side of a pseudo-terminal.
struct StartedGame {
  pid_t pid = -1;
  // Relay takes this over in a stream_descriptor, which closes it.
  int master = -1;
};

}  // namespace

// Maps a request path to a file name under site, or to nothing when a part is not plain. "/" gives
// site/index.html and "/a/b.css?v=2" gives site/a/b.css, while "/../x" and "//x" give nothing. No
// percent-decoding is done: '%' is simply not among the accepted characters. Whether the file
// exists is left to the caller.
std::optional<std::string> SiteFile(const std::string& site, std::string_view path) {
  const auto query = path.find_first_of("?#");
  if (query != std::string_view::npos) path = path.substr(0, query);
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::string relative(path.substr(1));
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  for (std::size_t at = 0; at <= relative.size();) {
    const auto end = std::min(relative.find('/', at), relative.size());
    const std::string_view part(relative.data() + at, end - at);
    // An empty part comes from a doubled slash. The leading-dot test covers "." and ".." as well
    // as hidden files.
    if (part.empty() || part.front() == '.') return std::nullopt;
    for (const char c : part) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '-' || c == '_';
      if (!plain) return std::nullopt;
    }
    at = end + 1;
  }
  return site + "/" + relative;
}

struct FrontServer::Impl {
  // logPath is built from game, so game must stay declared before it: members are initialised in
  // declaration order. The pages gate is used for its connection count alone, hence the zeros. It
  // allows 16 connections when callers may have 8 per address, and 40 when they may have 20.
  Impl(const FrontOptions& o, const char* argv0)
      : options(o),
        game(FileOptions().directory),
        logPath(game + "/" + kFrontLogFile),
        sl2(ProgramDirectory(argv0) + "/SL2"),
        accounts(game),
        gate(o.limits),
        pages(GateLimits{std::max(16, 2 * o.limits.connectionsPerAddress), 0, 0s}),
        signals(io, SIGINT, SIGTERM),
        children(io, SIGCHLD),
        stopTimer(io) {}

  // One connection's caller, while it lasts.
  struct Caller {
    // talk is built on this stream, so the stream is declared first and destroyed after it.
    std::unique_ptr<QueuedStream> stream;
    std::unique_ptr<CallerTalk> talk;
    std::string address;
    bool utf8 = false;
  };

  // Counts a connection against the limits for as long as it lasts.
  class Admission {
   public:
    // The overall limit is tested first, so a busy server refuses without touching the gate. After
    // a refusal neither flag is set and the destructor has nothing to give back. The object has to
    // live as long as the call, which is why Telnet and WebCaller keep it in their own frames and
    // pass it to Serve by reference.
    Admission(Impl& server, const std::string& address) : server_(&server), address_(address) {
      if (server.waiting >= server.options.waiting) {
        refusal_ = "The game is busy. Please call again later.";
      } else if (!server.gate.Enter(address)) {
        refusal_ = "Too many connections from your address. Please call again later.";
      } else {
        ++server.waiting;
        entered_ = true;
        waitingCounted_ = true;
      }
    }
    ~Admission() {
      LoggedIn();
      if (entered_) server_->gate.Leave(address_);
    }
    Admission(const Admission&) = delete;
    Admission& operator=(const Admission&) = delete;
    const std::string& Refusal() const { return refusal_; }
    // No longer waiting at the log-on (still counted for the address).
    void LoggedIn() {
      // The flag makes a second call harmless: Serve calls this after the log-on, and the
      // destructor calls it again.
      if (waitingCounted_) --server_->waiting;
      waitingCounted_ = false;
    }

   private:
    Impl* server_;
    std::string address_;
    std::string refusal_;
    bool entered_ = false;
    bool waitingCounted_ = false;
  };

  std::shared_ptr<Caller> MakeCaller(std::unique_ptr<QueuedStream> stream, const std::string& address, bool utf8) {
    auto caller = std::make_shared<Caller>();
    caller->stream = std::move(stream);
    caller->address = address;
    caller->utf8 = utf8;
    GameConfig config;
    FileOptions files;
    // Stays at the log-on limit if the configuration cannot be read, so the talk still gets a
    // time-out.
    int idle = options.logOnSeconds;
    try {
      ReadConfig(files, config);
      idle = IdleSeconds(config);
    } catch (const std::exception&) {
      // Said to the caller when the log-on reads the game.
    }
    caller->talk = std::make_unique<CallerTalk>(*caller->stream, io.get_executor(), std::chrono::seconds(idle),
                                                std::chrono::seconds(options.logOnSeconds));
    return caller;
  }

  asio::awaitable<void> Refuse(std::unique_ptr<QueuedStream> stream, const std::string& address,
                               const std::string& refusal) {
    LogFrontEvent(logPath, FrontEvent::kRefusedConnections, address);
    // No other write is running on this new stream, so the co_await lasts until the text is sent
    // or has failed, and the Close after it does not cut the message off.
    co_await stream->Write("\r\n" + refusal + "\r\n");
    stream->Close();
  }

  // The log-on, then the game, for one caller.
  asio::awaitable<void> Serve(std::shared_ptr<Caller> caller, Admission& admission) {
    CallerTalk& talk = *caller->talk;
    // Watch runs beside the log-on as a coroutine of its own. The lambda's copy of caller keeps
    // the stream and the talk alive until Watch returns, even if Serve has ended by then.
    asio::co_spawn(
        io, [caller]() -> asio::awaitable<void> { co_await caller->talk->Watch(); }, asio::detached);
    std::optional<NodeLock> node;
    std::optional<FrontPlayer> player;
    // A catch handler may not contain co_await, so the failure is noted here and the caller is
    // told after the try block.
    bool failed = false;
    try {
      GameConfig config;
      FileOptions files;
      ReadConfig(files, config);
      files.network = config.IsNetwork();
      const int nodes = NodesOfGame(options, config);
      LogOnPlace place{files, config, accounts, gate, caller->address, logPath, &pool};
      if (Greet(talk, game, nodes, caller->address, logPath)) player = co_await LogOn(talk, place);
      if (!player && talk.TimedOut()) LogFrontEvent(logPath, FrontEvent::kTimedOut, caller->address);
      if (player) node = TakeNodeFor(talk, game, nodes, *player, options.minutes, caller->address, logPath);
    } catch (const std::exception& e) {
      std::cerr << "SLFRONT: " << e.what() << std::endl;
      // Gives a node already taken back at once; the empty optional also leads to the hang-up
      // below.
      node.reset();
      failed = true;
    }
    if (failed) talk.SayLine("The game cannot be reached now. Please call again later.");
    // What the talk has still to say goes out before it is finished, and Relay starts to read the
    // stream only after both steps.
    co_await talk.Flush();
    talk.Finish();
    // Players in a game no longer count towards options.waiting, which limits callers at the
    // log-on.
    admission.LoggedIn();
    // A stop signal may have come during the awaits above. StopOnSignal has then already hung up
    // the games it knew, and one started now would miss that. Nothing suspends between this test
    // and the insertion into games, so the two cannot interleave.
    if (!node || stopping) {
      caller->stream->Close();
      co_return;
    }
    const auto started = StartGame(*node, player->number, caller->utf8);
    // The child inherited the descriptor at the fork, and both refer to one open file description,
    // so closing ours does not release the lock. If the start failed, this frees the node.
    node.reset();  // the game holds the node now
    if (!started) {
      co_await caller->stream->Write("The game cannot be started now. Please call again later.\r\n");
      caller->stream->Close();
      co_return;
    }
    co_await Relay(caller, *started);
  }

  // SL2 for the node, on a new pseudo-terminal of 80 x 25 in raw mode, its
  // session leader; the node's lock handed on as its descriptor 3, every
  // other descriptor of the server closed.
  std::optional<StartedGame> StartGame(const NodeLock& node, int account, bool utf8) {
    // From an all-zero start, cfmakeraw gives eight-bit bytes with no echo, line editing or signal
    // keys, so SL2 sees what the caller sends. CLOCAL and CREAD ignore modem lines and enable
    // input.
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, &raw, &size) != 0) {
      std::cerr << "SLFRONT: no pseudo-terminal for a game: " << std::strerror(errno) << std::endl;
      return std::nullopt;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // "/H3": SL2 keeps the node's lock, its descriptor 3, and closes every
    // other descriptor it inherited; "/A": the caller's account, whose ship
    // SL2 plays (and binds it to at the first visit).
    std::vector<std::string> words{sl2, std::to_string(node.Node()), "/D" + NodeDropFileName(node.Node()), "/H3",
                                   "/A" + std::to_string(account)};
    if (utf8) words.push_back("/U");
    // Built before the fork because the child must not allocate: a pool thread could hold the
    // heap's lock at that moment. The pointers lead into words, which must not change from here
    // on.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int lock = node.Descriptor();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only calls that are safe after a fork from a threaded process.
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      ::dup2(slave, STDERR_FILENO);
      // Comes after the terminal has been copied to 0, 1 and 2, since descriptor 3 may be the
      // slave itself. The close_range below then removes what is left from 4 up, the master
      // included.
      if (lock != 3 && ::dup2(lock, 3) < 0) ::_exit(127);
      ::close_range(4, ~0U, 0);
      // Ignored signals stay ignored across an exec, and Run ignores SIGPIPE, so SL2 would inherit
      // that. The signal mask is inherited too and is emptied for the same reason.
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      for (const int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &standard, nullptr);
      sigset_t none;
      ::sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(argv[0], argv.data(), environ);
      // Reached only when execve fails, as it does not return otherwise. Standard output is the
      // pseudo-terminal by now, so the text reaches the caller through Relay like game output.
      constexpr char kSorry[] = "The game cannot be started now. Please call again later.\r\n";
      if (::write(STDOUT_FILENO, kSorry, sizeof kSorry - 1) < 0) {
        // Nothing more to tell a caller who is gone.
      }
      ::_exit(127);
    }
    ::close(slave);
    if (pid < 0) {
      std::cerr << "SLFRONT: cannot start a game: " << std::strerror(errno) << std::endl;
      ::close(master);
      return std::nullopt;
    }
    // Recorded before control returns to the event loop, so ReapGames cannot collect this child
    // before it is in the set.
    games.insert(pid);
    return StartedGame{pid, master};
  }

  // The game's output to the caller and the caller's keys to the game, until
  // either ends; then both are closed (a caller gone hangs the game up).
  asio::awaitable<void> Relay(std::shared_ptr<Caller> caller, StartedGame started) {
    auto pty = std::make_shared<asio::posix::stream_descriptor>(io, started.master);
    // Keys typed during the log-on go to the game first, ahead of what the coroutine below reads.
    std::string typedAhead = caller->talk->TakeTypedAhead();
    // Runs the keys direction on its own and holds caller and pty by shared pointer, since either
    // direction may finish first. Each closes both ends on its way out, which makes the other's
    // pending operation fail.
    asio::co_spawn(
        io,
        [caller, pty, typedAhead]() mutable -> asio::awaitable<void> {
          std::string keys = std::move(typedAhead);
          for (;;) {
            if (!keys.empty()) {
              boost::system::error_code error;
              co_await asio::async_write(*pty, asio::buffer(keys), asio::redirect_error(asio::use_awaitable, error));
              if (error) break;
            }
            keys = co_await caller->stream->Read();
            if (keys.empty()) break;
          }
          boost::system::error_code ignored;
          pty->close(ignored);
          caller->stream->Close();
        },
        asio::detached);
    std::array<char, kChunk> buffer{};
    for (;;) {
      boost::system::error_code error;
      const std::size_t n =
          co_await pty->async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
      // Also the normal end of a game: when the last holder of the slave side closes it, reading
      // the master fails on Linux. StartGame closed the server's own copy of the slave, without
      // which this would not happen.
      if (error) break;
      // Waiting for the write before reading on holds back a game whose caller is slow, so output
      // piles up in the pseudo-terminal and not in the outbox. The call returns early only if the
      // keys coroutine is sending telnet replies just then.
      const bool sent = co_await caller->stream->Write(std::string(buffer.data(), n));
      if (!sent) break;
    }
    caller->stream->Close();
    boost::system::error_code ignored;
    pty->close(ignored);
  }

  asio::awaitable<void> Telnet(tcp::socket socket) {
    // Taken before the socket is moved into the stream.
    const std::string address = AddressOf(socket);
    auto stream = std::make_unique<TelnetStream>(std::move(socket));
    Admission admission(*this, address);
    if (!admission.Refusal().empty()) {
      co_await Refuse(std::move(stream), address, admission.Refusal());
      co_return;
    }
    co_await Serve(MakeCaller(std::move(stream), address, options.utf8), admission);
  }

  WebResponse Answer(const WebRequest& request, const std::string& address) {
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      return PlainAnswer(request, http::status::method_not_allowed, "Only GET and HEAD are served.\n");
    }
    std::string_view target(request.target().data(), request.target().size());
    const std::string path(target.substr(0, target.find_first_of("?#")));
    // Routes are matched on the exact path without its query and come before files, so a route
    // hides a site file of the same name.
    if (const auto route = routes.find(path); route != routes.end()) return route->second(request, address);
    const auto file = SiteFile(options.site, target);
    std::error_code error;
    // On an error file_size returns the largest value of its type, which exceeds the limit, so a
    // file that vanishes between the two calls ends as not found.
    if (!file || !std::filesystem::is_regular_file(*file, error) ||
        std::filesystem::file_size(*file, error) > kSiteFileLimit) {
      return PlainAnswer(request, http::status::not_found, "Not found.\n");
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    WebResponse response(http::status::ok, request.version());
    response.set(http::field::content_type, ContentType(*file));
    response.set("X-Content-Type-Options", "nosniff");
    // Browsers may store the file but must ask again before using it, so a changed page is seen at
    // the next visit.
    response.set(http::field::cache_control, "no-cache");
    response.keep_alive(request.keep_alive());
    response.body() = body.str();
    response.prepare_payload();
    // Cleared after prepare_payload, so the answer to HEAD carries the Content-Length that GET
    // would give.
    if (request.method() == http::verb::head) response.body().clear();
    return response;
  }

  asio::awaitable<void> Web(tcp::socket socket) {
    const std::string address = AddressOf(socket);
    if (!pages.Enter(address)) {
      LogFrontEvent(logPath, FrontEvent::kRefusedConnections, address);
      co_return;
    }
    // Gives the place in pages back once, either early through Now or when the coroutine ends.
    struct Leave {
      Gatekeeper& gate;
      std::string address;
      bool left = false;
      void Now() {
        if (!left) gate.Leave(address);
        left = true;
      }
      ~Leave() { Now(); }
    } leave{pages, address};
    beast::tcp_stream stream(std::move(socket));
    // Shared by all requests of the connection, because a read may take in the start of the next
    // one. It can hold at most 8192 + 1024 = 9216 bytes.
    beast::flat_buffer buffer(kHttpHeadLimit + kHttpBodyLimit);
    for (;;) {
      // A parser handles a single message, so each round needs a new one.
      http::request_parser<http::string_body> parser;
      parser.header_limit(kHttpHeadLimit);
      parser.body_limit(kHttpBodyLimit);
      stream.expires_after(kHttpIdle);
      boost::system::error_code error;
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
      if (error) break;
      WebRequest request = parser.release();
      if (websocket::is_upgrade(request)) {
        // From here the connection counts as a caller, through Admission and the other gate, and
        // frees its place among the page connections.
        leave.Now();
        co_await WebCaller(std::move(stream), std::move(request), address);
        co_return;
      }
      WebResponse response = Answer(request, address);
      const bool keep = response.keep_alive();
      stream.expires_after(kHttpIdle);
      co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
      if (error || !keep) break;
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  asio::awaitable<void> WebCaller(beast::tcp_stream stream, WebRequest request, std::string address) {
    // Tested before the WebSocket is accepted, while a plain HTTP answer can still be given.
    if (!SameOrigin(request)) {
      WebResponse refusal = PlainAnswer(request, http::status::forbidden, "Another site's page may not call.\n");
      refusal.keep_alive(false);
      boost::system::error_code ignored;
      stream.expires_after(kHttpIdle);
      co_await http::async_write(stream, refusal, asio::redirect_error(asio::use_awaitable, ignored));
      co_return;
    }
    auto socket = std::make_unique<WebSocketStream>(std::move(stream));
    const bool accepted = co_await socket->Accept(request);
    if (!accepted) co_return;
    // Made after the handshake, so that a refusal can be shown as text on the caller's screen.
    Admission admission(*this, address);
    if (!admission.Refusal().empty()) {
      co_await Refuse(std::move(socket), address, admission.Refusal());
      co_return;
    }
    co_await Serve(MakeCaller(std::move(socket), address, true), admission);
  }

  // Starts the given member coroutine, Telnet or Web, detached for each socket, so that a slow
  // caller does not hold up the next accept.
  template <class Connection>
  asio::awaitable<void> Accept(tcp::acceptor& acceptor, Connection connection) {
    asio::steady_timer pause(io);
    while (!stopping) {
      boost::system::error_code error;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
      // StopOnSignal closes the acceptor, which ends the pending accept with operation_aborted.
      if (stopping || error == asio::error::operation_aborted) co_return;
      if (error) {
        // Out of descriptors, say: the connections open end first.
        pause.expires_after(100ms);
        // Without the pause a lasting error would make the loop spin and starve the other callers
        // on this thread.
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
        continue;
      }
      asio::co_spawn(io, (this->*connection)(std::move(socket)), asio::detached);
    }
  }

  void Listen(tcp::acceptor& acceptor, const ListenAt& at, const char* what) {
    const std::string named =
        (at.address.empty() ? std::string("every address") : at.address) + " port " + std::to_string(at.port);
    try {
      // Every address: IPv6 and IPv4 on one socket, or IPv4 alone on a
      // machine without IPv6.
      auto address =
          at.address.empty() ? asio::ip::address(asio::ip::address_v6::any()) : asio::ip::make_address(at.address);
      boost::system::error_code noIpv6;
      // The error is collected, not thrown, so that a machine without IPv6 can fall back; for an
      // address that was named there is no fallback.
      acceptor.open(tcp::endpoint(address, 0).protocol(), noIpv6);
      if (noIpv6 && at.address.empty()) {
        address = asio::ip::address_v4::any();
        acceptor.open(tcp::v4());
      } else if (noIpv6) {
        throw boost::system::system_error(noIpv6);
      }
      const tcp::endpoint end(address, static_cast<unsigned short>(at.port));
      // Lets a restarted server bind while connections of the one before still linger in the
      // system.
      acceptor.set_option(tcp::acceptor::reuse_address(true));
      // Set explicitly because the default is a system setting.
      if (address.is_v6()) acceptor.set_option(asio::ip::v6_only(false));
      acceptor.bind(end);
      acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const boost::system::system_error& e) {
      throw std::runtime_error(std::string(what) + " on " + named + ": " + e.code().message());
    }
    // Port 0 lets the system choose, so the port printed is the one bound, not the one asked for.
    // ListeningFront in the tests finds its ports by matching this line.
    const auto bound = acceptor.local_endpoint();
    std::cout << "SLFRONT: " << what << " on "
              << (bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string())
              << ":" << bound.port() << std::endl;
  }

  void ReapGames() {
    children.async_wait([this](const boost::system::error_code& error, int) {
      if (error) return;
      // Pending signals of one kind merge, so one SIGCHLD may stand for several games that ended;
      // the loop collects until none is left.
      for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        games.erase(pid);
      }
      if (stopping && games.empty()) io.stop();
      // One async_wait serves one delivery, so it is armed again. With the loop stopped the new
      // wait simply does not run.
      ReapGames();
    });
  }

  // Stops in two steps: SIGHUP to the running games, then SIGKILL to those left after kStopGrace.
  // ReapGames ends the loop sooner if the last game goes within that time. The wait is not armed
  // again, so a second signal changes nothing.
  void StopOnSignal() {
    signals.async_wait([this](const boost::system::error_code& error, int) {
      if (error) return;
      stopping = true;
      boost::system::error_code ignored;
      telnetAcceptor.close(ignored);
      webAcceptor.close(ignored);
      // Each game saves its player as at a hang-up.
      for (const pid_t pid : games) ::kill(-pid, SIGHUP);
      // Without this the loop would run on, since no SIGCHLD would come to end it.
      if (games.empty()) {
        io.stop();
        return;
      }
      stopTimer.expires_after(kStopGrace);
      stopTimer.async_wait([this](const boost::system::error_code& e) {
        if (e) return;
        // The child called setsid, so its pid is also its process group's number, and the negative
        // form reaches processes the game started in that group.
        for (const pid_t pid : games) ::kill(-pid, SIGKILL);
        io.stop();
      });
    });
  }

  FrontOptions options;
  std::string game;
  std::string logPath;
  std::string sl2;
  asio::io_context io{1};
  asio::thread_pool pool{2};  // password hashes, 64 MiB each
  const Accounts accounts;
  Gatekeeper gate;   // callers: connections per address, guesses, new players
  Gatekeeper pages;  // HTTP connections per address
  int waiting = 0;
  bool stopping = false;
  std::map<std::string, WebHandler> routes;
  // Games started and not yet reaped. An unreaped child keeps its pid, so signals sent to these
  // numbers cannot hit an unrelated process.
  std::set<pid_t> games;
  tcp::acceptor telnetAcceptor{io};
  tcp::acceptor webAcceptor{io};
  asio::signal_set signals;
  asio::signal_set children;
  asio::steady_timer stopTimer;
};

FrontServer::FrontServer(const FrontOptions& options, const char* argv0)
    : impl_(std::make_unique<Impl>(options, argv0)) {}

// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
FrontServer::~FrontServer() = default;

void FrontServer::AddRoute(std::string path, WebHandler handler) {
  // A second handler for the same path replaces the first.
  impl_->routes[std::move(path)] = std::move(handler);
}

int FrontServer::Run() {
  Impl& s = *impl_;
  // Room for many connections: each caller takes a descriptor or two.
  rlimit files{};
  // Raises the soft limit to the hard one, which needs no privilege. A failure is not reported and
  // leaves the old limit in force.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  ::signal(SIGPIPE, SIG_IGN);
  try {
    if (s.options.telnet) s.Listen(s.telnetAcceptor, *s.options.telnet, "telnet");
    if (s.options.web) s.Listen(s.webAcceptor, *s.options.web, "web");
  } catch (const std::exception& e) {
    std::cerr << "SLFRONT: cannot listen: " << e.what() << std::endl;
    return 1;
  }
  // Both signal waits are armed before the loop runs, so they are in place when the first game
  // starts. The accept coroutines spawned next do their work inside run().
  s.ReapGames();
  s.StopOnSignal();
  if (s.options.telnet) asio::co_spawn(s.io, s.Accept(s.telnetAcceptor, &Impl::Telnet), asio::detached);
  if (s.options.web) asio::co_spawn(s.io, s.Accept(s.webAcceptor, &Impl::Web), asio::detached);
  s.io.run();
  // Waits for work already given to the pool before returning.
  s.pool.join();
  return 0;
}

}  // namespace starlane
