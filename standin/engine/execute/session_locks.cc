// A session's locks: which ones each statement takes under the session's
// isolation level and the statement's table hints, how long they are kept,
// and what a lock wait that fails does to the session.
//
// Locks cover whole tables. SQL Server locks rows and key ranges where it
// can; a table lock blocks everything those would block and more, which is
// the safe side for tests that look for blocking.
#include <algorithm>

#include "errors.h"
#include "execute/session_impl.h"
#include "values/collation.h"

namespace standin {

using namespace engine;

namespace {

bool Has(const std::vector<std::string>& hints, std::initializer_list<const char*> names) {
  for (const std::string& h : hints)
    for (const char* n : names)
      if (h == n) return true;
  return false;
}

}  // namespace

std::string SessionImpl::TableResource(const TableInfo& table) {
  return "TAB " + table.schema + "." + UpperCase(table.stored_name);
}

void SessionImpl::WillRead(const TableInfo& table, const std::vector<std::string>& hints) {
  if (!table.derived_sql.empty()) return;  // a catalog view reads the catalog, which nobody locks
  bool locks = isolation_ != Isolation::ReadUncommitted && isolation_ != Isolation::Snapshot;
  LockMode mode = LockMode::Shared;
  LockDuration duration =
      isolation_ == Isolation::RepeatableRead || isolation_ == Isolation::Serializable
          ? LockDuration::Transaction
          : LockDuration::Statement;
  if (Has(hints, {"READCOMMITTED", "READCOMMITTEDLOCK"})) {
    locks = true;
    duration = LockDuration::Statement;
  }
  if (Has(hints, {"HOLDLOCK", "SERIALIZABLE", "REPEATABLEREAD"})) {
    locks = true;
    duration = LockDuration::Transaction;
  }
  if (Has(hints, {"UPDLOCK"})) {
    locks = true;
    mode = LockMode::Update;
    duration = LockDuration::Transaction;
  }
  if (Has(hints, {"XLOCK", "TABLOCKX"})) {
    locks = true;
    mode = LockMode::Exclusive;
    duration = LockDuration::Transaction;
  }
  // Reading uncommitted rows takes no lock at all; the stand-in then reads
  // the last committed data, which SQL Server would also have been free to return.
  if (Has(hints, {"NOLOCK", "READUNCOMMITTED"})) locks = false;
  if (locks) pending_locks_.push_back(PendingLock{TableResource(table), mode, duration});
}

void SessionImpl::WillWrite(const TableInfo& table) {
  pending_locks_.insert(
      pending_locks_.begin() + static_cast<std::ptrdiff_t>(pending_writes_++),
      PendingLock{TableResource(table), LockMode::Exclusive, LockDuration::Transaction});
}

void SessionImpl::Lock(const std::string& resource, LockMode mode, LockDuration duration) {
  try {
    engine_.locks().Acquire(lock_owner_, resource, mode, duration, lock_timeout_ms_,
                            [this] { CheckCancel(); });
  } catch (const LockTimedOut&) {
    throw LockTimeout();
  } catch (const LockDeadlockVictim&) {
    deadlock_victim_ = true;
    throw Deadlock(spid_);
  }
}

void SessionImpl::TakeLocks() {
  if (!pending_locks_.empty()) {
    std::vector<PendingLock> pending = std::move(pending_locks_);
    pending_locks_.clear();
    pending_writes_ = 0;
    TakeAll(pending);
  }
  RefreshSnapshot();
}

// SQL Server's READ COMMITTED reader keeps a row's shared lock only while it
// reads the row, so a reader that waits for one table holds next to nothing
// of the others. Here a statement that has to wait first lets go of the
// statement-long locks it took, and takes them again once granted: a reader
// holding a whole table while it waits for another would close deadlocks
// with writers that SQL Server never forms. Locks kept to the end of the
// transaction (writes, HOLDLOCK, REPEATABLE READ) are kept while waiting, as
// on SQL Server.
void SessionImpl::TakeAll(const std::vector<PendingLock>& pending) {
  std::vector<const PendingLock*> to_take;  // the next one last
  for (auto p = pending.rbegin(); p != pending.rend(); ++p) to_take.push_back(&*p);
  std::vector<const PendingLock*> statement_held;
  while (!to_take.empty()) {
    const PendingLock& next = *to_take.back();
    if (statement_held.empty()) {
      Lock(next.resource, next.mode, next.duration);
    } else if (!TryLock(next)) {
      // `next` waits first; those let go follow it, in their order.
      to_take.pop_back();
      for (auto held = statement_held.rbegin(); held != statement_held.rend(); ++held) {
        engine_.locks().Release(lock_owner_, (*held)->resource, LockDuration::Statement);
        to_take.push_back(*held);
      }
      statement_held.clear();
      to_take.push_back(&next);
      continue;
    }
    to_take.pop_back();
    if (next.duration == LockDuration::Statement) statement_held.push_back(&next);
  }
}

bool SessionImpl::TryLock(const PendingLock& lock) {
  try {
    engine_.locks().Acquire(lock_owner_, lock.resource, lock.mode, lock.duration, 0, [] {});
    return true;
  } catch (const LockTimedOut&) {
    return false;
  }
}

void SessionImpl::RefreshSnapshot() {
  // SQLite keeps a transaction's first read snapshot to its end; SQL Server
  // reads what is committed when each statement runs. A transaction that has
  // written nothing can let its snapshot go at no cost (its locks stay).
  if (trancount_ > 0 && !wrote_in_transaction_ && isolation_ != Isolation::Snapshot &&
      snapshot_commits_ != engine_.Commits()) {
    snapshot_commits_ = engine_.Commits();
    try {
      db_.Exec("COMMIT");
      db_.Exec("BEGIN");
      // With nothing written, every savepoint marks the same state: the start.
      for (const std::string& name : savepoints_) db_.Exec("SAVEPOINT " + Savepoint(name));
    } catch (const SqliteFailure&) {
      // A statement of the session is still reading: keep the snapshot it reads.
    }
  }
}

void SessionImpl::LockDatabaseWrite(const std::string& schema) {
  Lock("DBW " + schema, LockMode::Exclusive, LockDuration::Transaction);
}

void SessionImpl::EndStatementLocks() {
  pending_locks_.clear();
  pending_writes_ = 0;
  engine_.locks().ReleaseAll(lock_owner_,
                             trancount_ > 0 ? LockDuration::Statement : LockDuration::Transaction);
}

void SessionImpl::EndTransactionLocks() {
  engine_.locks().ReleaseAll(lock_owner_, LockDuration::Transaction);
  wrote_in_transaction_ = false;
  lock_owner_.work = 0;
}

void SessionImpl::RollBackVictim(ResultSink& sink) {
  deadlock_victim_ = false;
  if (trancount_ > 0) {
    CloseTransaction(false, sink);
  } else {
    EndTransactionLocks();
  }
}

void SessionImpl::SetIsolationLevel(const std::string& words) {
  static const std::pair<const char*, Isolation> kLevels[] = {
      {"ISOLATION LEVEL READ UNCOMMITTED", Isolation::ReadUncommitted},
      {"ISOLATION LEVEL READ COMMITTED", Isolation::ReadCommitted},
      {"ISOLATION LEVEL REPEATABLE READ", Isolation::RepeatableRead},
      {"ISOLATION LEVEL SERIALIZABLE", Isolation::Serializable},
      {"ISOLATION LEVEL SNAPSHOT", Isolation::Snapshot}};
  for (const auto& [text, level] : kLevels)
    if (words == text) {
      isolation_ = level;
      return;
    }
  throw SyntaxError(words);
}

void SessionImpl::SetDeadlockPriority(const SetStmt& s) {
  std::string value = UpperCase(s.value);
  int priority;
  if (s.expr) {
    Param p = Variable(s.expr->text);
    if (!std::holds_alternative<std::int64_t>(p.value)) throw SyntaxError(s.expr->text);
    priority = static_cast<int>(std::get<std::int64_t>(p.value));
  } else if (value == "LOW") {
    priority = -5;
  } else if (value == "NORMAL") {
    priority = 0;
  } else if (value == "HIGH") {
    priority = 5;
  } else {
    try {
      priority = std::stoi(value);
    } catch (const std::exception&) {
      throw SyntaxError(s.value);
    }
  }
  if (priority < -10 || priority > 10) throw SyntaxError(s.value);
  lock_owner_.deadlock_priority = priority;
}

}  // namespace standin
