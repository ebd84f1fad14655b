// BEGIN, COMMIT, ROLLBACK and SAVE TRANSACTION: @@TRANCOUNT, the SQLite
// transaction and its savepoints, and the client told of each outermost
// transaction's beginning and end.
#include <algorithm>
#include <string>

#include "execute/session_impl.h"
#include "storage/storage.h"
#include "values/convert.h"

namespace standin {

using namespace engine;

// A @variable name is resolved to its text here, and NULL counts as no name. SQLite failures are
// mapped through Rethrow, and the statement is reported done only when no exception escapes.
void SessionImpl::Transaction(const TransactionStmt& s, ResultSink& sink) {
  std::string name = s.name;
  if (!name.empty() && name[0] == '@') {
    Param p = Variable(name);
    name = IsNull(p.value) ? "" : ValueText(p.value, p.type);
  }
  try {
    switch (s.kind) {
      case TransactionStmt::Begin:
        if (trancount_ == 0) {
          // The engine's commit count is recorded at the start so RefreshSnapshot can tell when
          // other sessions have committed since.
          snapshot_commits_ = engine_.Commits();
          OpenTransaction(name, sink);
        } else {
          // A nested BEGIN only raises the count. It makes no SQLite call and sends no notice to
          // the client.
          ++trancount_;
        }
        break;
      case TransactionStmt::Commit:
        if (trancount_ == 0) throw CommitWithoutBegin();
        // Only the outermost COMMIT commits. With @@TRANCOUNT at 3, COMMIT leaves it at 2 and the
        // data stays uncommitted.
        if (trancount_ == 1) {
          CloseTransaction(true, sink);
        } else {
          --trancount_;
        }
        break;
      case TransactionStmt::Rollback:
        if (trancount_ == 0) throw RollbackWithoutBegin();
        // An unnamed ROLLBACK ends the whole transaction, whatever the nesting count.
        if (name.empty()) {
          CloseTransaction(false, sink);
        } else {
          RollbackTo(name, sink);
        }
        break;
      case TransactionStmt::Save:
        if (trancount_ == 0) throw SaveWithoutBegin();
        // The SQLite savepoint is made first, so a failure leaves savepoints_ unchanged.
        db_.Exec("SAVEPOINT " + Savepoint(name));
        savepoints_.push_back(name);
        break;
    }
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
  sink.Done(StatementDone{});
}

std::string SessionImpl::Savepoint(const std::string& name) {
  return QuoteName("save " + name);
}

void SessionImpl::OpenTransaction(const std::string& name, ResultSink& sink) {
  try {
    db_.Exec("BEGIN");
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
  trancount_ = 1;
  transaction_name_ = name;
  savepoints_.clear();
  // The spid fills the high 32 bits and a per-session counter the low ones. Spid 52's third
  // transaction gets (52 << 32) | 3.
  transaction_descriptor_ = (static_cast<std::uint64_t>(spid_) << 32) | ++transactions_begun_;
  sink.TransactionChanged(TransactionChange::kBegan, transaction_descriptor_);
}

void SessionImpl::CloseTransaction(bool commit, ResultSink& sink) {
  if (commit) {
    try {
      db_.Exec("COMMIT");
    } catch (const SqliteFailure& f) {
      Rethrow(f);  // still open, as it was
    }
    // The engine's commit counter advances only for transactions that wrote.
    if (wrote_in_transaction_) engine_.Committed();
  } else {
    try {
      db_.Exec("ROLLBACK");
    } catch (const SqliteFailure&) {
      // SQLite has already rolled the transaction back.
    }
  }
  // The count and savepoints are cleared and locks released even after a failed ROLLBACK.
  trancount_ = 0;
  savepoints_.clear();
  EndTransactionLocks();
  sink.TransactionChanged(commit ? TransactionChange::kCommitted : TransactionChange::kRolledBack,
                          transaction_descriptor_);
}

void SessionImpl::RollbackTo(const std::string& name, ResultSink& sink) {
  // The search runs from the newest savepoint, so with a name saved twice, the rollback goes to
  // the later one.
  auto savepoint = std::find(savepoints_.rbegin(), savepoints_.rend(), name);
  if (savepoint == savepoints_.rend()) {
    if (name != transaction_name_) throw NoSuchSavepoint(name);
    CloseTransaction(false, sink);
    return;
  }
  // Later savepoints go with the work they marked; this one stays, as
  // SQLite's ROLLBACK TO keeps it too.
  savepoints_.erase(savepoint.base(), savepoints_.end());
  try {
    db_.Exec("ROLLBACK TO " + Savepoint(name));
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
}

}  // namespace standin
