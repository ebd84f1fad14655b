// Session lifetime, name resolution and the plumbing for ATTENTION and KILL.
#include <chrono>
#include <thread>

#include "catalog/catalog.h"
#include "catalog/system_views.h"
#include "execute/session_impl.h"
#include "values/collation.h"
#include "values/convert.h"
#include "values/datetime.h"
#include "values/sql_types.h"

namespace standin {

using namespace engine;

namespace {

// The declared type takes its nullability from the value, so a NULL value, such as @@IDENTITY
// before any insert, yields a nullable type.
Param Named(const std::string& name, SqlType type, Value value) {
  type.nullable = IsNull(value);
  return Param{name, type, std::move(value), false};
}

}  // namespace

// The busy handler is installed before any ATTACH, so every file this connection attaches waits as
// LOCK_TIMEOUT says. The spid exists only once Register returns, which is why lock_owner_ receives
// it last.
SessionImpl::SessionImpl(EngineImpl& engine, const LoginRequest& login,
                         const DatabaseFile& database)
    : engine_(engine),
      spid_(0),
      session_id_(engine.NextSessionId()),
      user_(login.user),
      host_(login.host_name),
      app_(login.app_name),
      db_(":memory:"),
      database_(database) {
  if (!login.language.empty()) language_ = login.language;
  RegisterFunctions(db_.get(), &functions_);
  sqlite3_busy_handler(db_.get(), BusyHandler, this);
  Attach(*engine_.FindDatabase("master"));
  Attach(*engine_.FindDatabase("tempdb"));
  Attach(database_);
  spid_ = engine_.Register(this);
  lock_owner_.spid = spid_;
}

// Cancel and kill flags are cleared so that the rollback and the temp-table drop below can wait
// for SQLite files and locks. Otherwise CheckCancel would throw and BusyHandler would give up at
// once. Session locks are released both before and after the drop, because the drop itself may
// take locks.
SessionImpl::~SessionImpl() {
  engine_.Unregister(spid_);
  killed_ = false;
  cancel_ = false;
  if (trancount_ > 0) {
    trancount_ = 0;
    try {
      db_.Exec("ROLLBACK");
    } catch (const SqliteFailure&) {
      // SQLite has already rolled the transaction back.
    }
  }
  engine_.locks().ReleaseAll(lock_owner_, LockDuration::Session);
  try {
    DropOwnTempTables();
  } catch (...) {
    // Unreadable catalog: the temp tables go with the next engine run's tempdb.
  }
  engine_.locks().ReleaseAll(lock_owner_, LockDuration::Session);
}

std::string SessionImpl::Database() const {
  std::lock_guard lock(state_mutex_);
  return database_.name;
}

// An ATTENTION that arrives between requests does nothing, so it cannot cancel the next request.
// WakeAll makes threads waiting in the lock manager run their cancel check again.
void SessionImpl::Interrupt() {
  std::lock_guard lock(cancel_mutex_);
  if (!running_) return;
  cancel_ = true;
  sqlite3_interrupt(db_.get());
  engine_.locks().WakeAll();
}

void SessionImpl::SetKillHandler(std::function<void()> handler) {
  std::lock_guard lock(cancel_mutex_);
  kill_handler_ = std::move(handler);
}

// exchange lets only the first KILL through: later calls return nullptr. The handler is handed
// back rather than run here, so it never runs under cancel_mutex_.
std::function<void()> SessionImpl::Kill() {
  std::lock_guard lock(cancel_mutex_);
  if (killed_.exchange(true)) return nullptr;
  sqlite3_interrupt(db_.get());
  engine_.locks().WakeAll();
  std::function<void()> handler = std::move(kill_handler_);
  kill_handler_ = nullptr;
  return handler;
}

// A kill is checked first, so a session that is both killed and cancelled unwinds as killed.
void SessionImpl::CheckCancel() const {
  if (killed_) throw SessionKilled{};
  if (cancel_) throw RequestCancelled{};
}

// SQLite passes the number of earlier calls for the same wait; returning 0 makes the statement
// fail as busy. Example: with LOCK_TIMEOUT 50, calls 0 to 9 sleep 1 ms and later calls sleep 5 ms,
// until 50 ms have passed since call 0.
int SessionImpl::BusyHandler(void* self, int count) {
  auto* s = static_cast<SessionImpl*>(self);
  if (s->killed_ || s->cancel_) return 0;
  // LOCK_TIMEOUT 0 means not to wait at all, -1 (or less) to wait for ever.
  if (s->lock_timeout_ms_ == 0) return 0;
  auto now = std::chrono::steady_clock::now();
  if (count == 0) s->busy_since_ = now;
  if (s->lock_timeout_ms_ > 0 &&
      now - s->busy_since_ >= std::chrono::milliseconds(s->lock_timeout_ms_))
    return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 5));
  return 1;
}

