// The front door's players and their passwords: SLFRONT.PWD in the game
// directory, one line per player, the name, a tab and the password's salted
// argon2id hash in libsodium's text form. No password is kept in the clear,
// and the game's own records never see the file.
//
// Readers hold a read lock and a new player's line is added under a write
// lock of the whole file, after a fresh look for the name, so two callers
// choosing one name at once never both get it. The file is only ever
// appended to: the binding of an account to its ship is a line of its own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace starlane {

inline constexpr const char* kAccountsFile = "SLFRONT.PWD";
inline constexpr std::size_t kMaxNameLength = 30;
inline constexpr std::size_t kMinPasswordLength = 6;
inline constexpr std::size_t kMaxPasswordLength = 64;

// The name as it is kept and handed to the game: blanks at the ends removed,
// runs of blanks made one, the name case rule applied. Nothing when the name
// is empty, too long, holds no letter, or holds a character other than
// letters, digits, blanks and . ' -
std::optional<std::string> CleanName(std::string_view typed);

class Accounts {
 public:
  explicit Accounts(std::string gameDirectory);

  // The player number of `name` (1 for the first line), or nothing.
  std::optional<int> Find(const std::string& name) const;
  // True when `password` is `name`'s.
  bool PasswordMatches(const std::string& name, const std::string& password) const;
  // Adds `name` with `password`; its player number, or nothing when the name
  // was taken meanwhile. Throws std::runtime_error when the file cannot be
  // written.
  std::optional<int> Add(const std::string& name, const std::string& password) const;

  // The ship an account plays: its player record and the record's ShipStamp
  // when it was bound, so that a slot freed and given to someone else is
  // never taken for the account's ship.
  struct ShipBinding {
    int record = 0;
    std::int32_t stamp = 0;
    bool operator==(const ShipBinding&) const = default;
  };
  // Account `number`'s ship as last bound; nothing when it has none.
  std::optional<ShipBinding> BindingOf(int number) const;
  // The account bound to `ship`, or nothing.
  std::optional<int> AccountOf(const ShipBinding& ship) const;
  // Binds account `number` to `ship`: a line of its own appended to the file
  // (a tab, the account's number, the record, the stamp and a check number),
  // which a later binding of the account replaces. Throws std::runtime_error when the
  // file cannot be written.
  void Bind(int number, const ShipBinding& ship) const;

 private:
  struct Entry {
    int number = 0;
    std::string hash;
  };
  // `name`'s entry in the file's text; `lines` counts the lines read.
  static std::optional<Entry> Scan(const std::string& text, const std::string& name, int& lines);
  std::optional<Entry> Lookup(const std::string& name) const;
  // Every account's last binding in the file's text.
  static std::map<int, ShipBinding> Bindings(const std::string& text);
  std::string path_;
};

}  // namespace starlane
