// The readers of the BBS drop files: DORINFO (RBBS, WildCat, FoReM) with the
// RBBS node file, PCBoard, Opus, QuickBBS, GT Power, Phoenix, DOOR32.SYS and
// DOOR.SYS.
#include "door/drop_files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "door/door.h"
#include "door/door_internal.h"
#include "gamedb/text.h"
#include "gamedb/text_file.h"

namespace starlane {

using namespace door_internal;

// --- DropFile and ItemReader ---

const std::string& DropFile::Raw(int n, const char* what) const {
  // Lines are counted from 1, as in the messages, so line n sits at index n - 1. Fail always
  // throws, so the index below is reached only for a line that exists.
  if (!Has(n)) Fail(n, std::string("is missing (") + what + ")");
  return lines_[static_cast<std::size_t>(n - 1)];
}

// A blank line gives an empty string and only a missing one throws, so readers can treat an empty
// text as "not set".
std::string DropFile::Text(int n, const char* what) const { return TrimRight(TrimLeft(Raw(n, what))); }

// Refuses a missing line, a text that is no whole number and a value outside min to max, both ends
// allowed. Callers rely on the range: they cast the result to int or index a table with it without
// another check.
long long DropFile::Number(int n, long long min, long long max, const char* what) const {
  const std::string text = Text(n, what);
  const auto value = ParseWholeNumber(text);
  if (!value) Fail(n, std::string("should hold ") + what + " as a whole number, not \"" + text + "\"");
  if (*value < min || *value > max) {
    Fail(n,
         std::string("holds ") + what + " " + text + ", outside " + std::to_string(min) + " to " + std::to_string(max));
  }
  return *value;
}

// Never returns. Callers go on to use a value they have just found to be absent or wrong, so a
// Fail that came back would let them dereference an empty result.
void DropFile::Fail(int n, const std::string& problem) const {
  throw DropFileError(name_ + " line " + std::to_string(n) + " " + problem);
}

ItemReader::ItemReader(std::string name, const std::vector<std::string>& lines) : name_(std::move(name)) {
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::string& item : SplitInputItems(lines[l])) items_.push_back({std::move(item), static_cast<int>(l) + 1});
  }
}

// The index counts from 0, but the message counts items from 1. The reference points into items_,
// so it must not outlive the reader.
const ItemReader::Item& ItemReader::At(std::size_t i, const char* what) const {
  if (i >= items_.size()) {
    throw DropFileError(name_ + " item " + std::to_string(i + 1) + " is missing (" + what + ")");
  }
  return items_[i];
}

std::string ItemReader::Text(std::size_t i, const char* what) const { return At(i, what).text; }

double ItemReader::Number(std::size_t i, double min, double max, const char* what) const {
  const Item& item = At(i, what);
  const std::string text = TrimLeft(item.text);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Blanks may follow the number and nothing else may: "12 " is accepted and "12x" is not.
  const bool parsed = !text.empty() && end != text.c_str() && TrimLeft(std::string(end)).empty();
  // Written as a negated "inside the range" so that a NaN, which strtod accepts as text, is
  // refused: every comparison with it is false.
  if (!parsed || !(value >= min && value <= max)) {
    throw DropFileError(name_ + " line " + std::to_string(item.line) + " should hold " + what + ", not \"" + item.text +
                        "\"");
  }
  return value;
}

// Accepts DOS paths by turning backslashes into slashes, and takes a relative path from the game
// directory. Only the file name is searched for ignoring case; the directory part is used as it is
// written.
std::optional<std::string> LocateFile(const std::string& gameDirectory, const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(gameDirectory) / p;
  std::string directory = p.parent_path().string();
  // A bare name joined to an empty game directory has no parent path; the search then needs "." to
  // look in the current directory.
  if (directory.empty()) directory = ".";
  return FindFileIgnoringCase(directory, p.filename().string());
}

// Gives 0 for everything that is not COM1 to COM99, so callers must take 0 as "no port". Text
// after the digits is ignored: "COM4:" gives 4.
int ComPortNumber(const std::string& comPort) {
  const std::string upper = ToUpper(TrimLeft(comPort));
  if (!upper.starts_with("COM")) return 0;
  const int n = WholeOrZero(LeadingNumber(upper.substr(3)));
  return n >= 1 && n <= 99 ? n : 0;
}