// Every call advances use_clock_, including calls for databases already attached, so last_used_
// orders databases by their latest use.
std::string SessionImpl::Attach(const DatabaseFile& database) {
  std::string key = DatabaseStem(database.name);
  last_used_[key] = ++use_clock_;
  auto it = attached_.find(key);
  if (it != attached_.end()) return it->second;
  // SQLite attaches only so many files to a connection: make room by letting
  // go of the database used longest ago (never master, tempdb or the current one).
  if (static_cast<int>(attached_.size()) >= sqlite3_limit(db_.get(), SQLITE_LIMIT_ATTACHED, -1) &&
      trancount_ == 0) {
    // A detach happens only when no transaction is open. If no database qualifies, the ATTACH
    // below still runs and its failure is rethrown.
    std::string current = DatabaseStem(Database());
    std::string victim;
    for (const auto& [name, schema] : attached_) {
      if (name == "master" || name == "tempdb" || name == current) continue;
      // Example: with stamps a=3 and b=7, a is chosen.
      if (victim.empty() || last_used_[name] < last_used_[victim]) victim = name;
    }
    if (!victim.empty()) {
      db_.Exec("DETACH DATABASE " + QuoteName(attached_[victim]));
      attached_.erase(victim);
    }
  }
  SqliteStatement attach(db_.get(), "ATTACH DATABASE ?1 AS " + QuoteName(database.schema));
  attach.Bind(1, database.path.string());
  try {
    attach.Step();
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
  db_.Exec("PRAGMA " + QuoteName(database.schema) + ".synchronous=NORMAL");
  attached_[key] = database.schema;
  return database.schema;
}

// An unqualified name means the current database, copied under state_mutex_ because USE can change
// it.
DatabaseFile SessionImpl::DatabaseFor(const ObjectName& name) const {
  if (name.database.empty()) {
    std::lock_guard lock(state_mutex_);
    return database_;
  }
  std::optional<DatabaseFile> db = engine_.FindDatabase(name.database);
  if (!db) throw InvalidObject(name.Written());
  return *db;
}

// A local temp name is resolved through local_temp_ to its stored name in tempdb; a missing entry
// means no such table. A global ## name is looked up as written. Any schema other than none, dbo
// or sys finds nothing.
std::optional<TableInfo> SessionImpl::FindTable(const ObjectName& name) {
  const std::string& object = name.object;
  std::string stored = object;
  DatabaseFile db;
  if (!object.empty() && object[0] == '#') {
    db = *engine_.FindDatabase("tempdb");
    if (object.rfind("##", 0) != 0) {
      auto it = local_temp_.find(UpperCase(object));
      if (it == local_temp_.end()) return std::nullopt;
      stored = it->second;
    }
  } else {
    if (!name.database.empty() && !engine_.FindDatabase(name.database)) return std::nullopt;
    bool sys = CompareCi(name.schema, "sys") == 0;
    if (!name.schema.empty() && !sys && CompareCi(name.schema, "dbo") != 0) return std::nullopt;
    db = DatabaseFor(name);
    std::string lower = LowerCase(object);
    // sys names and the two legacy names are served by system views; a sys name never falls
    // through to a user table.
    if (sys || lower == "sysdatabases" || lower == "sysobjects") {
      std::string master = Attach(*engine_.FindDatabase("master"));
      std::optional<TableInfo> view = SystemView(object, Attach(db), master, db.name);
      if (view || sys) return view;
    }
  }
  std::string schema = Attach(db);
  std::optional<TableInfo> table;
  try {
    table = catalog::Find(db_.get(), schema, db.name, stored);
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
  // A global one whose session has ended is gone for every session but one
  // still holding a lock on it, which may go on using it until it lets go.
  if (table && object.rfind("##", 0) == 0 &&
      engine_.IsDeferredDrop(table->stored_name, table->owner) &&
      !engine_.locks().Holds(lock_owner_, TableResource(*table)))
    return std::nullopt;
  // A local temp table reports the name the user wrote, not the stored one.
  if (table) table->name = object[0] == '#' && object.rfind("##", 0) != 0 ? object : table->name;
  return table;
}

// The database list is the "databases" system view over master.
std::string SessionImpl::DatabaseList() {
  std::string master = Attach(*engine_.FindDatabase("master"));
  return SystemView("databases", master, master, "master")->SqliteName();
}

TableInfo SessionImpl::Table(const ObjectName& name) {
  std::optional<TableInfo> table = FindTable(name);
  if (!table) throw InvalidObject(name.Written());
  return *table;
}

// @@ names are computed from session state on each call. Any other name must match a batch
// parameter case-insensitively and with the same length, or UndeclaredVariable is thrown.
Param SessionImpl::Variable(const std::string& name) {
  if (name.rfind("@@", 0) == 0) {
    std::string v = UpperCase(name);
    auto nvarchar = [](std::int32_t n) { return MakeType(TypeId::NVarChar, n); };
    if (v == "@@SPID") return Named(name, MakeType(TypeId::SmallInt), std::int64_t{spid_});
    if (v == "@@VERSION")
      return Named(name, nvarchar(300),
                   std::string("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64) \n"
                               "\tStand-in server for tests, data kept by SQLite ") +
                       sqlite3_libversion() + "\n");
    if (v == "@@SERVERNAME") return Named(name, nvarchar(128), engine_.options().server_name);
    if (v == "@@SERVICENAME") return Named(name, nvarchar(128), std::string("MSSQLSERVER"));
    if (v == "@@TRANCOUNT") return Named(name, MakeType(TypeId::Int), std::int64_t{trancount_});
    if (v == "@@ROWCOUNT") return Named(name, MakeType(TypeId::Int), rowcount_);
    if (v == "@@ERROR") return Named(name, MakeType(TypeId::Int), std::int64_t{last_error_});
    if (v == "@@IDENTITY") {
      // @@IDENTITY is a decimal(38,0) built from its text, and NULL until an identity value is
      // recorded.
      Value id = last_identity_ ? Value{std::to_string(*last_identity_)} : Value{};
      return Named(name, MakeType(TypeId::Decimal, 0, 38, 0), id);
    }
    if (v == "@@LANGUAGE") return Named(name, nvarchar(128), language_);
    if (v == "@@LOCK_TIMEOUT")
      return Named(name, MakeType(TypeId::Int), std::int64_t{lock_timeout_ms_});
    if (v == "@@TEXTSIZE") return Named(name, MakeType(TypeId::Int), textsize_);
    if (v == "@@MAX_PRECISION") return Named(name, MakeType(TypeId::TinyInt), std::int64_t{38});
    if (v == "@@DATEFIRST")
      return Named(name, MakeType(TypeId::TinyInt), std::int64_t{functions_.date_first});
    if (v == "@@OPTIONS") {
      // The four bits owned by session members are cleared from options_ and set again from those
      // members. Example: implicit_transactions_ and nocount_ on, the other two off, adds 2 and
      // 512.
      std::int64_t options = (options_ & ~(2 | 256 | 512 | 16384)) |
                             (implicit_transactions_ ? 2 : 0) | (quoted_identifier_ ? 256 : 0) |
                             (nocount_ ? 512 : 0) | (xact_abort_ ? 16384 : 0);
      return Named(name, MakeType(TypeId::Int), options);
    }
    if (v == "@@MICROSOFTVERSION")
      return Named(name, MakeType(TypeId::Int), std::int64_t{251660240});
    if (v == "@@NESTLEVEL" || v == "@@PROCID")
      return Named(name, MakeType(TypeId::Int), std::int64_t{0});
    throw UndeclaredVariable(name);
  }
  for (const Param& p : variables_)
    if (CompareCi(p.name, name) == 0 && p.name.size() == name.size()) return p;
  throw UndeclaredVariable(name);
}

// f arrives upper-cased. nullopt leaves the name to the caller; SCOPE_IDENTITY is answered the
// same way as @@IDENTITY.
std::optional<Param> SessionImpl::SessionFunction(const std::string& f) {
  auto nvarchar = MakeType(TypeId::NVarChar, 128);
  if (f == "GETDATE") {
    SqlType t = MakeType(TypeId::DateTime);
    return Named("", t, *FormatCanonical(Now(), t));
  }
  if (f == "DB_NAME") return Named("", nvarchar, Database());
  if (f == "SCOPE_IDENTITY") return Variable("@@IDENTITY");
  if (f == "USER_NAME") return Named("", nvarchar, std::string("dbo"));
  if (f == "SUSER_SNAME") return Named("", nvarchar, user_);
  if (f == "HOST_NAME") return Named("", nvarchar, host_);
  if (f == "APP_NAME") return Named("", nvarchar, app_);
  if (f == "@@SPID") return Variable("@@SPID");
  return std::nullopt;
}

// Order matters here. Statement locks are taken first, then each file's write lock, then the
// snapshot is refreshed, then BEGIN runs. Inside an open transaction a savepoint stands in for
// BEGIN.
WriteScope::WriteScope(SessionImpl& session, const std::vector<std::string>& schemas)
    : session_(session),
      nested_(session.trancount_ > 0),
      changes_before_(sqlite3_total_changes64(session.db_.get())) {
  session_.TakeLocks();
  for (const std::string& schema : schemas) {
    session_.LockDatabaseWrite(schema);
    schemas_.push_back(schema);
  }
  // Other sessions may have committed while this one waited for the file.
  session_.RefreshSnapshot();
  try {
    session_.db_.Exec(nested_ ? "SAVEPOINT standin_statement" : "BEGIN");
  } catch (const SqliteFailure& f) {
    session_.Rethrow(f);
  }
  // This UPDATE changes no rows, but it starts SQLite's write transaction on each file now. A busy
  // failure therefore surfaces here and is rolled back, not midway through the statement.
  try {
    for (const std::string& schema : schemas)
      session_.db_.Exec("UPDATE " + QuoteName(schema) +
                        ".__standin_tables SET owner = owner WHERE 0");
  } catch (const SqliteFailure& f) {
    Rollback();
    session_.Rethrow(f);
  }
  // Only a write inside a user transaction marks that transaction as having written.
  if (nested_) session_.wrote_in_transaction_ = true;
}

// Inside a user transaction the "DBW" locks stay until the transaction ends.
void WriteScope::ReleaseFiles() {
  // Outside a transaction the file is free once its SQLite transaction ends.
  if (nested_) return;
  for (const std::string& schema : schemas_)
    session_.engine_.locks().Release(session_.lock_owner_, "DBW " + schema,
                                     LockDuration::Transaction);
}

// done_ makes this run once, so the destructor undoes only an uncommitted scope. The savepoint is
// rolled back and then released, which removes it.
void WriteScope::Rollback() {
  if (done_) return;
  done_ = true;
  try {
    session_.db_.Exec(nested_ ? "ROLLBACK TO standin_statement; RELEASE standin_statement"
                              : "ROLLBACK");
  } catch (const SqliteFailure&) {
    // SQLite has already rolled the transaction back.
  }
  ReleaseFiles();
}

WriteScope::~WriteScope() {
  Rollback();
}

// done_ is set only after success, because a failed COMMIT has already rolled back through
// Rollback.
void WriteScope::Commit() {
  try {
    session_.db_.Exec(nested_ ? "RELEASE standin_statement" : "COMMIT");
  } catch (const SqliteFailure& f) {
    Rollback();
    session_.Rethrow(f);
  }
  done_ = true;
  ReleaseFiles();
  // Only an outermost commit counts as an engine commit.
  if (!nested_) session_.engine_.Committed();
  // work rises by 1 plus the rows SQLite changed: a statement changing 3 rows adds 4, and one
  // changing none still adds 1. The lock manager uses work when it picks a deadlock victim.
  session_.lock_owner_.work += 1 + sqlite3_total_changes64(session_.db_.get()) - changes_before_;
}

// ---- the public face ----

Session::Session(std::unique_ptr<SessionImpl> impl) : impl_(std::move(impl)) {}
Session::~Session() = default;
// Each public method forwards to impl_, which owns all session state.
std::int32_t Session::Spid() const {
  return impl_->Spid();
}
std::string Session::Database() const {
  return impl_->Database();
}
std::string Session::Language() const {
  return impl_->Language();
}
// Attention and kill handling for the batch happens inside SessionImpl.
void Session::Batch(std::string_view sql, ResultSink& sink) {
  impl_->Batch(sql, sink);
}
void Session::Rpc(std::string_view procedure, std::vector<Param> params, ResultSink& sink) {
  impl_->Rpc(procedure, std::move(params), sink);
}
void Session::Interrupt() {
  impl_->Interrupt();
}
void Session::SetKillHandler(std::function<void()> handler) {
  impl_->SetKillHandler(std::move(handler));
}

}  // namespace standin
