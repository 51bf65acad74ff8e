// SLFRONT as one listening server, as its callers and its attackers meet it:
// the real SLFRONT on ephemeral loopback ports, a real telnet client on a
// pseudo-terminal, a WebSocket client, and raw sockets of the test's own
// that keep silent, drip, flood, send huge frames or open many connections.
// The attackers come from addresses of their own in 127.0.0.0/8, so that the
// limits per address can be told from the limits across addresses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "front/front_log.h"
#include "front/hosted_game.h"
#include "front/listening_front.h"
#include "front/node_lock.h"
#include "front/server.h"
#include "gamedb/accounts.h"
#include "testing/harness.h"
#include "testing/program_runs.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Upper bound for waits that are expected to succeed. The wait loops here return as soon as their
// condition holds, so the full 30 seconds are spent when something has gone wrong.
constexpr auto kPatience = 30s;

// Takes the first candidate that this process may execute, in the order given. With none it
// returns nothing, which lets the telnet test skip itself instead of failing on a machine without
// a client.
std::optional<std::string> FindProgram(const std::vector<std::string>& candidates) {
  for (const auto& path : candidates) {
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

// A browser's side of the game's WebSocket: binary messages in and out.
class WebCaller {
 public:
  explicit WebCaller(int port, const std::string& origin = "", const std::string& from = "127.0.0.1") : socket_(io_) {
    auto& raw = socket_.next_layer();
    raw.open(tcp::v4());
    raw.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
    raw.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // The lambda holds `host` and `origin` by reference. That holds because the handshake just
    // below runs it before the constructor returns.
    socket_.set_option(websocket::stream_base::decorator([&](websocket::request_type& request) {
      request.set(beast::http::field::origin, origin.empty() ? "http://" + host : origin);
    }));
    socket_.handshake(host, "/");
    socket_.binary(true);
    // This bounds what this client accepts from the server; a longer message would end the read
    // with an error and look like a closed socket. It has no bearing on what the server takes.
    socket_.read_message_max(64 * 1024 * 1024);
    // Queues the first read. Its handler runs when See or ClosedWithin runs `io_`, so nothing is
    // received between those calls.
    ReadNext();
  }
  void Send(const std::string& bytes) { socket_.write(boost::asio::buffer(bytes)); }
  void Type(const std::string& answer) { Send(answer + "\r"); }
  // Looks for `text` in the raw bytes after the last match, so expected texts must be awaited in
  // the order they arrive, and one with an escape sequence inside it is not found. A failed call
  // leaves `seen_` alone, and the same bytes can be searched for another text.
  bool See(const std::string& text, std::chrono::milliseconds timeout = kPatience) {
    const auto until = Clock::now() + timeout;
    for (;;) {
      const auto at = received_.find(text, seen_);
      if (at != std::string::npos) {
        // Moves past the match so that it is not found twice: "Your name: " at offset 0 sets
        // `seen_` to 11, and a second See of the same prompt needs a second prompt from the
        // server.
        seen_ = at + text.size();
        return true;
      }
      // Tested after the search, so a text that came just before the close still counts, and even
      // a very short timeout searches once.
      if (Clock::now() > until || closed_) return false;
      // While the socket is open a read is pending, so `io_` has work and this runs for its whole
      // 100 ms slice. The loop therefore looks again about ten times a second.
      io_.run_for(100ms);
      ContinuePages();
    }
  }
  bool Answer(const std::string& prompt, const std::string& answer) {
    if (!See(prompt)) return false;
    Type(answer);
    return true;
  }
  // True when the server ends the WebSocket within `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout) {
    // Paging prompts are not answered here, so a game waiting at one stays there until the next
    // See.
    const auto until = Clock::now() + timeout;
    while (!closed_ && Clock::now() < until) io_.run_for(100ms);
    return closed_;
  }
  std::string Shown() const { return harness::StripAnsi(received_); }
  websocket::close_reason CloseReason() const { return reason_; }

 private:
  // The game's paging prompts are answered with Enter while a text is awaited.
  void ContinuePages() {
    static constexpr std::string_view kPaging = "[ENTER] to continue, [E] to end ";
    const std::string shown = Shown();
    // `pages_` is an offset into the stripped text, whereas `seen_` is one into the raw bytes; the
    // two must not be mixed. Moving it past each prompt gives each exactly one Enter, however
    // often the text is scanned.
    for (auto at = shown.find(kPaging, pages_); at != std::string::npos; at = shown.find(kPaging, pages_)) {
      pages_ = at + kPaging.size();
      // Send throws on a socket that has ended, and prompts received before the close may still be
      // scanned after it.
      if (!closed_) Send("\r");
    }
  }
  void ReadNext() {
    // Each completed read delivers one whole message and queues the next read. The handler holds
    // `this`, so a WebCaller has to stay where it was built.
    socket_.async_read(buffer_, [this](const boost::system::error_code& error, std::size_t) {
      if (error) {
        // An error of whatever kind ends the chain of reads, so `closed_` does not go back to
        // false. The reason is copied at once for CloseReason; it carries a code if the server
        // sent a close frame.
        closed_ = true;
        reason_ = socket_.reason();
        return;
      }
      received_ += beast::buffers_to_string(buffer_.data());
      // async_read appends to the buffer, so without this the next message would bring the earlier
      // ones along again.
      buffer_.consume(buffer_.size());
      ReadNext();
    });
  }
  // Declared before `socket_`, which is built on it and must be destroyed first.
  boost::asio::io_context io_;
  websocket::stream<tcp::socket> socket_;
  beast::flat_buffer buffer_;
  std::string received_;
  std::size_t seen_ = 0;
  std::size_t pages_ = 0;
  bool closed_ = false;
  websocket::close_reason reason_;
};

// The system's telnet client on a pseudo-terminal, as a player runs it.
class TelnetCaller {
 public:
  TelnetCaller(const std::string& telnet, int port) {
    harness::SpawnOptions o;
    o.program = telnet;
    o.args = {"127.0.0.1", std::to_string(port)};
    // A terminal line lets the client run as it does for a person at a keyboard, negotiating the
    // echo with the server.
    o.line = harness::LineKind::kTerminal;
    program_ = std::make_unique<harness::Program>(o);
  }
  bool See(const std::string& text, std::chrono::milliseconds timeout = kPatience) {
    const auto until = Clock::now() + timeout;
    for (;;) {
      // Unlike WebCaller, this searches the text with escape sequences removed, so `seen_` and
      // `pages_` are both offsets into the stripped text. Paging prompts are answered before the
      // search, so one that arrives together with the awaited text is answered too.
      const std::string shown = Shown();
      ContinuePages(shown);
      const auto at = shown.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      // The client exits when the server hangs up, so there is no use in waiting out the timeout
      // after that. The search above has already been made on the text taken in this round.
      if (Clock::now() > until || program_->Exited()) return false;
      program_->Pump(100);
    }
  }
  void Type(const std::string& answer) { program_->Line().Send(answer + "\r"); }
  bool Answer(const std::string& prompt, const std::string& answer) {
    if (!See(prompt)) return false;
    Type(answer);
    return true;
  }
  std::string Shown() const { return harness::StripAnsi(program_->Line().Output()); }
  harness::Program& Process() { return *program_; }

 private:
  void ContinuePages(const std::string& shown) {
    static constexpr std::string_view kPaging = "[ENTER] to continue, [E] to end ";
    for (auto at = shown.find(kPaging, pages_); at != std::string::npos; at = shown.find(kPaging, pages_)) {
      pages_ = at + kPaging.size();
      program_->Line().Send("\r");
    }
  }
  std::unique_ptr<harness::Program> program_;
  std::size_t seen_ = 0;
  std::size_t pages_ = 0;
};

constexpr const char* kMainPrompt = "Main Command (A,B,C,D,F,G,I,K,L,M,P,Q,R,S,T,Z,1,?)? ";

// From the game's first questions of a visit to its main prompt.
template <class Caller>
bool ReachMainPrompt(Caller& c) {
  // Which questions come, and in which order, is left open: a See that fails consumes nothing, so
  // each text can be tried in turn. Ten rounds of three waits of 300 ms make about 9 seconds,
  // after which the last See waits with the full patience.
  for (int questions = 0; questions < 10; ++questions) {
    if (c.See(kMainPrompt, 300ms)) return true;
    for (const char* question : {"Do you want instructions (Y/[N])? ", "Tickets cost 10 Credits. ([Y]/N)? "}) {
      if (c.See(question, 300ms)) c.Type("N");
    }
  }
  return c.See(kMainPrompt);
}

// The log's lines of one event.
std::vector<std::string> LogLines(const HostedGame& game, FrontEvent event) {
  std::vector<std::string> lines;
  // The log is read afresh at each call, so a caller polling through WaitUntil sees lines added
  // since the last look.
  std::istringstream log(game.Read(kFrontLogFile));
  // The spaces make this match a whole word; without them an event named "log-in" would also be
  // found inside "failed-log-in".
  const std::string word = " " + std::string(FrontEventName(event)) + " ";
  for (std::string line; std::getline(log, line);) {
    if (line.find(word) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience) {
  const auto until = Clock::now() + timeout;
  // The condition is tested before the deadline, so it runs at least once. The deadline is looked
  // at between tries and does not cut short a condition that itself waits.
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

TEST(FrontServer, ATelnetCallerRegistersPlaysAndLeavesTheNodeFree) {
  const auto telnet = FindProgram({"/usr/bin/telnet", "/usr/bin/telnet.netkit", "/usr/bin/inetutils-telnet"});
  if (!telnet) GTEST_SKIP() << "no telnet client (apt-get install telnet)";
  // Declared before the server so that it is destroyed after it; the server works in this game's
  // directory until it ends. The other tests keep the same order.
  HostedGame game;
  ListeningFront server(game, {"/NODES=2"});
  {
    TelnetCaller c(*telnet, server.TelnetPort());
    // The odd spacing and lower case are deliberate: the next prompt must show the name folded to
    // "Telnet Pilot".
    ASSERT_TRUE(c.Answer("Your name: ", "  telnet   pilot ")) << c.Shown();
    ASSERT_TRUE(c.Answer("No player is called Telnet Pilot here. Make a new player (Y/[N])? ", "y")) << c.Shown();
    ASSERT_TRUE(c.Answer("Choose a password (6 to 64 characters): ", "sesame99")) << c.Shown();
    ASSERT_TRUE(c.Answer("Type it again: ", "sesame99")) << c.Shown();
    ASSERT_TRUE(c.See("Node 1: starting the game...")) << c.Shown();
    ASSERT_TRUE(ReachMainPrompt(c)) << c.Shown();
    // The door echoes each answer once (the client was told so), the
    // password as stars only.
    const std::string shown = c.Shown();
    // The echo keeps the spaces as typed even though the account's name is folded. In the next
    // check the eight characters of the password must show as eight stars.
    EXPECT_NE(shown.find("Your name:   telnet   pilot \n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Type it again: ********\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("sesame99"), std::string::npos);
    EXPECT_EQ(NodeLock::CountFree(game.Path(), 2), 1);
    // A move in the game: the keys reach SL2 through the server.
    c.Type("Q");
    // ReachMainPrompt left the search position just after the main prompt, past its own question
    // mark, so this one has to come from the game's reply to the key.
    EXPECT_TRUE(c.See("?")) << c.Shown();
  }
  // The telnet client is gone: its game ends and frees the node.
  EXPECT_TRUE(WaitUntil([&] { return NodeLock::CountFree(game.Path(), 2) == 2; })) << "the node stays taken";
  const auto made = LogLines(game, FrontEvent::kNewAccount);
  ASSERT_EQ(made.size(), 1u) << game.Read(kFrontLogFile);
  // regex_match covers the whole line, so nothing may follow the account's name, a password least
  // of all.
  EXPECT_TRUE(std::regex_match(made[0], std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d new-account "
                                                   "address=127\\.0\\.0\\.1 account=Telnet Pilot")))
      << made[0];
  EXPECT_EQ(game.FilesHolding("sesame99"), std::vector<std::string>{});
}

TEST(FrontServer, ABrowserGetsThePageAndPlaysOverTheWebSocket) {
  HostedGame game;
  // With the account made beforehand, the dialogue asks for the password instead of offering to
  // make a new player.
  ASSERT_TRUE(Accounts(game.Path()).Add("Web Pilot", "browser secret").has_value());
  ListeningFront server(game);
  {
    WebCaller c(server.WebPort());
    ASSERT_TRUE(c.Answer("Your name: ", "web pilot")) << c.Shown();
    ASSERT_TRUE(c.Answer("Password: ", "browser secret")) << c.Shown();
    ASSERT_TRUE(c.See("Node 1: starting the game...")) << c.Shown();
    ASSERT_TRUE(ReachMainPrompt(c)) << c.Shown();
    // The browser gets UTF-8: the game's CP437 frame as box characters.
    EXPECT_NE(c.Shown().find("\u2550"), std::string::npos) << c.Shown();
  }
  EXPECT_TRUE(WaitUntil([&] { return NodeLock::CountFree(game.Path(), 4) == 4; }));
  ASSERT_EQ(LogLines(game, FrontEvent::kLogIn).size(), 1u) << game.Read(kFrontLogFile);

  // Another site's page may not open the game's socket.
  EXPECT_THROW(WebCaller(server.WebPort(), "http://elsewhere.example"), boost::system::system_error);

  // The page's own files, and nothing beside them.
  const struct {
    std::string path;
    int status;
  } requests[] = {
      {"/", 200},           {"/index.html", 200},     {"/index.html?x=1", 200},
      {"/missing.js", 404}, {"/../SLFRONT.PWD", 404}, {"/%2e%2e/SLFRONT.PWD", 404},
      {"/.hidden", 404},
  };
  for (const auto& r : requests) {
    // A raw client sends the path exactly as written. A browser or an HTTP library might resolve
    // the ".." itself, and the server would not be put to the test.
    RawClient http("127.0.0.1", server.WebPort());
    ASSERT_TRUE(http.Send("GET " + r.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    // The request asks for "Connection: close", so the end of the connection marks the end of the
    // answer and no length has to be parsed.
    ASSERT_TRUE(http.ClosedWithin(kPatience)) << r.path;
    // rfind with position 0 can match at the very start alone, which makes it a test for a prefix.
    EXPECT_EQ(http.Received().rfind("HTTP/1.1 " + std::to_string(r.status), 0), 0u) << r.path << http.Received();
    if (r.status == 200) {
      EXPECT_NE(http.Received().find("<p>the page</p>"), std::string::npos) << r.path;
    }
  }
}

TEST(FrontServer, SilentAndDrippingConnectionsDoNotKeepOutACallerAndAreLetGo) {
  HostedGame game;
  ListeningFront server(game, {"/LOGON=5", "/NODES=2"});
  std::vector<std::unique_ptr<RawClient>> silent;
  std::vector<std::unique_ptr<RawClient>> drip;
  for (int i = 0; i < 10; ++i) {
    silent.push_back(std::make_unique<RawClient>("127.0.0." + std::to_string(10 + i), server.TelnetPort()));
    drip.push_back(std::make_unique<RawClient>("127.0.0." + std::to_string(30 + i), server.TelnetPort()));
  }
  // One byte of a name at a time, each well within the idle time.
  for (auto& d : drip) d->Send("x");

  // A caller meanwhile, over telnet and the browser: both are answered
  // while the twenty wait.
  RawClient caller("127.0.0.2", server.TelnetPort());
  // This caller and the browser below do not log in either and may run into the same deadline. The
  // log is therefore asked for at least 20 timed-out lines, not for exactly 20.
  EXPECT_TRUE(caller.See("Your name: ")) << caller.Received();
  WebCaller browser(server.WebPort());
  EXPECT_TRUE(browser.See("Your name: ")) << browser.Shown();
  // Shows that both prompts came while the silent connections were still held, not after they had
  // been let go.
  for (auto& s : silent) EXPECT_FALSE(s->Closed());

  // Within the log-on time and a little more, every one of them is let go,
  // the drippers too, and told why.
  const auto until = Clock::now() + 15s;
  for (int round = 0; Clock::now() < until; ++round) {
    for (auto& d : drip) {
      // Ten pumps of up to 20 ms make a round of about 200 ms, so every fifth round sends a byte
      // about once a second. That is well inside the 5 seconds of /LOGON, so a deadline that began
      // again with each byte would not let these connections go.
      if (round % 5 == 0) d->Send("x");
      d->Pump(20ms);
    }
    for (auto& s : silent) s->Pump(0ms);
    bool all = true;
    for (auto& c : silent) all = all && c->Closed();
    for (auto& c : drip) all = all && c->Closed();
    if (all) break;
  }
  for (auto& s : silent) EXPECT_TRUE(s->Closed());
  for (auto& d : drip) {
    EXPECT_TRUE(d->Closed());
    EXPECT_NE(d->Received().find("No answer. Goodbye."), std::string::npos) << d->Received();
  }
  // Each is logged (once its dialogue has ended, just after the close).
  EXPECT_TRUE(WaitUntil([&] { return LogLines(game, FrontEvent::kTimedOut).size() >= 20; }))
      << game.Read(kFrontLogFile);
}

TEST(FrontServer, ConnectionsPerAddressAreCountedToTheLimit) {
  HostedGame game;
  ListeningFront server(game, {"/PERADDRESS=3"});
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawClient>("127.0.0.3", server.TelnetPort()));
    // Waiting for the prompt makes sure that this connection is admitted and counted before the
    // next one arrives.
    EXPECT_TRUE(held.back()->See("Your name: ")) << i;
  }
  RawClient fourth("127.0.0.3", server.TelnetPort());
  EXPECT_TRUE(fourth.See("Too many connections from your address. Please call again later."));
  EXPECT_TRUE(fourth.ClosedWithin(kPatience));
  // The browser's socket counts for the address too.
  WebCaller browser(server.WebPort(), "", "127.0.0.3");
  // The refusal comes as a message over an established WebSocket, so the constructor above does
  // not throw as it does for a foreign origin, and the browser's user can read why.
  EXPECT_TRUE(browser.See("Too many connections from your address.")) << browser.Shown();
  EXPECT_TRUE(browser.ClosedWithin(kPatience));
  // Other addresses are not held back, and a place given back is free again.
  RawClient other("127.0.0.4", server.TelnetPort());
  EXPECT_TRUE(other.See("Your name: "));
  held.pop_back();
  // The server learns of the dropped connection a little later, so the first tries may still be
  // refused. Each try gives up its own connection when it ends and does not use up the place.
  ASSERT_TRUE(WaitUntil([&] {
    RawClient again("127.0.0.3", server.TelnetPort());
    return again.See("Your name: ", 2s) && again.Received().find("Too many") == std::string::npos;
  }));
  const auto refused = LogLines(game, FrontEvent::kRefusedConnections);
  ASSERT_FALSE(refused.empty());
  EXPECT_NE(refused[0].find("address=127.0.0.3 "), std::string::npos) << refused[0];
}

// A WebSocket frame of 64 MiB, announced and then sent, from a client that
// made its own handshake.
std::size_t SendHugeFrame(int port, std::size_t size) {
  // The result is the number of payload bytes handed to the connection before a send failed, or 0
  // if the handshake or the frame's header did not get through.
  RawClient raw("127.0.0.5", port);
  raw.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n\r\n");
  if (!raw.See("\r\n\r\n")) return 0;
  // 0x82 is a final frame with a binary message. 0xff sets the mask bit, which a client's frame
  // must have, and the length 127, which says that the real length follows in eight bytes.
  std::string header = "\x82\xff";
  // The length goes out with the highest byte first: 64 MiB is 0x04000000 and becomes 00 00 00 00
  // 04 00 00 00.
  for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((size >> shift) & 0xff);
  // The masking key. The payload is sent without applying it, since its content does not matter
  // here.
  header += std::string("\x01\x02\x03\x04", 4);
  if (!raw.Send(header)) return 0;
  // A chunk is 64 KiB, so 64 MiB is exactly 1024 chunks, and `sent` reaches `size` if every one of
  // them is taken.
  const std::string chunk(1 << 16, 'a');
  std::size_t sent = 0;
  while (sent < size && raw.Send(chunk)) sent += chunk.size();
  return sent;
}

TEST(FrontServer, HugeFramesAndFloodsAreRefusedWithinBoundedMemory) {
  HostedGame game;
  ListeningFront server(game, {"/PERADDRESS=100"}, true);
  {
    // Warm up: one caller through the dialogue, so the baseline holds what
    // any caller costs.
    WebCaller first(server.WebPort());
    ASSERT_TRUE(first.See("Your name: "));
  }
  const long before = server.RssKiB();
  // Without a real reading here the difference at the end would say nothing about growth.
  ASSERT_GT(before, 0);
  for (int i = 0; i < 4; ++i) {
    const std::size_t sent = SendHugeFrame(server.WebPort(), 64u << 20);
    EXPECT_LT(sent, 64u << 20) << "the server took the whole frame";
  }
  // A message at the limit is taken; one byte more ends the socket.
  {
    WebCaller atLimit(server.WebPort());
    ASSERT_TRUE(atLimit.See("Your name: "));
    // 4095 letters and the Enter make a message of 4096 bytes. The complaint about the name proves
    // that it reached the dialogue.
    atLimit.Send(std::string(4095, 'a') + "\r");
    EXPECT_TRUE(atLimit.See("A name is letters")) << atLimit.Shown();
    WebCaller over(server.WebPort());
    ASSERT_TRUE(over.See("Your name: "));
    // 4097 bytes and no Enter: the dialogue has no finished answer to act on, so the close must
    // come from the size, as the code too_big confirms.
    over.Send(std::string(4097, 'a'));
    EXPECT_TRUE(over.ClosedWithin(kPatience));
    EXPECT_EQ(over.CloseReason().code, websocket::close_code::too_big);
  }
  // Floods on telnet: endless name bytes, endless option requests.
  for (const std::string& unit : {std::string(4096, 'b'), std::string("\xff\xfd\x18\xff\xfb\x1f\xff\xfa", 8)}) {
    RawClient flood("127.0.0.6", server.TelnetPort());
    // For the name bytes a send is 16 KiB, and 2048 of them make up to 32 MiB. A failed send means
    // that the server has hung up, and ends the flood early.
    for (int i = 0; i < 2048 && flood.Send(unit + unit + unit + unit); ++i) flood.Pump(0ms);
  }
  RawClient caller("127.0.0.7", server.TelnetPort());
  EXPECT_TRUE(caller.See("Your name: "));
  const long after = server.RssKiB();
  // The allowance is 32 MiB, half of one of the four frames, so keeping even a single whole frame
  // in memory would break it.
  EXPECT_LE(after - before, 32 * 1024) << before << " KiB before, " << after << " KiB after";
}

TEST(FrontServer, PasswordGuessingIsSlowedAcrossConnectionsAndLogged) {
  HostedGame game;
  ASSERT_TRUE(Accounts(game.Path()).Add("Ann Pilot", "the right one").has_value());
  ListeningFront server(game, {"/PERADDRESS=100"});
  // Eight guessers, each from an address of its own, for ten seconds.
  constexpr auto kGuessing = 10s;
  const auto start = Clock::now();
  std::vector<std::thread> guessers;
  std::atomic<int> answers{0};
  for (int g = 0; g < 8; ++g) {
    // `g` is captured by value because the loop changes it while the threads run. The rest is
    // shared by reference, which holds because all threads are joined before these locals go;
    // `answers` is atomic as all eight add to it.
    guessers.emplace_back([&, g] {
      int n = 0;
      while (Clock::now() - start < kGuessing) {
        RawClient c("127.0.0." + std::to_string(50 + g), server.TelnetPort());
        // Goes on guessing over the same connection as long as the name is asked for again;
        // otherwise the outer loop calls anew. A guesser thus loses no time whichever way the
        // server answers.
        while (Clock::now() - start < kGuessing && c.See("Your name: ", 2s)) {
          c.Send("Ann Pilot\r");
          if (!c.See("Password: ", 5s)) break;
          // Each guess is different, as "guess 3-7" for the eighth guess of guesser 3, and all
          // share the beginning that the files are searched for at the end.
          c.Send("guess " + std::to_string(g) + "-" + std::to_string(n++) + "\r");
          if (c.See("Wrong password.", kGuessing)) ++answers;
        }
      }
    });
  }
  for (auto& t : guessers) t.join();
  // The time really taken, since a wait begun before the ten seconds were up can run past them and
  // guesses may still be checked meanwhile.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto failed = LogLines(game, FrontEvent::kFailedLogIn);
  // Checked at one a second at most, however many connections guess.
  EXPECT_GE(failed.size(), 2u);
  // The first check can come at once and the others a second apart, hence the one more: 12.4
  // seconds allow 13 checks.
  EXPECT_LE(static_cast<double>(failed.size()), seconds + 1) << game.Read(kFrontLogFile);
  // A guesser may leave before it has read its answer, so there can be fewer answers seen than
  // failures logged, but not more.
  EXPECT_LE(static_cast<std::size_t>(answers), failed.size());
  const auto throttled = LogLines(game, FrontEvent::kRefusedThrottled);
  EXPECT_FALSE(throttled.empty());
  for (const auto& line : failed) {
    // The line must end with the account's name, so a guess written after it would fail here.
    EXPECT_TRUE(std::regex_search(line, std::regex(" failed-log-in address=127\\.0\\.0\\.5\\d account=Ann Pilot$")))
        << line;
  }
  // No guess, and not the password, is written anywhere.
  EXPECT_EQ(game.FilesHolding("guess "), std::vector<std::string>{});
  EXPECT_EQ(game.FilesHolding("the right one"), std::vector<std::string>{});
}

TEST(FrontServer, NewPlayersFromOneAddressAreCountedToTheHoursLimit) {
  HostedGame game;
  ListeningFront server(game, {"/NEWPLAYERS=2"});
  // Goes through the dialogue for a new player from the address `from` and returns all that the
  // server said. The early returns give texts without a welcome, so the checks below fail and do
  // not hang.
  const auto make = [&](const std::string& from, const std::string& name) {
    RawClient c(from, server.TelnetPort());
    if (!c.See("Your name: ")) return std::string("no prompt");
    c.Send(name + "\r");
    if (!c.See("Make a new player (Y/[N])? ")) return c.Received();
    c.Send("y\r");
    const bool asked = c.See("Choose a password", 5s);
    if (asked) {
      // Both entries are sent in one go; the second waits at the server until it is asked for.
      c.Send("pass word\rpass word\r");
      c.See("Node ");
    }
    // After a registration the game is running and the connection may stay open, so one second
    // serves to take in the rest of the output. After a refusal the server closes, and waiting for
    // that gives the whole text.
    c.ClosedWithin(asked ? 1s : kPatience);
    return c.Received();
  };
  EXPECT_NE(make("127.0.0.8", "Pilot One").find("Welcome, Pilot One."), std::string::npos);
  EXPECT_NE(make("127.0.0.8", "Pilot Two").find("Welcome, Pilot Two."), std::string::npos);
  EXPECT_NE(make("127.0.0.8", "Pilot Three").find("No more new players can be made from your address just now."),
            std::string::npos);
  // The same request from another address succeeds, which shows that the limit of two is kept for
  // each address and not for the server as a whole.
  EXPECT_NE(make("127.0.0.9", "Pilot Four").find("Welcome, Pilot Four."), std::string::npos);
  EXPECT_FALSE(Accounts(game.Path()).Find("Pilot Three").has_value());
  // Pilots One, Two and Four; the refused one leaves neither an account nor a line of this event.
  EXPECT_EQ(LogLines(game, FrontEvent::kNewAccount).size(), 3u);
  const auto refused = LogLines(game, FrontEvent::kRefusedThrottled);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("address=127.0.0.8 account=Pilot Three"), std::string::npos) << refused[0];
}

TEST(FrontServer, StopsOnSignalAndHangsUpItsCallersGames) {
  HostedGame game;
  ASSERT_TRUE(Accounts(game.Path()).Add("Ann Pilot", "secret a").has_value());
  ListeningFront server(game);
  WebCaller c(server.WebPort());
  ASSERT_TRUE(c.Answer("Your name: ", "Ann Pilot"));
  ASSERT_TRUE(c.Answer("Password: ", "secret a"));
  ASSERT_TRUE(ReachMainPrompt(c)) << c.Shown();
  EXPECT_EQ(NodeLock::CountFree(game.Path(), 4), 3);
  server.Process().Signal(SIGTERM);
  // The node is counted right after the exit, without WaitUntil, because the server has to end its
  // callers' games before it exits itself.
  EXPECT_EQ(server.Process().WaitExit(), 0);
  // The game ended with the server, and its player was saved off-line.
  EXPECT_EQ(NodeLock::CountFree(game.Path(), 4), 4);
  EXPECT_TRUE(c.ClosedWithin(kPatience));
}

TEST(FrontServer, AGameThatCannotStartIsSaidAndItsNodeIsFreeAgain) {
  HostedGame game;
  ASSERT_TRUE(Accounts(game.Path()).Add("Ann Pilot", "secret a").has_value());
  // An SLFRONT with no SL2 beside it.
  const std::string alone = game.Path() + "/alone";
  fs::create_directories(alone);
  // SL2 is looked for beside the running SLFRONT, so a copy in a directory of its own has none to
  // start.
  fs::copy_file(Bin("SLFRONT"), alone + "/SLFRONT");
  fs::permissions(alone + "/SLFRONT", fs::perms::owner_all);
  ListeningFront server(game, {"/NODES=1"}, false, alone + "/SLFRONT");
  // With a single node, the second call can get as far as "Node 1" if the first one gave the node
  // back.
  for (int call = 0; call < 2; ++call) {
    WebCaller c(server.WebPort());
    ASSERT_TRUE(c.Answer("Your name: ", "Ann Pilot")) << c.Shown();
    ASSERT_TRUE(c.Answer("Password: ", "secret a")) << c.Shown();
    ASSERT_TRUE(c.See("Node 1: starting the game...")) << c.Shown();
    EXPECT_TRUE(c.See("The game cannot be started now. Please call again later.")) << c.Shown();
    EXPECT_TRUE(c.ClosedWithin(kPatience));
    // The node may be freed a moment after the connection closes, hence the wait before the next
    // call.
    EXPECT_TRUE(WaitUntil([&] { return NodeLock::CountFree(game.Path(), 1) == 1; }));
  }
}

TEST(FrontServer, SiteFilesArePlainNamesUnderTheSite) {
  const struct {
    std::string path;
    std::optional<std::string> file;
  } cases[] = {
      {"/", "S/index.html"},
      {"/xterm/xterm.js?v=6", "S/xterm/xterm.js"},
      {"/xterm/", "S/xterm/index.html"},
      {"/../x", std::nullopt},
      {"/a/../../x", std::nullopt},
      {"/.git/config", std::nullopt},
      {"//etc/passwd", std::nullopt},
      {"/a%2f..", std::nullopt},
      {"relative", std::nullopt},
      {"", std::nullopt},
  };
  // The result is worked out from the path's text, with no directory "S" made for it: a query is
  // cut off and a path ending in "/" gets index.html. A "..", a name with a leading dot, an empty
  // name between slashes, an escaped slash or a missing first slash gives nothing.
  for (const auto& c : cases) EXPECT_EQ(SiteFile("S", c.path), c.file) << c.path;
}

// One HTTP request to the server and its whole answer (the server closes
// the connection after it).
std::string Fetch(int port, const std::string& path, const std::string& headers = "") {
  RawClient client("127.0.0.1", port);
  // `headers` must be whole lines, each with its own line end, because the empty line that ends
  // the request's head is added straight after them.
  client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
  // The outcome is not looked at: on a timeout the caller gets what has arrived so far, and its
  // own checks on the text fail.
  client.ClosedWithin(kPatience);
  return client.Received();
}

std::string Basic(const std::string& password) {
  const std::string pair = "sysop:" + password;
  // The encoded length counts a terminating NUL: "sysop:wrong" has 11 bytes, which encode to 16
  // characters and need 17. Building the header from c_str() drops that NUL again.
  std::string text(sodium_base64_ENCODED_LEN(pair.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(pair.data()), pair.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return "Authorization: Basic " + std::string(text.c_str()) + "\r\n";
}

// The sysop's pages ask for the editor password; guesses are paced like
// the players' and logged; the right password gives a cookie that the
// later requests carry instead, and a made-up cookie gets nothing.
TEST(FrontServer, TheSysopsPagesAreBehindThePacedEditorPassword) {
  HostedGame game;
  ListeningFront server(game);
  const int port = server.WebPort();
  for (const char* path : {"/sysop", "/sysop/view", "/sysop/galaxy.svg"}) {
    const std::string answer = Fetch(port, path);
    EXPECT_EQ(answer.rfind("HTTP/1.1 401", 0), 0u) << path << ": " << answer;
    // This header is what makes a browser ask its user for the password.
    EXPECT_NE(answer.find("WWW-Authenticate: Basic realm=\"Starlane sysop\""), std::string::npos) << answer;
  }
  // This wrong guess uses up the turn, so the right password sent straight after it is turned away
  // without being checked.
  EXPECT_NE(Fetch(port, "/sysop", Basic("wrong")).find("needs the editor password"), std::string::npos);
  EXPECT_NE(Fetch(port, "/sysop", Basic("editor secret")).find("Too many tries"), std::string::npos)
      << "a second guess within the second is refused, even the right one";
  // One failure in all: the three requests without a password above are refused but do not count
  // as guesses.
  EXPECT_EQ(LogLines(game, FrontEvent::kFailedLogIn).size(), 1u);
  ASSERT_EQ(LogLines(game, FrontEvent::kRefusedThrottled).size(), 1u);
  EXPECT_NE(LogLines(game, FrontEvent::kRefusedThrottled)[0].find("account=sysop-page"), std::string::npos);

  std::string page;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Repeated until the pacing lets the password be checked. Tries made too soon may be
        // refused and logged, which is why the throttled lines were counted before this loop.
        page = Fetch(port, "/sysop", Basic("editor secret"));
        return page.rfind("HTTP/1.1 200", 0) == 0;
      },
      20s))
      << page;
  EXPECT_EQ(LogLines(game, FrontEvent::kLogIn).size(), 1u);
  std::smatch cookie;
  // The group takes in the name and the value without the attributes, so cookie[1] can be sent
  // back as it is in a Cookie header.
  ASSERT_TRUE(std::regex_search(page, cookie,
                                std::regex("Set-Cookie: (starlane_sysop=[0-9a-f]{64}); Path=/sysop; "
                                           "HttpOnly; SameSite=Strict")))
      << page;
  EXPECT_NE(page.find("<section id=\"nodes\">"), std::string::npos);

  const std::string view = Fetch(port, "/sysop/view", "Cookie: " + cookie[1].str() + "\r\n");
  EXPECT_EQ(view.rfind("HTTP/1.1 200", 0), 0u) << view;
  EXPECT_NE(view.find("<section id=\"rankings\">"), std::string::npos);
  EXPECT_EQ(view.find("<html"), std::string::npos) << "the view is the page's main part alone";
  // The cookie stands second here, so the server has to find it among others by its name.
  const std::string svg = Fetch(port, "/sysop/galaxy.svg", "Cookie: other=1; " + cookie[1].str() + "\r\n");
  EXPECT_NE(svg.find("Content-Type: image/svg+xml"), std::string::npos) << svg.substr(0, 300);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_EQ(LogLines(game, FrontEvent::kLogIn).size(), 1u) << "a cookie needs no password";

  std::string forged = cookie[1].str();
  // Changes the last digit alone, "a" to "0" or "0" to "1", so the forged value keeps the length
  // and the hexadecimal form of a real one and must be refused for its value.
  forged.back() = forged.back() == '0' ? '1' : '0';
  EXPECT_EQ(Fetch(port, "/sysop", "Cookie: " + forged + "\r\n").rfind("HTTP/1.1 401", 0), 0u);
}

}  // namespace
}  // namespace starlane
