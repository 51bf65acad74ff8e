// Reading the drop files and the BBS's other small text files. Internal to
// the door layer (the programs call ReadDropFile and SetupSessionTime).
//
// ParseDropFile reads the files into a value and touches no session: the
// session copies what it returns (ReadDropFile). Every field a reader uses is
// checked: a missing line or a number that does not parse (or lies outside
// what the field can hold) raises DropFileError with a message naming the
// file, the line and the field.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "door/caller_facts.h"

namespace starlane {

class DropFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file the drop file's layout needs is not there.
class DropFileMissing : public DropFileError {
 public:
  explicit DropFileMissing(const std::string& name) : DropFileError(NotFoundText(name)), name_(name) {}
  // "\"NAME\" not found!" in full: a name may hold a NUL, where what() ends.
  std::string Message() const { return NotFoundText(name_); }

 private:
  static std::string NotFoundText(const std::string& name) { return "\"" + name + "\" not found!"; }
  std::string name_;
};

// Where ParseDropFile reads and what it asks of the machine.
struct DropFileSource {
  std::string gameDirectory = ".";  // relative names are taken from here
  bool editor = false;              // SLEDIT reads some layouts its own way
  // The carrier-detect bit of serial port n (0 when the port is none): a
  // sysop's log-on without a carrier is a local one. Empty: no carrier.
  std::function<bool(int port)> carrier;
  // Told the name of each file just before it is read (the debug trace).
  std::function<void(const std::string& name)> opening;
};

// What the drop file says.
struct DropFileFacts {
  CallerFacts caller;        // the facts given, completed from the files
  bool local = false;        // the caller is at the machine: there is no caller's line
  bool snoop = false;        // a remote session is shown on the local screen too
  bool workstation = false;  // a DORINFO of port COM0: a log-on at the local workstation
};

// Reads the drop file of given.bbsType ("/D" may name it and its layout), and
// the files it names, into the facts of `given`. Names lose their control
// characters and the blanks around them; nothing checks that one is left.
// Throws DropFileMissing or DropFileError.
DropFileFacts ParseDropFile(const CallerFacts& given, const DropFileSource& source);

// A file read as lines (CR LF or LF), 1-based.
class DropFile {
 public:
  DropFile(std::string name, std::vector<std::string> lines) : name_(std::move(name)), lines_(std::move(lines)) {}
  const std::string& Name() const { return name_; }
  std::size_t LineCount() const { return lines_.size(); }
  bool Has(int n) const { return n >= 1 && static_cast<std::size_t>(n) <= lines_.size(); }
  // The line as written (without its line end); DropFileError when missing.
  const std::string& Raw(int n, const char* what) const;
  // The line without blanks around it.
  std::string Text(int n, const char* what) const;
  // A whole number within [min, max].
  long long Number(int n, long long min, long long max, const char* what) const;
  [[noreturn]] void Fail(int n, const std::string& problem) const;

 private:
  std::string name_;
  std::vector<std::string> lines_;
};

// Items separated by commas or line ends, as a BASIC INPUT reads them (a
// quoted item may hold commas). Index 0 is the first item.
class ItemReader {
 public:
  ItemReader(std::string name, const std::vector<std::string>& lines);
  std::string Text(std::size_t i, const char* what) const;
  double Number(std::size_t i, double min, double max, const char* what) const;

 private:
  struct Item {
    std::string text;
    int line;
  };
  const Item& At(std::size_t i, const char* what) const;
  std::string name_;
  std::vector<Item> items_;
};

// Finds a file named in an information file or by the drop-file type:
// relative names are taken from the game directory, a DOS "\" counts as
// "/", and the last part is matched exactly first, then ignoring case.
std::optional<std::string> LocateFile(const std::string& gameDirectory, const std::string& name);

// The n of "COMn" (1 to 99, anything may follow it, as in "COM2:"); 0 for
// "COM0" and anything else.
int ComPortNumber(const std::string& comPort);

// Reads `name` for a reader; DropFileMissing when it is not there.
DropFile OpenDropFile(const DropFileSource& source, const std::string& name);

}  // namespace starlane
