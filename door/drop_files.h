// Reading the drop files and the BBS's other small text files. Internal to
// the door layer (the programs call ReadDropFile and SetupSessionTime).
//
// Every field a reader uses is checked: a missing line or a number that does
// not parse (or lies outside what the field can hold) raises DropFileError
// with a message naming the file, the line and the field.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace starlane {

struct DoorSession;

class DropFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
std::optional<std::string> LocateFile(const DoorSession& session, const std::string& name);

// The n of "COMn" (1 to 99, anything may follow it, as in "COM2:"); 0 for
// "COM0" and anything else.
int ComPortNumber(const std::string& comPort);

// Reads `name` for a reader; a missing file ends the program with
// "\"name\" not found!".
DropFile OpenDropFile(DoorSession& session, const std::string& name);

}  // namespace starlane
