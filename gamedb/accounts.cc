/*
 * Keeps the players' accounts and the ships bound to them in one text file that only ever grows.
 * An account line is a name, a tab and a password hash, and its number is its place among all
 * lines; a line that begins with a tab binds an account number to a ship. Every query locks the
 * file for reading and parses it anew, while Add and Bind lock it for writing and append one line.
 * Lines must therefore never be removed or reordered, as this would renumber the accounts after
 * them.
 */
#include "gamedb/accounts.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "gamedb/byte_lock.h"
#include "gamedb/text.h"
#include "gamedb/write_all.h"

namespace starlane {
namespace {

// Reads errno, so it must directly follow the failed call. Callers that got an error code as a
// result store it in errno first.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Holds a whole-file open-file-description lock for its lifetime.
class LockedFile {
 public:
  LockedFile(const std::string& path, bool forWriting) : path_(path) {
    fd_ = ::open(path.c_str(), (forWriting ? O_RDWR | O_CREAT | O_APPEND : O_RDONLY) | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A missing file is no error for a reader: fd_ stays -1, no lock is taken, and ReadAll gives
      // an empty text.
      if (!forWriting && errno == ENOENT) return;  // no player yet
      Fail("cannot open", path);
    }
    if (const int err = SetByteLock(fd_, forWriting ? F_WRLCK : F_RDLCK, 0, 0, true); err != 0) {
      errno = err;
      Fail("cannot lock", path);
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  std::string ReadAll() const {
    std::string text;
    if (fd_ < 0) return text;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
      // Reads at its own offset, leaving the descriptor's position alone, and simply tries again
      // when a signal interrupts it.
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("cannot read", path_);
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

  void Append(const std::string& line) const {
    if (const int err = WriteAllBytes(fd_, line).error; err != 0) {
      errno = err;
      Fail("cannot write", path_);
    }
    // The line is flushed to the disk before the caller reports success.
    if (::fdatasync(fd_) != 0) Fail("cannot write", path_);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The check number of a binding line.
long long BindingCheck(long long number, long long record, long long stamp) {
  // The blanks keep 1, 23 apart from 12, 3, and the mask leaves 31 bits, so the number is never
  // negative.
  return static_cast<long long>(
      Fnv1a(std::to_string(number) + " " + std::to_string(record) + " " + std::to_string(stamp)) & 0x7FFFFFFFu);
}

bool NameCharacter(unsigned char c) { return std::isalnum(c) != 0 || c == ' ' || c == '.' || c == '\'' || c == '-'; }

}  // namespace

// Brings a typed name into the one form used for storing and looking up: "  john   SMITH " loses
// its outer blanks, keeps one inside and then goes through NameCase. The length is checked after
// the blanks are gone, and at least one letter is required. No tab or line feed can pass, which
// the file format depends on.
std::optional<std::string> CleanName(std::string_view typed) {
  std::string joined;
  bool letter = false;
  for (const char ch : typed) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || !NameCharacter(c)) return std::nullopt;
    if (c == ' ' && (joined.empty() || joined.back() == ' ')) continue;
    if (std::isalpha(c) != 0) letter = true;
    joined += ch;
  }
  if (!joined.empty() && joined.back() == ' ') joined.pop_back();
  if (!letter || joined.size() > kMaxNameLength) return std::nullopt;
  return NameCase(joined);
}

Accounts::Accounts(std::string gameDirectory) : path_(std::move(gameDirectory) + "/" + kAccountsFile) {
  // sodium_init returns 1 when the library was already started, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// Compares names exactly. On a hit, lines is the number of the account; on a miss it is the count
// of all lines, binding lines included, from which Add derives the next number.
std::optional<Accounts::Entry> Accounts::Scan(const std::string& text, const std::string& name, int& lines) {
  lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    ++lines;
    const auto tab = line.find('\t');
    if (tab != std::string_view::npos && line.substr(0, tab) == name) {
      return Entry{lines, std::string(line.substr(tab + 1))};
    }
  }
  return std::nullopt;
}

std::optional<Accounts::Entry> Accounts::Lookup(const std::string& name) const {
  const LockedFile file(path_, false);
  int lines = 0;
  return Scan(file.ReadAll(), name, lines);
}

std::optional<int> Accounts::Find(const std::string& name) const {
  const auto entry = Lookup(name);
  if (!entry) return std::nullopt;
  return entry->number;
}

bool Accounts::PasswordMatches(const std::string& name, const std::string& password) const {
  const auto entry = Lookup(name);
  // An unknown name and a wrong password both give false. The verify call returns 0 for a match.
  return entry && crypto_pwhash_str_verify(entry->hash.c_str(), password.c_str(), password.size()) == 0;
}

std::optional<int> Accounts::Add(const std::string& name, const std::string& password) const {
  // Hashing is slow and takes much memory on purpose, so it is done before the lock and holds up
  // no other process.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("not enough memory to hash a password");
  }
  const LockedFile file(path_, true);
  int lines = 0;
  // The search and the append happen under one write lock, so two processes can't both add the
  // same name or be given the same number.
  if (Scan(file.ReadAll(), name, lines)) return std::nullopt;
  file.Append(name + "\t" + hash + "\n");
  return lines + 1;
}

std::map<int, Accounts::ShipBinding> Accounts::Bindings(const std::string& text) {
  std::map<int, ShipBinding> bindings;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.empty() || line.front() != '\t') continue;
    long long fields[4] = {0, 0, 0, 0};
    std::size_t from = 1;
    bool whole = true;
    for (long long& field : fields) {
      const std::size_t stop = std::min(line.find('\t', from), line.size());
      const auto value = ParseWholeNumber(line.substr(from, stop - from));
      if (!value) whole = false;
      field = value.value_or(0);
      from = stop + 1;
    }
    // A line cut short (a power loss), or one out of range, binds nothing.
    if (!whole || fields[0] < 1 || fields[0] > INT32_MAX || fields[1] < 2 || fields[1] > 32767 ||
        fields[2] < INT32_MIN || fields[2] > INT32_MAX || fields[3] != BindingCheck(fields[0], fields[1], fields[2])) {
      continue;
    }
    // A later line for the same account replaces the earlier one, which is how an account moves to
    // another ship.
    bindings[static_cast<int>(fields[0])] =
        ShipBinding{static_cast<int>(fields[1]), static_cast<std::int32_t>(fields[2])};
  }
  return bindings;
}

std::optional<Accounts::ShipBinding> Accounts::BindingOf(int number) const {
  const LockedFile file(path_, false);
  const auto bindings = Bindings(file.ReadAll());
  const auto found = bindings.find(number);
  if (found == bindings.end()) return std::nullopt;
  return found->second;
}

std::optional<int> Accounts::AccountOf(const ShipBinding& ship) const {
  const LockedFile file(path_, false);
  // The map is ordered by number, so the lowest account wins if several are bound to the ship.
  // Bindings that were replaced later no longer count.
  for (const auto& [number, bound] : Bindings(file.ReadAll())) {
    if (bound == ship) return number;
  }
  return std::nullopt;
}

void Accounts::Bind(int number, const ShipBinding& ship) const {
  const LockedFile file(path_, true);
  // The leading tab sets the line apart from accounts, yet it still counts as a line: after
  // account 1 and one binding, the next account is number 3.
  file.Append("\t" + std::to_string(number) + "\t" + std::to_string(ship.record) + "\t" + std::to_string(ship.stamp) +
              "\t" + std::to_string(BindingCheck(number, ship.record, ship.stamp)) + "\n");
}

}  // namespace starlane