namespace {

[[noreturn]] void NotFound(const std::string& name) { throw DropFileMissing(name); }

// The path of a file a reader needs; ends the program when it is missing.
std::string LocateOrEnd(const DropFileSource& source, const std::string& name) {
  const auto path = LocateFile(source.gameDirectory, name);
  if (!path) NotFound(name);
  // Called only once the file has been found, so that what is traced as opened never includes a
  // missing file.
  if (source.opening) source.opening(name);
  return *path;
}

// Reads the bytes unchanged, NULs and line ends included, because the record layouts are addressed
// by byte offset.
std::string ReadBinary(const DropFileSource& source, const std::string& name) {
  std::ifstream in(LocateOrEnd(source, name), std::ios::binary);
  // A file that is found but cannot be opened is reported in the same way as one that is not
  // there.
  if (!in) NotFound(name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// NUL and the other control characters have no place in a name: they are
// dropped, never stored.
std::string WithoutControlCharacters(const std::string& text) {
  std::string kept;
  for (char c : text) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and the accented
    // letters of the DOS code pages would be dropped as control characters.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b != 127) kept += c;
  }
  return kept;
}

// Reads two bytes, low byte first, as a signed number: 0x60 0x09 is 2400 and 0xFF 0xFF is -1.
// There is no bounds check, so the caller must have made sure of the record's size.
int Int16At(const std::string& bytes, std::size_t at) {
  const auto lo = static_cast<unsigned char>(bytes[at]);
  const auto hi = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// With no NUL in the text, find gives npos and substr returns all of it.
std::string UpToNul(std::string_view text) {
  const auto nul = text.find('\0');
  return std::string(text.substr(0, nul));
}

// Splits at the first blank and leaves the rest to the last name: "JOE VAN DYKE" gives "JOE" and
// "VAN DYKE". A single word clears the last name, so no old value survives.
void SplitName(const std::string& full, std::string& first, std::string& last) {
  const std::string name = TrimRight(TrimLeft(full));
  const auto blank = name.find(' ');
  if (blank == std::string::npos) {
    first = name;
    last.clear();
  } else {
    first = name.substr(0, blank);
    last = TrimLeft(name.substr(blank + 1));
  }
}

// Replaces the caller's names as well as setting the flag, so the sysop's names must have been
// read before this is called, and the caller's must not be read after it.
void BecomeSysop(CallerFacts& c) {
  c.userFirst = c.sysopFirst;
  c.userLast = c.sysopLast;
  c.isSysop = true;
}

// Without a carrier function the answer is "no carrier", which the readers take as a local log-on
// of the sysop. It asks for the port in c.comPort, so that must be read first.
bool CarrierPresent(const DropFileSource& source, const CallerFacts& c) {
  return source.carrier && source.carrier(ComPortNumber(c.comPort));
}

constexpr const char* kN81 = ",N,8,1";
constexpr const char* kE71 = ",E,7,1";
constexpr long long kMaxMinutes = 32767;

double MinutesToSeconds(long long minutes) { return static_cast<double>(minutes) * 60.0; }

// --- DORINFO: RBBS, WildCat, FoReM ---

void ReadRbbsNodeFile(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const std::string bytes = ReadBinary(source, c.bbsInfoFile);
  // Records are counted from 1 and have no line ends between them: record 3 covers bytes 256 to
  // 383. The whole record must be in the file, even though only four of its bytes are used.
  const std::size_t at = static_cast<std::size_t>(c.nodeRecord - 1) * 128;
  if (bytes.size() < at + 128) {
    throw DropFileError(c.bbsInfoFile + " holds no record " + std::to_string(c.nodeRecord) + " for node " + c.node);
  }
  const std::string record = bytes.substr(at, 128);
  // Takes the first of two neighbouring columns, counted from 1 as in the messages: column 55
  // means the bytes 54 and 55 of the record.
  auto column = [&](std::size_t from, const char* what) {
    const std::string text = record.substr(from - 1, 2);
    const auto value = ParseWholeNumber(text);
    if (!value) {
      throw DropFileError(c.bbsInfoFile + " record " + std::to_string(c.nodeRecord) + " columns " +
                          std::to_string(from) + "-" + std::to_string(from + 1) + " should hold " + what + ", not \"" +
                          text + "\"");
    }
    return static_cast<int>(*value);
  };
  const int sysop = column(55, "the sysop flag");
  d.snoop = column(58, "the snoop flag") != 0;
  // The editor lets the flag turn the caller into the sysop, and into a local one when there is no
  // carrier. The game only copies the flag, which can also clear it; the comparison of names in
  // ReadDorinfo comes later and may set it again.
  if (source.editor) {
    if (sysop != 0) {
      BecomeSysop(c);
      if (!CarrierPresent(source, c)) d.local = true;
    }
  } else {
    c.isSysop = sysop != 0;
  }
}

void JoinLineSettings(CallerFacts& c, const std::string& raw) {
  const std::string line = TrimLeft(raw);
  c.commSettings.clear();
  // A line of four characters or fewer, such as a lone "0", gives no settings and leaves them
  // empty.
  if (line.size() <= 4) return;
  const auto blank = line.find(' ');
  const auto comma = line.find(',');
  // The speed ends at the first blank or comma. As npos is the largest value, min picks the one
  // that is there: "2400 BAUD,N,8,1" gives "2400" with ",N,8,1" put back after it, and "2400 BAUD"
  // gets the default ",N,8,1".
  const std::string speed = line.substr(0, std::min(blank, comma));
  c.commSettings = speed + (comma == std::string::npos ? std::string(kN81) : line.substr(comma));
}

void ReadDorinfo(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const bool editor = source.editor;
  const DropFile f = OpenDropFile(source, c.dorinfoFile);
  c.boardName = f.Text(1, "the board name");
  c.sysopFirst = f.Text(2, "the sysop's first name");
  c.sysopLast = f.Text(3, "the sysop's last name");
  c.comPort = ToUpper(f.Text(4, "the port"));
  JoinLineSettings(c, f.Raw(5, "the line settings"));
  c.userFirst = f.Text(7, "the caller's first name");
  c.userLast = f.Text(8, "the caller's last name");
  c.bbsGraphics = f.Number(10, -32768, 32767, "the graphics mode") >= 1;
  c.timeAllowed = MinutesToSeconds(f.Number(12, 0, kMaxMinutes, "the minutes left"));
  if (f.Has(13) && !f.Text(13, "the FOSSIL flag").empty()) {
    c.useFossil = f.Number(13, -32768, 32767, "the FOSSIL flag") != 0;
  }
  // Has to come before the node file is read, whose own snoop flag replaces this value for type 0.
  d.snoop = true;
  // Stands after the lines above because the node file's sysop flag may call for the sysop's names
  // and the carrier of the port.
  if (c.bbsType == 0) ReadRbbsNodeFile(d, source);
  // The editor does not compare names in this layout; for it, only the node file of type 0 can
  // make the caller the sysop here.
  if (!editor) {
    const bool sameAsSysop = c.userFirst == c.sysopFirst && c.userLast == c.sysopLast;
    if (sameAsSysop || (c.userFirst == "SYSOP" && c.userLast.empty())) BecomeSysop(c);
  }
  // The only place that sets the workstation mark, which makes ReadDropFile show a notice on the
  // local console.
  if (c.comPort == "COM0") {
    d.local = true;
    d.workstation = true;
  }
}

// --- PCBoard ---

void ReadPcboard(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const DropFile info = OpenDropFile(source, c.pcbInfoFile);
  const std::string systemFile = info.Text(1, "the path of the system file");
  c.boardName = info.Text(2, "the board name");
  c.sysopFirst = info.Text(3, "the sysop's first name");
  c.sysopLast = info.Text(4, "the sysop's last name");
  const std::string r = ReadBinary(source, systemFile);
  // All the fixed offsets below, up to byte 125, depend on this check.
  if (r.size() < 128) {
    throw DropFileError(systemFile + " holds " + std::to_string(r.size()) + " bytes, not a 128-byte record");
  }
  const auto snoop = ParseWholeNumber(r.substr(0, 2));
  if (!snoop) throw DropFileError(systemFile + " bytes 0-1 should hold the snoop flag, not \"" + r.substr(0, 2) + "\"");
  d.snoop = *snoop != 0;
  const char graphics = r[11];
  if (graphics == 'Y') c.bbsGraphics = true;
  // The graphics byte has two uses: 'Y' turns graphics on, and '7' asks for seven data bits with
  // even parity. With any other value bbsGraphics stays as it was and the line has eight bits.
  c.commSettings = TrimRight(TrimLeft(r.substr(13, 5))) + (graphics == '7' ? kE71 : kN81);
  if (r.substr(18, 5) == "Local") d.local = true;
  const int userRecord = Int16At(r, 23);
  c.userFirst = TrimRight(r.substr(25, 15));
  const std::string fullName = TrimRight(r.substr(84, 25));
  // The full name starts with the first name, so the last name begins one blank after it: "JOE
  // BLOGGS" is longer than 3 + 1 characters and is cut at index 4. When nothing follows, the last
  // name is empty.
  c.userLast = fullName.size() > c.userFirst.size() + 1 ? TrimRight(fullName.substr(c.userFirst.size() + 1)) : "";
  const int minutes = Int16At(r, 109);
  // The field is a signed 16-bit number, so a high bit shows up as negative minutes and is refused
  // here.
  if (minutes < 0) throw DropFileError(systemFile + " bytes 109-110 hold minutes left " + std::to_string(minutes));
  c.timeAllowed = MinutesToSeconds(minutes);
  const char port = r[125];
  if (!std::isdigit(static_cast<unsigned char>(port))) {
    throw DropFileError(systemFile + " byte 125 should hold the port digit, not \"" + std::string(1, port) + "\"");
  }
  c.comPort = std::string("COM") + port;
  // Comes last, because it replaces the names taken from the record with the sysop's from the
  // information file.
  if (userRecord == 1) BecomeSysop(c);
}

// The first five lines of the information file that Opus and GT Power
// share: the path of the file of the caller's facts (`pathItem` names it),
// which is returned, the sysop's names, the board name and the port.
std::string ReadPathSysopBoardPort(CallerFacts& c, const DropFile& info, const char* pathItem) {
  std::string path = info.Text(1, pathItem);
  c.sysopFirst = info.Text(2, "the sysop's first name");
  c.sysopLast = info.Text(3, "the sysop's last name");
  c.boardName = info.Text(4, "the board name");
  c.comPort = ToUpper(info.Text(5, "the port"));
  return path;
}

// --- Opus ---

void ReadOpus(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const bool editor = source.editor;
  const DropFile info = OpenDropFile(source, c.bbsInfoFile);
  const std::string recordFile = ReadPathSysopBoardPort(c, info, "the path of the last-caller file");
  std::string speed = info.Text(6, "the speed");
  // The editor reads an information file of six lines too (no FOSSIL value).
  if (!editor || info.Has(7)) c.useFossil = info.Number(7, -32768, 32767, "the FOSSIL flag") != 0;
  const std::string r = ReadBinary(source, recordFile);
  if (r.size() < 180) {
    throw DropFileError(recordFile + " holds " + std::to_string(r.size()) + " bytes, not a 180-byte record");
  }
  // The name field is 36 bytes wide; what follows the first NUL in it is not part of the name.
  SplitName(UpToNul(r.substr(0, 36)), c.userFirst, c.userLast);
  const std::string clock = r.substr(152, 8);
  const auto h = ParseWholeNumber(clock.substr(0, 2));
  const auto m = ParseWholeNumber(clock.substr(3, 2));
  const auto s = ParseWholeNumber(clock.substr(6, 2));
  // Checks the separators as well as the ranges, so that the arithmetic below works on a real time
  // of day, from 00:00:00 to 23:59:59.
  if (!h || !m || !s || clock[2] != ':' || clock[5] != ':' || *h > 23 || *m > 59 || *s > 59 || *h < 0 || *m < 0 ||
      *s < 0) {
    throw DropFileError(recordFile + " bytes 152-159 should hold a time hh:mm:ss, not \"" + UpToNul(clock) + "\"");
  }
  const double until = static_cast<double>(*h * 3600 + *m * 60 + *s);
  // Turns a time of day into seconds left. With 12:30:00 in the record, ten extra minutes and noon
  // on the clock, this is 45000 + 600 - 43200 = 2400, or 40 minutes.
  c.timeAllowed = until + c.opusMinutes * 60.0 - WholeNow();
  if (c.graphicsOption != 0) c.bbsGraphics = true;
  // The record's speed is used only when the information file gives none. It is read as unsigned,
  // since 38400 does not fit a signed 16-bit number and would come out as -27136.
  if (speed.empty()) speed = std::to_string(static_cast<std::uint16_t>(Int16At(r, 164)));
  c.commSettings = speed + kN81;
  d.snoop = true;
  // The port was read with the information file, so the carrier can be asked here. A sysop without
  // a carrier must be sitting at the machine itself.
  if (c.userFirst == c.sysopFirst && c.userLast == c.sysopLast) {
    c.isSysop = true;
    if (!CarrierPresent(source, c)) d.local = true;
  }
}

// --- QuickBBS ---

void ReadQuickBbs(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const bool editor = source.editor;
  const DropFile info = OpenDropFile(source, c.bbsInfoFile);
  c.boardName = info.Text(1, "the board name");
  c.sysopFirst = info.Text(2, "the sysop's first name");
  c.sysopLast = info.Text(3, "the sysop's last name");
  const std::string dropName = info.Text(4, "the path of the drop file");
  const std::string infoSpeed = info.Text(5, "the speed or NONE");
  const DropFile f = OpenDropFile(source, dropName);
  const std::string name = f.Text(1, "the caller's name");
  // The two programs store the name differently, and the sysop check at the end of this function
  // follows the same division: the editor compares the two parts, the game the whole name.
  if (editor) {
    SplitName(name, c.userFirst, c.userLast);
  } else {
    c.userFirst = name;
    c.userLast.clear();
  }
  std::string speed = infoSpeed;
  if (ToUpper(infoSpeed) == "NONE") {
    static const char* const kSpeeds[] = {"2400", "300", "1200", "9600"};
    speed = kSpeeds[f.Number(2, 0, 3, "the speed code")];
  }
  // One minute is held back from the caller's time: 25 minutes become 1440 seconds.
  c.timeAllowed = MinutesToSeconds(f.Number(5, 0, kMaxMinutes, "the minutes left")) - 60;
  if (ToUpper(f.Text(6, "the colour setting")) == "COLOR") c.bbsGraphics = true;
  c.commSettings = speed + (f.Text(27, "the data bits") == "7" ? kE71 : kN81);
  if (ToUpper(f.Text(28, "the local flag")) == "LOCAL") d.local = true;
  c.comPort = ToUpper(f.Text(29, "the port"));
  d.snoop = true;
  if (editor) {
    if (c.userFirst == c.sysopFirst && c.userLast == c.sysopLast) c.isSysop = true;
  } else if (name == c.sysopFirst + " " + c.sysopLast) {
    c.isSysop = true;
  }
}

// --- GT Power ---

void ReadGtPower(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const bool editor = source.editor;
  const DropFile info = OpenDropFile(source, c.bbsInfoFile);
  const std::string dropName = ReadPathSysopBoardPort(c, info, "the path of the drop file");
  const std::string infoSpeed = info.Text(6, "the speed");
  const DropFile f = OpenDropFile(source, dropName);
  std::vector<std::string> words;
  {
    const std::string line = f.Raw(1, "the caller's line");
    std::size_t i = 0;
    // Runs of blanks count as one separator. After trailing blanks `end` equals i, so no empty
    // word is added, and setting i to the end of the line stops the loop.
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      const auto end = std::min(line.find(' ', i), line.size());
      if (end > i) words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  // The words are used by position up to words[7], so a shorter line has to be refused before the
  // first of them is touched.
  if (words.size() < 8) f.Fail(1, "holds " + std::to_string(words.size()) + " words, not the 8 expected");
  c.userFirst = words[0];
  c.userLast = words[1];
  if (ToUpper(words[2]).starts_with("SY")) {
    c.isSysop = true;
    if (!CarrierPresent(source, c)) d.local = true;
  }
  std::string speed = words[3];
  // Looks at the drop file's own speed word, and must do so before the information file's speed
  // replaces it: a caller marked LOCAL stays local even when a speed is set there.
  if (!editor && ToUpper(speed) == "LOCAL") d.local = true;
  if (!infoSpeed.empty()) speed = infoSpeed;
  if (ToUpper(words[4]).starts_with("ANSI")) c.bbsGraphics = true;
  const auto a = ParseWholeNumber(words[6]);
  const auto b = ParseWholeNumber(words[7]);
  if (!a || !b || *a < 0 || *b < 0 || *a > kMaxMinutes || *b > kMaxMinutes) {
    f.Fail(1, "words 7 and 8 should hold minute counts, not \"" + words[6] + "\" and \"" + words[7] + "\"");
  }
  // The caller gets the smaller of the two counts: 45 and 30 minutes would give 1800 seconds.
  c.timeAllowed = MinutesToSeconds(std::min(*a, *b));
  c.commSettings = speed + kN81;
  d.snoop = true;
}

// --- Phoenix ---

void ReadPhoenix(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const bool editor = source.editor;
  const DropFile info = OpenDropFile(source, c.bbsInfoFile);
  const std::string dropName = info.Text(1, "the path of the drop file");
  c.boardName = info.Text(2, "the board name");
  c.sysopFirst = info.Text(3, "the sysop's first name");
  c.sysopLast = info.Text(4, "the sysop's last name");
  const DropFile f = OpenDropFile(source, dropName);
  const std::string name = TrimRight(UpToNul(f.Raw(1, "the caller's name")));
  if (editor) {
    SplitName(name, c.userFirst, c.userLast);
  } else {
    c.userFirst = TrimLeft(name);
    c.userLast.clear();
  }
  const std::string speed = f.Text(2, "the speed");
  const std::string port = f.Text(3, "the port digit");
  // Exactly one digit is allowed, so this layout can name COM0 to COM9 and nothing above.
  if (port.size() != 1 || !std::isdigit(static_cast<unsigned char>(port[0]))) {
    f.Fail(3, "should hold the port digit, not \"" + port + "\"");
  }
  c.comPort = "COM" + port;
  const std::string local = ToUpper(f.Text(5, "the local flag"));
  // The editor wants the word TRUE alone, while the game also accepts text after it.
  d.local = editor ? local == "TRUE" : local.starts_with("TRUE");
  // Here 0 marks the sysop and any other number an ordinary caller. The editor does not read this
  // line, so for it the line may hold anything.
  if (!editor && f.Number(6, -2147483648LL, 2147483647LL, "the sysop flag") == 0) c.isSysop = true;
  c.timeAllowed = MinutesToSeconds(f.Number(7, 0, kMaxMinutes, "the minutes left"));
  c.bbsGraphics = ToUpper(f.Text(8, "the graphics flag")).starts_with("TRUE");
  c.commSettings = speed + (ToUpper(f.Text(9, "the parity")).starts_with("N") ? kN81 : kE71);
  d.snoop = true;
}

// --- DOOR32.SYS and DOOR.SYS ---

constexpr long long kMinutesInADay = 1440;

// The drop file of types 8 and 9: SL2.DAT's information file when it is
// that file (a path ending in its name), inside it when it names a
// directory, else the name in the game directory.
std::string ModernDropName(const CallerFacts& c, const std::string& gameDirectory, const char* name) {
  // UseNamedDropFile has already put the full choice into bbsInfoFile, so nothing is left to work
  // out.
  if (!c.dropFilePath.empty()) return c.bbsInfoFile;  // named with "/D"
  std::error_code ec;
  const std::filesystem::path given(c.bbsInfoFile);
  const std::filesystem::path full = given.is_relative() ? std::filesystem::path(gameDirectory) / given : given;
  if (c.bbsInfoFile.empty()) return name;
  // The path returned stays relative if the item was; LocateFile adds the game directory later,
  // and adding it here too would apply it twice.
  if (std::filesystem::is_directory(full, ec)) return (given / name).string();
  // `name` must be in capitals for this to match. An item that names some other file is passed
  // over, and the drop file is looked for in the game directory.
  if (ToUpper(given.filename().string()) == name) return c.bbsInfoFile;
  return name;
}

// Sets up a remote caller with no descriptor of its own: -1 stands for standard input and output.
// It resets lineHandle, so a caller with a socket must store the descriptor after this call.
void RemoteOnStandardIo(DropFileFacts& d) {
  CallerFacts& c = d.caller;
  d.local = false;
  c.useFossil = true;
  c.lineHandle = -1;
  c.comPort = "COM1";
}

void ReadDoor32(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const DropFile f = OpenDropFile(source, ModernDropName(c, source.gameDirectory, "DOOR32.SYS"));
  const long long type = f.Number(1, 0, 2, "the comm type (0 local, 1 serial, 2 telnet)");
  const long long handle = f.Number(2, -1, 65535, "the comm handle");
  const long long baud = f.Number(3, 0, 100000000, "the baud rate");
  c.boardName = f.Text(4, "the BBS name");
  const long long userRecord = f.Number(5, -2147483648LL, 2147483647LL, "the user record number");
  SplitName(f.Text(6, "the caller's real name"), c.userFirst, c.userLast);
  // The alias and the security level are not used; reading them only makes sure that both lines
  // are there.
  f.Text(7, "the alias");
  f.Text(8, "the security level");
  const long long minutes = f.Number(9, 0, 1000000, "the minutes left");
  // Larger counts are accepted but cut to one day: 1000000 minutes become 1440, which is 86400
  // seconds.
  c.timeAllowed = MinutesToSeconds(std::min(minutes, kMinutesInADay));
  c.bbsGraphics = f.Number(10, 0, 32767, "the emulation") >= 1;
  if (userRecord == 1) c.isSysop = true;
  c.commSettings = std::to_string(baud) + kN81;
  d.snoop = true;
  // Type 0 alone does not mean local: with a handle of -1 the caller is still remote, on standard
  // input and output.
  if (type == 0 && handle == 0) {
    d.local = true;
    c.comPort = "COM0";
    return;
  }
  RemoteOnStandardIo(d);
  // Only a positive handle is a descriptor. 0 with a serial or telnet type, and -1 with any type,
  // leave the line on standard input and output.
  if (handle > 0) c.lineHandle = static_cast<int>(handle);
}

void ReadDoorSys(DropFileFacts& d, const DropFileSource& source) {
  CallerFacts& c = d.caller;
  const DropFile f = OpenDropFile(source, ModernDropName(c, source.gameDirectory, "DOOR.SYS"));
  const std::string port = ToUpper(f.Text(1, "the port"));
  const long long baud = f.Number(2, 0, 100000000, "the baud rate");
  SplitName(f.Text(10, "the caller's full name"), c.userFirst, c.userLast);
  const long long minutes = f.Number(19, 0, 1000000, "the minutes left");
  c.timeAllowed = MinutesToSeconds(std::min(minutes, kMinutesInADay));
  c.bbsGraphics = ToUpper(f.Text(20, "the graphics mode")) == "GR";
  const long long userRecord = f.Number(26, -2147483648LL, 2147483647LL, "the user record number");
  if (userRecord == 1) c.isSysop = true;
  if (f.Has(35)) SplitName(f.Text(35, "the sysop's name"), c.sysopFirst, c.sysopLast);
  c.commSettings = std::to_string(baud) + kN81;
  d.snoop = true;

  if (port == "COM0:" || port == "COM0") {
    d.local = true;
    c.comPort = "COM0";
  } else if (port == "COM0:STDIO") {
    RemoteOnStandardIo(d);
  } else if (port.starts_with("COM0:SOCKET")) {
    // "COM0:SOCKET" is 11 characters long, so the rest is the descriptor: "COM0:SOCKET7" gives 7.
    // Descriptor 0 is refused, as is text that is no number.
    const auto fd = ParseWholeNumber(port.substr(11));
    if (!fd || *fd < 1 || *fd > 65535) f.Fail(1, "should name the socket's descriptor, not \"" + port + "\"");
    RemoteOnStandardIo(d);
    c.lineHandle = static_cast<int>(*fd);
  } else {
    const auto colon = port.find(':');
    // Takes the digits between "COM" and the colon, or to the end when there is none: "COM2:"
    // gives 2. An unknown "COM0:" form gives 0 here and falls to the range check below.
    const auto n = port.starts_with("COM")
                       ? ParseWholeNumber(port.substr(3, colon == std::string::npos ? std::string::npos : colon - 3))
                       : std::nullopt;
    if (!n || *n < 1 || *n > 99)
      f.Fail(1, "should hold COM0:, COM0:STDIO, COM0:SOCKETn or COMn:, not \"" + port + "\"");
    d.local = false;
    c.comPort = "COM" + std::to_string(*n);
    // With "/F" the serial port is the connection on standard input/output.
  }
}

bool IsDorinfoType(int bbsType) { return bbsType == 0 || bbsType == 3 || bbsType == 6; }

// The name of the first file the layout of `bbsType` reads.
std::string FirstFileOfType(const CallerFacts& c) {
  if (IsDorinfoType(c.bbsType)) return c.dorinfoFile;
  if (c.bbsType == 8) return "DOOR32.SYS";
  if (c.bbsType == 9) return "DOOR.SYS";
  const std::string& info = c.bbsType == 1 ? c.pcbInfoFile : c.bbsInfoFile;
  // Only the file name is kept, since the directory named with "/D" takes the place of the item's
  // own.
  return std::filesystem::path(info).filename().string();
}

// The drop file named on the command line ("/D") in place of the one the
// layout would read first. Its name gives the layout (DOOR32.SYS, DOOR.SYS,
// DORINFOn.DEF); any other name keeps item 7's. A directory holds the file
// under the name the layout reads.
void UseNamedDropFile(CallerFacts& c, const std::string& gameDirectory) {
  if (c.dropFilePath.empty()) return;
  std::string path = c.dropFilePath;
  std::filesystem::path full(path);
  if (full.is_relative()) full = std::filesystem::path(gameDirectory) / full;
  std::error_code ec;
  // A directory says nothing about the layout, so the type stays and only the path changes:
  // "node5" with type 8 becomes "node5/DOOR32.SYS".
  if (std::filesystem::is_directory(full, ec)) {
    path = (std::filesystem::path(path) / FirstFileOfType(c)).string();
  } else {
    const std::string name = ToUpper(std::filesystem::path(path).filename().string());
    if (name == "DOOR32.SYS") c.bbsType = 8;
    if (name == "DOOR.SYS") c.bbsType = 9;
    // A type that already reads DORINFO files is kept, because type 0 also reads the node file and
    // would lose it if it became 3.
    if (name.starts_with("DORINFO") && name.ends_with(".DEF") && !IsDorinfoType(c.bbsType)) c.bbsType = 3;
  }
  // Chosen after the type may have changed, so that the path goes into the item which the new
  // layout reads. With item 7 at 9, a DORINFO name sets type 3 and must land in dorinfoFile.
  if (IsDorinfoType(c.bbsType)) {
    c.dorinfoFile = path;
  } else if (c.bbsType == 1) {
    c.pcbInfoFile = path;
  } else {
    c.bbsInfoFile = path;
  }
}

}  // namespace

// Keeps the name as it was asked for, not the path found, so that messages show what the
// configuration says. An unreadable file counts as missing.
DropFile OpenDropFile(const DropFileSource& source, const std::string& name) {
  auto lines = ReadTextLines(LocateOrEnd(source, name));
  if (!lines) NotFound(name);
  return DropFile(name, std::move(*lines));
}

DropFileFacts ParseDropFile(const CallerFacts& given, const DropFileSource& source) {
  DropFileFacts d;
  // Works on a copy: facts that a layout does not mention come back as given, and a failure leaves
  // the caller's own set untouched.
  d.caller = given;
  CallerFacts& c = d.caller;
  // Must come before the switch, since a file named on the command line may change the type.
  UseNamedDropFile(c, source.gameDirectory);
  switch (c.bbsType) {
    case 0:
    case 3:
    case 6: ReadDorinfo(d, source); break;
    case 1: ReadPcboard(d, source); break;
    case 2: ReadOpus(d, source); break;
    case 4: ReadQuickBbs(d, source); break;
    case 5: ReadGtPower(d, source); break;
    case 7: ReadPhoenix(d, source); break;
    case 8: ReadDoor32(d, source); break;
    case 9: ReadDoorSys(d, source); break;
    default:
      throw DropFileError("SL2.DAT item 7 names BBS type " + std::to_string(c.bbsType) + ", which is none of 0 to 9");
  }
  // Done once here, so it holds for each layout. Control characters go first and the blanks are
  // trimmed after, as dropping a character can leave a blank at either end.
  for (std::string* name : {&c.userFirst, &c.userLast, &c.sysopFirst, &c.sysopLast, &c.boardName}) {
    *name = TrimRight(TrimLeft(WithoutControlCharacters(*name)));
  }
  // Derived last, when the reader has settled the port. All ports other than COM1 give 766, COM0
  // included.
  c.msrPort = c.comPort == "COM1" ? 1022 : 766;
  return d;
}

void ReadDropFile(DoorSession& session) {
  DropFileSource source;
  source.gameDirectory = session.run.gameDirectory;
  source.editor = session.program == DoorProgram::kEditor;
  source.carrier = [&session](int port) {
    if (session.run.hooks.probeCarrier) return session.run.hooks.probeCarrier(port);
    // Port 0 means that the name was no usable port, so there is no device to ask and no carrier.
    return port > 0 && SerialCarrierPresent(port);
  };
  source.opening = [&session](const std::string& name) { TraceOpening(session, name); };
  // Filled apart from the session, which is changed only after the whole file has been read
  // without a failure.
  DropFileFacts facts;
  try {
    facts = ParseDropFile(session.caller, source);
  } catch (const DropFileMissing& e) {
    StartFailure(session, kErrFileNotFound, kTrapOpenTextFile, e.Message());
  } catch (const DropFileError& e) {
    StartFailure(session, kErrDamagedFile, kTrapOpenTextFile, e.what());
  }
  session.caller = std::move(facts.caller);
  session.terminal.local = facts.local;
  session.terminal.snoop = facts.snoop;
  // A quiet start only looks at the drop file, so it must not open the console, show the notice or
  // wait.
  if (facts.workstation && !session.run.quietStart) {
    AttachLocalConsole(session);
    ShowLocal(session, source.editor ? "SL2 IS IN LOCAL WORKSTATION MODE\r\n" : "SL2 in Local WorkStation Mode\r\n");
    Pause(session, 2);
  }
  const CallerFacts& c = session.caller;
  // Checked after the names have been cleaned, so one made only of blanks or control characters
  // counts as empty. One of the two names is enough: the game stores some callers with a first
  // name only.
  if (c.userFirst.empty() && c.userLast.empty()) {
    StartFailure(session, kErrDamagedFile, kTrapOpenTextFile,
                 "The drop file gives the caller no name: the first and the last name are both empty.\n"
                 "SL2 needs the caller's name to find the caller's ship.");
  }
}

}  // namespace starlane
