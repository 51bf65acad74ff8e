// The byte-level parsers: function keys, telnet commands, CP437, the local
// cursor.
#include <gtest/gtest.h>

#include "door/cp437.h"
#include "door/key_decoder.h"
#include "door/local_screen.h"
#include "door/platform.h"
#include "door/telnet.h"

namespace starlane {
namespace {

// Feeds byte strings to the key decoder, the telnet filter, the CP437 converter and the cursor
// tracker, and compares the results with tables of cases. The decoder and the filter keep state
// between calls, so table cases start with a new object, while the tests of split input keep one
// object across several calls. Keys empties a decoder into a list: when no key is ready but an ESC
// is pending, it lets the wait run out and asks again, so an unfinished sequence comes out as
// plain keys. With `timeout` false it would stop at that point.
std::vector<int> Keys(const std::string& bytes, bool timeout = true) {
  KeyDecoder d;
  d.Feed(bytes);
  std::vector<int> keys;
  for (;;) {
    int k = d.Next();
    if (k == kNoKey && timeout && d.PendingEscape()) {
      d.EscapeTimeout();
      k = d.Next();
    }
    if (k == kNoKey) break;
    keys.push_back(k);
  }
  return keys;
}

// Valid for F1 to F10: 58 + n gives the scan codes 59 to 68, set apart from character codes by
// kFunctionKey.
constexpr int F(int n) { return kFunctionKey + 58 + n; }

TEST(KeyDecoderTest, FunctionKeysOfEachTerminal) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F(1), F(2), F(3), F(4)}},
      {"xterm F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {F(5), F(6), F(7), F(8), F(9), F(10)}},
      {"vt220 F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {F(1), F(2), F(3), F(4)}},
      {"linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F(1), F(2), F(3), F(4), F(5)}},
      {"modified F1", "\x1b[1;2P", {F(1)}},
      {"cursor keys are dropped", "a\x1b[A\x1bOBb", {'a', 'b'}},
      {"F11 and F12 are dropped", "\x1b[23~\x1b[24~", {}},
      {"a lone ESC", "\x1b", {27}},
      {"ESC then a letter", "\x1bx", {27, 'x'}},
      {"DEL is Backspace", "\x7f", {8}},
      {"an unfinished sequence", "\x1b[2", {27, '[', '2'}},
      {"CR LF, CR NUL, LF: one Enter each",
       std::string("a\r\nb\r\0c\nd\r\r", 12),
       {'a', 13, 'b', 13, 'c', 13, 'd', 13, 13}},
      {"rxvt's shifted keys", "\x1b[2$x", {'x'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << c.name;
}

// The caller's keys: no escape sequence, no ESC and no function key reach
// the door; an LF that follows its CR in a later read is still no Enter.
TEST(CallerKeysTest, SequencesAreDroppedWholeAcrossReads) {
  CallerKeys keys;
  std::vector<int> got;
  for (const std::string part : {"a\x1b", "[", "1;5", "Cb\x1bO", "P\x1b\x1b[Bc\r", "\n", "d\x1bxe"}) {
    keys.Feed(part);
    for (int k = keys.Take(); k != kNoKey; k = keys.Take()) got.push_back(k);
  }
  EXPECT_EQ(got, (std::vector<int>{'a', 'b', 'c', 13, 'd', 'x', 'e'}));
  EXPECT_EQ(keys.Peek(), kNoKey);
}

TEST(KeyDecoderTest, AnEscWaitsForTheRestOfItsSequence) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_EQ(d.Next(), kNoKey);
  EXPECT_TRUE(d.PendingEscape());
  // ESC [ 2 may still become F9 (20~), F10 (21~) or a dropped key such as F11 (23~), so no key can
  // be given out yet.
  d.Feed("[2");
  EXPECT_EQ(d.Next(), kNoKey);
  d.Feed("1~");
  EXPECT_EQ(d.Next(), F(10));
  EXPECT_FALSE(d.PendingEscape());
}

TEST(TelnetTest, CommandsNeverReachTheData) {
  struct Case {
    std::string bytes;
    std::string data;
  } cases[] = {
      {"ab", "ab"},
      {"\xff\xfb\x01"
       "a\xff\xfd\x03"
       "b",
       "ab"},                                        // WILL ECHO, DO SUPPRESS-GO-AHEAD
      {"\xff\xfa\x18\x01\xff\xf0x", "x"},            // a subnegotiation
      {"\xff\xf1y", "y"},                            // NOP
      {"\xff\xff", "\xff"},                          // an escaped 255
      {"\xff\xfa\x18 abc \xff\xff \xff\xf0z", "z"},  // IAC IAC inside a subnegotiation
  };
  for (const auto& c : cases) {
    TelnetFilter t;
    EXPECT_EQ(t.Filter(c.bytes), c.data);
  }
  TelnetFilter split;
  EXPECT_EQ(split.Filter("a\xff"), "a");
  EXPECT_EQ(split.Filter("\xfb"), "");
  EXPECT_EQ(split.Filter("\x01"
                         "b"),
            "b");
}

// A sub-negotiation is bounded: the caller's answer after a stray or broken
// one is the caller's again.
TEST(TelnetTest, AStraySubNegotiationNeverLeavesTheSessionDeaf) {
  using namespace std::string_literals;  // the window sizes hold NUL bytes
  const std::string naws = "\xff\xfa\x1f\x00\x50\x00\x18"s;
  struct Case {
    const char* name;
    std::string bytes;
    std::string data;
  } cases[] = {
      {"IAC SB and an answer", "\xff\xfaQ\r", "Q\r"},
      {"IAC SB and a sector number",
       "\xff\xfa"
       "123\r",
       "123\r"},
      {"IAC SB twice", "\xff\xfa\xff\xfay\r", "y\r"},
      {"a terminal type that never ends", "\xff\xfa\x18yes\r", "yes\r"},
      {"a window size",
       naws + "\xff\xf0"
              "n\r",
       "n\r"},
      {"a window size that never ends", naws + "n\r", "n\r"},
      {"a window size of 255 columns",
       "\xff\xfa\x1f\x00\xff\xff\x00\x18\xff\xf0"
       "a"s,
       "a"},
      {"an environment past its bound", "\xff\xfa\x27" + std::string(64, '\x01') + "abc",
       std::string(64, '\x01') + "abc"},
      {"a command ends it",
       "\xff\xfa\x27\x00USER\xff\xfb\x01"
       "z"s,
       "z"},
  };
  for (const Case& c : cases) {
    TelnetFilter t;
    EXPECT_EQ(t.Filter(c.bytes), c.data) << c.name;
    TelnetFilter bytewise;
    std::string out;
    for (char b : c.bytes) out += bytewise.Filter(std::string(1, b));
    EXPECT_EQ(out, c.data) << c.name << ", one byte at a time";
  }
}

// Only the door's own options (echo, suppress go-ahead) are on; every other
// offer or request is refused, and data 255 is doubled on the way out.
TEST(TelnetTest, RefusesEveryOptionButItsOwn) {
  struct Case {
    std::string bytes;
    std::string replies;
  } cases[] = {
      {"\xff\xfd\x01\xff\xfd\x03", ""},  // DO ECHO, DO SGA: on already
      {"\xff\xfb\x1f", "\xff\xfe\x1f"},  // WILL NAWS: DONT
      {"\xff\xfd\x18", "\xff\xfc\x18"},  // DO TTYPE: WONT
      {"\xff\xfb\x03", "\xff\xfe\x03"},  // WILL SGA from the client: DONT
      {"\xff\xfe\x01\xff\xfc\x18", ""},  // DONT, WONT: nothing to answer
  };
  for (const Case& c : cases) {
    TelnetFilter t;
    EXPECT_EQ(t.Filter(c.bytes), "");
    EXPECT_EQ(t.TakeReplies(), c.replies);
    EXPECT_EQ(t.TakeReplies(), "");
  }
  EXPECT_EQ(TelnetFilter::Announcement(), "\xff\xfb\x01\xff\xfb\x03");
  EXPECT_EQ(TelnetFilter::Escape("a\xff"
                                 "b"),
            "a\xff\xff"
            "b");
}

TEST(Cp437Test, HighBytesBecomeUtf8AndAsciiStays) {
  EXPECT_EQ(Cp437ToUtf8("\x1b[1mA\r\n"), "\x1b[1mA\r\n");
  // The length grows with the code point: U+00DF takes two bytes in UTF-8, U+2592 below takes
  // three.
  EXPECT_EQ(Cp437ToUtf8("\xE1"), "\xC3\x9F");      // U+00DF
  EXPECT_EQ(Cp437ToUtf8("\xB1"), "\xE2\x96\x92");  // U+2592 the shade of the windows
  EXPECT_EQ(Cp437ToUtf8("\x80\xFF"), "\xC3\x87\xC2\xA0");
}

TEST(CursorTest, TracksTextControlCodesAndSequences) {
  // Rows and columns count from 1. Text written in column 80 moves on to column 1 of the next row
  // at once, and a line end in row 24 stays in row 24, which keeps row 25 out of the scrolling.
  // Backspace and 0x1D each go one column left, so 5 becomes 3.
  struct Case {
    const char* name;
    CursorPosition start;
    std::string text;
    int row;
    int column;
  } cases[] = {
      {"text", {1, 1}, "abc", 1, 4},
      {"line end", {3, 10}, "x\r\n", 4, 1},
      {"scroll region", {24, 5}, "\r\n\r\n", 24, 1},
      {"wrap at 80", {2, 80}, "x", 3, 1},
      {"backspace and cursor-left", {1, 5}, "\b\x1d", 1, 3},
      {"cursor position", {1, 1}, "\x1b[20;7H", 20, 7},
      {"save and restore", {5, 5}, "\x1b[s\x1b[25;71Hxx\x1b[u", 5, 5},
      {"colour does not move", {2, 2}, "\x1b[33;40;1m", 2, 2},
  };
  for (const auto& c : cases) {
    CursorPosition p = c.start;
    TrackCursor(p, c.text);
    EXPECT_EQ(p.row, c.row) << c.name;
    EXPECT_EQ(p.column, c.column) << c.name;
  }
}

}  // namespace
}  // namespace starlane
