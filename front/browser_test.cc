// The browser page as a player uses it: Debian's Chromium, headless, opens
// the page that SLFRONT's listening server serves, logs in through the terminal, sees the
// sector display and moves. The test drives the browser through its DevTools
// protocol on a pipe (--remote-debugging-pipe) and reads the screen from the
// terminal's buffer.
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "gamedb/accounts.h"
#include "gamedb/game_data.h"
#include "gamedb/news.h"
#include "testing/harness.h"
#include "testing/program_runs.h"

namespace starlane {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The limit for one wait, measured on the steady clock so that a change of the system's time
// cannot shorten or stretch it.
constexpr auto kPatience = 60s;

std::string Bin(const std::string& program) { return std::string(STARLANE_BIN_DIR) + "/" + program; }

// Looks for an executable file of this name in the directories of PATH, in their order, and
// returns the first hit. Without PATH it falls back to two usual directories.
std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // With "/usr/bin:/bin" (13 characters) the first colon is at 8, so the first entry is 0 to 8 and
  // the next starts at 9. There find gives npos, min turns it into 13, and at becomes 14, which
  // ends the loop.
  for (std::size_t at = 0; at <= dirs.size();) {
    const auto end = std::min(dirs.find(':', at), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return std::nullopt;
}

// Chromium with its DevTools protocol on descriptors 3 (commands in) and 4
// (answers and events out), each message ended by a NUL.
class Browser {
 public:
  Browser(const std::string& chromium, const std::string& profile) {
    int in[2];
    int out[2];
    // Close-on-exec keeps these descriptors out of other programs that the test process starts
    // later.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> words{chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile,
                                   "--remote-debugging-pipe",
                                   "--window-size=1000,700"};
    // Chromium refuses to start as root with its sandbox on, as happens in many containers.
    if (::geteuid() == 0) words.push_back("--no-sandbox");
    words.push_back("about:blank");
    std::vector<char*> argv;
    // argv points into the strings of words, so it is filled after the last push_back: a later one
    // could move the strings and leave the pointers dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    // The child makes itself the leader of a new process group, whose id is then its own pid. That
    // is what lets the destructor signal the browser's helpers together with it. If execv fails,
    // _exit leaves without running the test program's exit handlers in the copy.
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::dup2(in[0], 3);
      ::dup2(out[1], 4);
      // The browser's own chatter goes to /dev/null, so it does not mix with the test's output.
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toBrowser_ = in[1];
    fromBrowser_ = out[0];
  }
  // Killing ends the processes at once without a farewell, and waitpid then collects the child so
  // that it does not stay behind as a zombie.
  ~Browser() {
    ::close(toBrowser_);
    ::close(fromBrowser_);
    // The browser and its helpers are one process group, the one it was given.
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptors and kill the same process group a second time.
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Sends one command and waits for its answer's result.
  json Call(const std::string& method, json params = json::object(), const std::string& session = "") {
    // Answers are matched to commands by this number, so it must not repeat within one browser.
    const int id = ++lastId_;
    json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    // A command with a session id goes to the tab attached under it; one without goes to the
    // browser itself, as Target.createTarget does.
    if (!session.empty()) message["sessionId"] = session;
    // dump() escapes control characters inside strings, so the NUL added here is the one NUL in
    // the message and marks its end.
    const std::string text = message.dump() + std::string(1, '\0');
    // A partial write counts as a failure too, since the browser would be left waiting for the
    // rest of the message.
    if (::write(toBrowser_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("the browser does not take " + method);
    }
    const auto until = Clock::now() + kPatience;
    for (;;) {
      // Handles the complete messages already buffered before reading again, because one read can
      // bring several, and the answer may be among them.
      for (auto end = pending_.find('\0'); end != std::string::npos; end = pending_.find('\0')) {
        const json answer = json::parse(pending_.substr(0, end));
        // Erased before the checks below, so that a message which is skipped, or which makes the
        // call throw, is not parsed again by the next call.
        pending_.erase(0, end + 1);
        if (!answer.contains("id") || answer["id"] != id) continue;  // an event, or another answer
        if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
        return answer["result"];
      }
      if (Clock::now() > until) throw std::runtime_error("no answer to " + method);
      char buffer[65536];
      const ssize_t n = ::read(fromBrowser_, buffer, sizeof buffer);
      // Zero means that the browser closed its end of the pipe, a negative value that the read
      // failed. Neither can bring the answer any more.
      if (n <= 0) throw std::runtime_error("the browser ended during " + method);
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  // Also the id of the browser's process group, which the destructor signals as -pid_.
  pid_t pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  int lastId_ = 0;
  // Bytes read but not yet parsed. It outlives a single Call because a read may end in the middle
  // of a message, whose rest comes with a later read.
  std::string pending_;
};

// The page in a tab of its own.
class Page {
 public:
  // Creates the tab, then attaches to it. With flatten set, the tab's commands travel over the
  // browser's one pipe and are told apart by the session id. The Page keeps a reference, so the
  // Browser must outlive it.
  Page(Browser& browser, const std::string& url) : browser_(browser) {
    const std::string target = browser_.Call("Target.createTarget", {{"url", url}})["targetId"];
    session_ = browser_.Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
  }

  json Call(const std::string& method, json params = json::object()) {
    return browser_.Call(method, std::move(params), session_);
  }

  // Runs a script expression in the tab and returns its value as JSON. A script exception becomes
  // a C++ exception, and a result without a value, such as undefined, becomes null.
  json Evaluate(const std::string& expression) {
    const json result =
        browser_.Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, session_);
    if (result.contains("exceptionDetails")) throw std::runtime_error("page: " + result["exceptionDetails"].dump());
    return result["result"].value("value", json());
  }

  // Gives an empty string while the page's script has not yet set window.starlane, so callers can
  // start polling before the page is ready.
  std::string Screen() {
    const json text = Evaluate("window.starlane ? window.starlane.screenText() : ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  }

  // Waits until `text` is on the screen after the previous match.
  bool See(const std::string& text) {
    const auto until = Clock::now() + kPatience;
    for (;;) {
      const std::string screen = Screen();
      // Done before the search, because a paging prompt holds back the text that is being waited
      // for until someone presses Enter.
      ContinuePages(screen);
      // Starting at seen_ makes a repeated text count as new only when it appears again: the
      // second "Main Command (" after a move is not satisfied by the first. It relies on the
      // earlier text keeping its place in the buffer.
      const auto at = screen.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(100ms);
    }
  }

  // Types `text` and Enter on the keyboard, as a player does.
  void Type(const std::string& text) {
    // One keyDown and keyUp pair per character. The text field of keyDown is what makes the
    // browser enter the character.
    for (const char c : text) {
      const std::string key(1, c);
      browser_.Call("Input.dispatchKeyEvent", {{"type", "keyDown"}, {"key", key}, {"text", key}}, session_);
      browser_.Call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", key}}, session_);
    }
    // Enter has no printable character, so it is described by its name and key code, 13. The
    // carriage return is added to the keyDown alone, as keyUp enters no text.
    const json enter{{"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}, {"nativeVirtualKeyCode", 13}};
    json down = enter;
    down["type"] = "keyDown";
    down["text"] = "\r";
    json up = enter;
    up["type"] = "keyUp";
    browser_.Call("Input.dispatchKeyEvent", down, session_);
    browser_.Call("Input.dispatchKeyEvent", up, session_);
  }

  // If the prompt does not come in time nothing is typed, so an answer cannot land at some other
  // prompt.
  bool Answer(const std::string& prompt, const std::string& answer) {
    if (!See(prompt)) return false;
    Type(answer);
    return true;
  }

  // Sends `name: value` with every request of the tab from now on.
  void SetHeader(const std::string& name, const std::string& value) {
    // The Network domain is enabled first, and both commands go to this tab's session, so other
    // tabs do not send the header. A later call with the same name replaces the value.
    browser_.Call("Network.enable", json::object(), session_);
    browser_.Call("Network.setExtraHTTPHeaders", {{"headers", {{name, value}}}}, session_);
  }

  // Opens `url` in the tab and waits until its document is loaded.
  void Open(const std::string& url) {
    // The mark lives on the old document's window. Navigation brings a new window without it, so
    // the wait below cannot take the old page, itself already complete, for the new one.
    Evaluate("window.leftBehind = true");
    browser_.Call("Page.navigate", {{"url", url}}, session_);
    WaitFor("!window.leftBehind && document.readyState === 'complete'");
  }

  // Waits until `condition` (a script expression) is true.
  bool WaitFor(const std::string& condition) {
    const auto until = Clock::now() + kPatience;
    for (;;) {
      // The double negation turns any script value into a boolean, so a condition may be an
      // element lookup that gives null until the element exists.
      const json value = Evaluate("!!(" + condition + ")");
      if (value.is_boolean() && value.get<bool>()) return true;
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(100ms);
    }
  }

  std::string ScreenshotPng() {
    const std::string data = browser_.Call("Page.captureScreenshot", {{"format", "png"}}, session_)["data"];
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
    // large enough. It is cut to the decoded length afterwards.
    std::string png(data.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(png.data()), png.size(), data.c_str(), data.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
      throw std::runtime_error("the screenshot is not base64");
    }
    png.resize(length);
    return png;
  }

 private:
  // The game's paging prompts are answered with Enter while a text is awaited.
  void ContinuePages(const std::string& screen) {
    static constexpr std::string_view kPaging = "[ENTER] to continue, [E] to end";
    for (auto at = screen.find(kPaging, pages_); at != std::string::npos; at = screen.find(kPaging, pages_)) {
      // Moves past the prompt before answering, so that one still on the screen at the next poll
      // does not get a second Enter, which would then answer whatever comes after it.
      pages_ = at + kPaging.size();
      // Empty text sends just the Enter key.
      Type("");
    }
  }
  Browser& browser_;
  std::string session_;
  // Offset in the screen text just behind the last match of See.
  std::size_t seen_ = 0;
  // Offset behind the last paging prompt answered. It is kept apart from seen_ because a prompt
  // may stand before or after the awaited text.
  std::size_t pages_ = 0;
};

// Gives each test a freshly initialized game and a copy of the web site in a directory of its own,
// and skips the test where Chromium or the terminal script is not installed. GoogleTest runs
// TearDown after a skip as well, so that must cope with a SetUp that stopped early.
class BrowserPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindOnPath("chromium");
    if (!chromium_) GTEST_SKIP() << "chromium is not installed";
    if (!fs::exists(fs::path(STARLANE_WEB_VENDOR_DIR) / "xterm/xterm.js")) {
      GTEST_SKIP() << "the page's terminal is not in " << STARLANE_WEB_VENDOR_DIR << " (front/vendor_web.sh)";
    }
    root_ = harness::MakeTestDirectory("slfront-web");
    game_ = root_ + "/game";
    site_ = root_ + "/site";
    fs::create_directories(game_);
    // The answers to the initializer's questions, in the order it asks them. "editor secret" is
    // the password that the sysop's page is later opened with.
    harness::RunInitializer(game_, STARLANE_DATA_DIR, Bin("SLRI"),
                            {"y", "editor secret", "10", "SL2RANK.DAT", "5", "N", "60", "8", "DOOR32.SYS", "Y", "Y"});
    // The site is copied so that the terminal's files can be put beside the page without touching
    // the source tree.
    fs::copy(STARLANE_WEB_DIR, site_, fs::copy_options::recursive);
    fs::copy(fs::path(STARLANE_WEB_VENDOR_DIR) / "xterm", site_ + "/xterm", fs::copy_options::recursive);
  }
  void TearDown() override {
    if (server_) {
      // The server is stopped and waited for before the directory goes, so it is not still using
      // files there while they are removed.
      server_->Signal(SIGTERM);
      server_->WaitExit();
      server_.reset();
    }
    std::error_code ec;
    // root_ is still empty if SetUp skipped before making the directory.
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // SLFRONT serving the page and the game's WebSocket on a port it chose,
  // under the tests' fake clock; the port.
  int Serve() {
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    harness::SpawnOptions o = harness::SpawnOnDay(game_, 0, Bin("SLFRONT"), {"/WEB=127.0.0.1:0", "/SITE=" + site_});
    o.line = harness::LineKind::kPipes;
    server_ = std::make_unique<harness::Program>(o);
    // The end of the line is awaited as well, so that the port's digits have all arrived before
    // they are parsed.
    if (!server_->Line().WaitFor("SLFRONT: web on 127.0.0.1:") || !server_->Line().WaitFor("\n")) {
      throw std::runtime_error("SLFRONT does not listen: " + server_->Line().Output());
    }
    const std::string said = server_->Line().Output();
    return std::stoi(said.substr(said.find("127.0.0.1:") + 10));
  }

  std::unique_ptr<harness::Program> server_;
  std::optional<std::string> chromium_;
  std::string root_;
  std::string game_;
  std::string site_;
};

TEST_F(BrowserPlay, APlayerLogsInSeesTheSectorAndMoves) {
  // The account is made directly in the game's directory, so the log-in below meets a known name
  // and password.
  ASSERT_TRUE(Accounts(game_).Add("Web Pilot", "browser secret").has_value());
  const int port = Serve();
  Browser browser(*chromium_, root_ + "/profile");
  Page page(browser, "http://127.0.0.1:" + std::to_string(port) + "/");

  ASSERT_TRUE(page.Answer("Your name: ", "Web Pilot")) << page.Screen();
  ASSERT_TRUE(page.Answer("Password: ", "browser secret")) << page.Screen();
  ASSERT_TRUE(page.See("starting the game...")) << page.Screen();
  ASSERT_TRUE(page.Answer("Do you want instructions (Y/[N])? ", "N")) << page.Screen();
  ASSERT_TRUE(page.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << page.Screen();
  ASSERT_TRUE(page.See("Main Command (")) << page.Screen();

  const std::string screen = page.Screen();
  EXPECT_EQ(page.Evaluate("[starlane.terminal.cols, starlane.terminal.rows]"), json({80, 25}));
  // The opening screen's CP437 frame, shown as its box characters.
  EXPECT_NE(screen.find("\u2554\u2550\u2550"), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\xcd'), std::string::npos);
  // The sector display in the game's colours: its title in a colour of the
  // palette, not the terminal's default.
  const json colour = page.Evaluate(
      "(() => { const b = starlane.terminal.buffer.active;"
      "  for (let i = b.length - 1; i >= 0; i--) { const l = b.getLine(i);"
      "    if (l.translateToString(true).startsWith('Sector: ')) { const c = l.getCell(0);"
      "      return [c.isFgPalette(), c.getFgColor()]; } }"
      "  return null; })()");
  // The script returns null when no line starts with "Sector: ", so this also proves that the
  // sector display was found. The search runs from the bottom up and takes the latest one.
  ASSERT_TRUE(colour.is_array()) << screen;
  EXPECT_TRUE(colour[0].get<bool>()) << colour;

  const std::string png = page.ScreenshotPng();
  ASSERT_GT(png.size(), 1000u);
  // The eight bytes that open every PNG file. The length is given so that the comparison covers
  // exactly those.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Kept in the build tree for a look after the run.
  std::ofstream(STARLANE_SCREENSHOT, std::ios::binary) << png;

  std::smatch here;
  // [\s\S]*? crosses line ends and is lazy, so the number taken is the first warp listed after the
  // first sector shown.
  ASSERT_TRUE(std::regex_search(screen, here, std::regex("Sector: (\\d+)[\\s\\S]*?Warps lead to: (\\d+)"))) << screen;
  const int from = std::stoi(here[1]);
  const int to = std::stoi(here[2]);
  // Were both the same, the display after the move could not show that the ship had gone anywhere.
  ASSERT_NE(from, to);

  page.Type("M");
  ASSERT_TRUE(page.Answer("To which sector? ", std::to_string(to))) << page.Screen();
  // See goes on from the prompt just answered, so this has to be the display after the move and
  // not an earlier one.
  ASSERT_TRUE(page.See("Sector: " + std::to_string(to))) << page.Screen();
  ASSERT_TRUE(page.See("Main Command (")) << page.Screen();

  FileOptions files;
  files.directory = game_;
  files.network = true;
  // The move is checked in the game's own records too, so a screen that merely shows the new
  // sector is not enough.
  const GameData data = GameData::Open(files);
  int ships = 0;
  for (int r = 2; r <= data.Map().lastPlayerRecord; ++r) {
    const PlayerRecord p = data.GetPlayer(r);
    if (p.TrimmedName() != "Web Pilot") continue;
    ++ships;
    EXPECT_EQ(p.Sector, to);
  }
  // Catches a doubled player record, and also none at all, in which case the check inside the loop
  // would never have run.
  EXPECT_EQ(ships, 1);
}

// The page fits the whole 80 x 25 screen into the window by its font size:
// nothing is cut or needs scrolling at 1280, 800 or 400 pixels across, and
// the screen fills the room across or down.
TEST_F(BrowserPlay, TheScreenFitsTheWindow) {
  const int port = Serve();
  Browser browser(*chromium_, root_ + "/profile");
  Page page(browser, "http://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(page.See("Your name: ")) << page.Screen();
  // The screen's box and the window, once the size has settled.
  const std::string measure =
      "(() => { const r = starlane.terminal.element.getBoundingClientRect();"
      "  const d = document.documentElement;"
      "  return [r.left, r.top, r.right, r.bottom, window.innerWidth, window.innerHeight, d.scrollWidth,"
      "          d.scrollHeight, starlane.terminal.options.fontSize, starlane.terminal.cols]; })()";
  // Larger than any font size expected here, so the first width passes the comparison. After that
  // each width, going from wide to narrow, must give a smaller font than the one before.
  int lastFont = 1000;
  for (const int width : {1280, 800, 400}) {
    page.Call("Emulation.setDeviceMetricsOverride",
              {{"width", width}, {"height", 720}, {"deviceScaleFactor", 1}, {"mobile", false}});
    // Settled: the same for half a second.
    json box;
    int same = 0;
    for (const auto until = Clock::now() + kPatience; Clock::now() < until && same < 5;) {
      const json now = page.Evaluate(measure);
      // Counts equal measurements in a row; five of them, 100 ms apart, make the half second. The
      // width must match too, or the old layout, steady before the new size takes hold, would
      // count as settled.
      same = now == box && now[4] == width ? same + 1 : 0;
      box = now;
      std::this_thread::sleep_for(100ms);
    }
    // The loop above also ends when its time runs out, so the window's width is checked before the
    // other numbers are used.
    ASSERT_EQ(box[4], width) << box;
    // The indexes follow the array built in measure: 0 to 3 are the box's edges, 4 and 5 the
    // window, 6 and 7 the document's scroll size, 8 the font size and 9 the columns.
    const double left = box[0], top = box[1], right = box[2], bottom = box[3];
    const double across = box[4], down = box[5];
    EXPECT_EQ(box[9], 80) << width;
    EXPECT_GE(left, 0) << width << " " << box;
    EXPECT_GE(top, 0) << width << " " << box;
    EXPECT_LE(right, across) << width << " " << box;
    EXPECT_LE(bottom, down) << width << " " << box;
    EXPECT_LE(box[6].get<double>(), across) << "no sideways scrolling at " << width;
    EXPECT_LE(box[7].get<double>(), down) << "no scrolling down at " << width;
    // One direction is enough, since the screen's shape seldom matches the window's. At 1280 by
    // 720 the box must be at least 1088 pixels across or 612 down.
    EXPECT_TRUE(right - left >= 0.85 * across || bottom - top >= 0.85 * down) << width << " " << box;
    const int font = box[8];
    EXPECT_LT(font, lastFont) << "a narrower window, a smaller font";
    lastFont = font;
    std::ofstream(std::string(STARLANE_SCREENSHOT) + "." + std::to_string(width) + ".png", std::ios::binary)
        << page.ScreenshotPng();
  }
}

// Every file of `directory` but the server's log, with its bytes.
std::map<std::string, std::string> GameFiles(const std::string& directory) {
  // Keyed and ordered by path, so two snapshots compare equal whatever order the directory is
  // walked in. A file added, removed or changed makes them differ.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // The server writes its log-in lines to this log while the page is being read, so it would
    // differ between snapshots without the game having changed.
    if (!entry.is_regular_file() || entry.path().filename() == "SLFRONT.LOG") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().string()] = bytes.str();
  }
  return files;
}

// Builds the value of an HTTP Basic Authorization header: the user name and password, joined by a
// colon, in base64.
std::string BasicAuthorization(const std::string& password) {
  const std::string pair = "sysop:" + password;
  // The length includes the closing NUL that sodium writes. "sysop:editor secret" is 19 bytes,
  // which gives 28 characters and the NUL, 29 in all; the resize below cuts the string back to 28.
  std::string text(sodium_base64_ENCODED_LEN(pair.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(pair.data()), pair.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return "Basic " + text;
}

// The sysop's page in the browser while a player plays in another tab: a
// wrong editor password is refused and logged; the right one shows the node
// in use, today's news, the rankings, the charts of the day's figures and
// the live galaxy, and the page refreshes in place. Reading it changes no
// file of the game.
TEST_F(BrowserPlay, TheSysopsPageShowsTheGameBehindTheEditorPassword) {
  ASSERT_TRUE(Accounts(game_).Add("Web Pilot", "browser secret").has_value());
  {
    // The block ends the daily run before the server starts, and its exit code is checked because
    // the charts further down need its figures.
    harness::Program daily(harness::SpawnOnDay(game_, 0, Bin("SLMAINT"), {"/M"}));
    ASSERT_EQ(daily.WaitExit(), 0) << "the day's run writes the day's figures";
  }
  const int port = Serve();
  const std::string site = "http://127.0.0.1:" + std::to_string(port);
  Browser browser(*chromium_, root_ + "/profile");
  Page player(browser, site + "/");
  ASSERT_TRUE(player.Answer("Your name: ", "Web Pilot")) << player.Screen();
  ASSERT_TRUE(player.Answer("Password: ", "browser secret")) << player.Screen();
  ASSERT_TRUE(player.Answer("Do you want instructions (Y/[N])? ", "N")) << player.Screen();
  ASSERT_TRUE(player.Answer("Tickets cost 10 Credits. ([Y]/N)? ", "N")) << player.Screen();
  ASSERT_TRUE(player.See("Main Command (")) << player.Screen();
  {
    // One line is stamped the day before the server's fake day and one on it, so the page's choice
    // of today's news can be checked both ways.
    std::ofstream news(game_ + "/SLMESG.DAT", std::ios::app | std::ios::binary);
    news << NewsStamp(harness::FakeNoon(-1)) << ": Yesterday's news\r\n"
         << NewsStamp(harness::FakeNoon(0)) << ": A line of today\r\n";
  }
  // Taken once the player waits at the command prompt and the news is written, so that reading the
  // sysop's page is the one thing the test does between the two snapshots.
  const auto before = GameFiles(game_);

  // The tab starts on an empty page so that the header is in place before its first request to the
  // server.
  Page sysop(browser, "about:blank");
  sysop.SetHeader("Authorization", BasicAuthorization("not the password"));
  sysop.Open(site + "/sysop");
  EXPECT_EQ(sysop.Evaluate("document.getElementById('nodes') === null"), true);
  // A refusal may come without a body, so a null body passes as well as one that does not name the
  // player.
  EXPECT_EQ(sysop.Evaluate("document.body === null || !document.body.innerText.includes('Web Pilot')"), true);
  const std::string log = [&] {
    std::ifstream in(game_ + "/SLFRONT.LOG");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }();
  EXPECT_NE(log.find("failed-log-in address=127.0.0.1 account=sysop-page"), std::string::npos) << log;
  EXPECT_EQ(log.find("not the password"), std::string::npos) << "no password in the log";

  std::this_thread::sleep_for(1500ms);  // the next guess's turn, after one failure
  sysop.SetHeader("Authorization", BasicAuthorization("editor secret"));
  sysop.Open(site + "/sysop");
  // The lookups below throw if their element is missing, so the page is awaited first.
  ASSERT_TRUE(sysop.WaitFor("document.getElementById('nodes')")) << sysop.Evaluate("document.body.innerText");
  // Gives the visible text of the element with this id.
  const auto text = [&](const std::string& id) {
    return sysop.Evaluate("document.getElementById('" + id + "').innerText").get<std::string>();
  };
  EXPECT_NE(text("nodes").find("Web Pilot"), std::string::npos) << text("nodes");
  EXPECT_NE(text("rankings").find("Web Pilot"), std::string::npos) << text("rankings");
  EXPECT_NE(text("news").find("A line of today"), std::string::npos) << text("news");
  EXPECT_EQ(text("news").find("Yesterday's news"), std::string::npos) << text("news");
  EXPECT_EQ(sysop.Evaluate("document.querySelectorAll('#charts svg polyline').length"), 9);
  // naturalWidth means nothing until loading has ended. An image that failed to load also counts
  // as complete but has a width of 0, which the next check rejects.
  ASSERT_TRUE(sysop.WaitFor("document.getElementById('galaxy').complete"));
  EXPECT_GT(sysop.Evaluate("document.getElementById('galaxy').naturalWidth").get<int>(), 1000)
      << "the live galaxy, drawn";
  std::ofstream(STARLANE_SYSOP_SCREENSHOT, std::ios::binary) << sysop.ScreenshotPng();
  // Compared before the test itself adds more news below, which changes one of these files.
  EXPECT_EQ(GameFiles(game_), before) << "the page wrote to the game";

  // The page refreshes in place: no reload, the news of now.
  sysop.Evaluate("window.notReloaded = true");
  {
    std::ofstream news(game_ + "/SLMESG.DAT", std::ios::app | std::ios::binary);
    news << NewsStamp(harness::FakeNoon(0)) << ": Refreshed news\r\n";
  }
  sysop.Evaluate("window.starlaneSysop.refresh()");
  // Evaluate does not wait for work that refresh() leaves running, so the new line is polled for.
  EXPECT_TRUE(sysop.WaitFor("document.getElementById('news').innerText.includes('Refreshed news')"));
  EXPECT_EQ(sysop.Evaluate("window.notReloaded === true"), true);
  std::ifstream in(game_ + "/SLFRONT.LOG");
  std::stringstream after;
  after << in.rdbuf();
  EXPECT_NE(after.str().find("log-in address=127.0.0.1 account=sysop-page"), std::string::npos) << after.str();
}

}  // namespace
}  // namespace starlane
