// Locks as SQL Server's lock manager grants them, shared by every session of
// an engine: modes and their compatibility, waits in arrival order, time-outs,
// and deadlocks found when a wait closes a cycle.
//
// Resources are names the callers choose ("table", "database write", an
// application lock); the manager knows nothing of what they stand for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

enum class LockMode { IntentShared, Shared, Update, IntentExclusive, Exclusive };

// How long a lock is kept: to the end of the statement that took it, of the
// transaction, or of the session (released only on request or at logout).
enum class LockDuration { Statement, Transaction, Session };

// True when one owner may hold `held` while another is granted `requested`.
bool Compatible(LockMode held, LockMode requested);

// A session as the lock manager sees it. Registered with the manager for its
// whole life; the session thread alone requests and releases its locks.
struct LockOwner {
  std::int32_t spid = 0;
  std::atomic<int> deadlock_priority{0};  // -10 .. 10; the lowest is the deadlock victim
  std::atomic<std::int64_t> work{0};      // changes made in the transaction: the victim did least
};

// Why a request was not granted.
struct LockTimedOut {};
struct LockDeadlockVictim {};

class LockManager {
 public:
  enum class Grant { AtOnce, AfterWait };

  // Grants `mode` on `resource` to `owner` for `duration`, waiting while other
  // owners hold (or wait ahead for) an incompatible mode: for ever when
  // `timeout_ms` is negative, not at all when 0. Throws LockTimedOut, or
  // LockDeadlockVictim when this wait (or a later one) makes `owner` the
  // victim of a deadlock; `check_cancel` runs while waiting and may throw to
  // end the wait.
  Grant Acquire(LockOwner& owner, const std::string& resource, LockMode mode, LockDuration duration,
                int timeout_ms, const std::function<void()>& check_cancel);

  // Releases one hold of `duration` on `resource`; false when `owner` has none.
  bool Release(LockOwner& owner, const std::string& resource, LockDuration duration);
  // Releases every hold of `owner` whose duration is at most `duration`.
  void ReleaseAll(LockOwner& owner, LockDuration duration);
  // True when `owner` holds `resource` in any mode.
  bool Holds(const LockOwner& owner, const std::string& resource);

  // Wakes every waiter to look at its cancel check again.
  void WakeAll();

 private:
  struct Hold {
    LockMode mode;
    LockDuration duration;
    int count;
  };
  struct Request {
    LockOwner* owner;
    LockMode mode;
    bool conversion;  // the owner holds the resource already: it waits ahead of the queue
    bool victim = false;
  };
  struct Resource {
    std::map<LockOwner*, std::vector<Hold>> holders;
    std::list<Request> queue;
  };
  struct Waiting {
    std::string resource;
    Request* request;
  };

  // Owners whose locks or earlier requests keep `request` on `resource` waiting.
  std::vector<LockOwner*> Blockers(const Resource& resource, const Request& request) const;
  // Marks a victim when `owner`'s wait closes a cycle; returns it, or nullptr.
  LockOwner* FindDeadlock(LockOwner* owner);
  void AddHold(Resource& resource, LockOwner& owner, LockMode mode, LockDuration duration);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Resource> resources_;
  std::map<LockOwner*, Waiting> waiting_;
};

}  // namespace standin
