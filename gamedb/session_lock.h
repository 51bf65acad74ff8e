// One ship, one session.
//
// A program that plays a player (SL2), or changes or deletes one while
// others may play (SLEDIT, SLMAINT), holds that player's session lock: a
// write lock on the byte at offset n of SLONLINE.LCK for player record n.
// The locks are open-file-description locks, so the kernel drops them when
// their process ends, however it ends: a crashed or killed node never locks
// a player out, unlike the player record's on-line mark.
//
// The file holds no data (the locked bytes may lie past its end) and is never
// truncated or removed: a lock lives on the file's inode, so a file made anew
// would let a second session in beside the first. The descriptor is closed
// on exec, so a program that hands over to another does not pass the lock on.
#pragma once

#include <optional>
#include <vector>

#include "gamedb/byte_lock.h"
#include "gamedb/record_file.h"

namespace starlane {

inline constexpr const char* kSessionLockFile = "SLONLINE.LCK";

class PlayerSessionLock {
 public:
  // Takes player `record`'s lock without waiting; nothing when a session
  // (of another process, or another lock of this one) holds it. Creates the
  // file when it is missing. A file that cannot be opened or locked throws
  // GameError.
  static std::optional<PlayerSessionLock> TryLock(const FileOptions& options, int record);

  // The lock is released with the object.
  int Record() const { return record_; }

 private:
  PlayerSessionLock(ByteLock lock, int record) : lock_(std::move(lock)), record_(record) {}
  ByteLock lock_;
  int record_ = 0;
};

// The session locks of a few players held on one descriptor (a group that
// a maintenance run deletes): each taken without waiting, all released
// together with the object. For a few dozen at a time: every lock call on
// the file walks all the locks held on it.
class PlayerSessionLocks {
 public:
  // Opens SLONLINE.LCK (creating it); GameError when it cannot be opened.
  explicit PlayerSessionLocks(const FileOptions& options);
  ~PlayerSessionLocks();
  PlayerSessionLocks(const PlayerSessionLocks&) = delete;
  PlayerSessionLocks& operator=(const PlayerSessionLocks&) = delete;

  // Takes player `record`'s lock; false when a session (of another process,
  // or another lock of this one) holds it.
  bool TryAdd(int record);

 private:
  int fd_ = -1;
};

// True while some session holds player `record`'s lock. Only a hint for
// what to show: to act on a player that must not be in the game (deleting
// it), hold its lock instead, so that no session can begin meanwhile.
bool IsPlayerInSession(const FileOptions& options, int record);

// The player records 2 .. lastRecord whose session lock some session holds
// now, in ascending order, from one opening of the file (the same hint).
std::vector<int> PlayersInSession(const FileOptions& options, int lastRecord);

}  // namespace starlane
