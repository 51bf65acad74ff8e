// The front door's nodes: node n is free while no process holds a write lock
// on the byte at offset n of SLNODES.LCK in the game directory. The locks are
// open-file-description locks, so the kernel drops a node's lock when the
// last process holding its descriptor ends, however it ends: a caller who
// hangs up, a killed game or a crashed front door never keeps a node.
//
// The lock is handed on to the game: the descriptor is kept open across the
// exec of SL2 (and SL2's own hand-overs), so the node stays taken for as long
// as the caller plays.
#pragma once

#include <optional>
#include <string>

#include "gamedb/byte_lock.h"

namespace starlane {

inline constexpr const char* kNodeLockFile = "SLNODES.LCK";

class NodeLock {
 public:
  // Takes the lowest free node of 1 .. nodes without waiting; nothing when
  // every node is taken. Throws std::runtime_error when the file cannot be
  // opened or locked.
  static std::optional<NodeLock> TakeFree(const std::string& gameDirectory, int nodes);
  // The number of nodes of 1 .. nodes that nobody holds now (a hint).
  static int CountFree(const std::string& gameDirectory, int nodes);

  // The node is free again when the object goes (unless kept across an exec).
  int Node() const { return node_; }
  // Lets the descriptor, and with it the lock, survive an exec.
  void KeepAcrossExec() { lock_.KeepAcrossExec(); }
  // The descriptor that holds the lock (SL2 is told to keep it: "/H"n).
  int Descriptor() const { return lock_.Descriptor(); }

 private:
  NodeLock(ByteLock lock, int node) : lock_(std::move(lock)), node_(node) {}
  ByteLock lock_;
  int node_ = 0;
};

}  // namespace starlane
