/*
 * Maps database names to SQLite files, keeps the list of user databases in a table in master,
 * checks logins and tracks live sessions and the temporary tables left to drop. Engine::Open
 * checks the login, resolves the requested database with FindDatabase and builds a SessionImpl
 * over the shared EngineImpl. The session map, the deferred-drop set, the session counter and the
 * registry connection are all used under mutex_.
 */
#include "engine.h"

#include <system_error>

#include "catalog/catalog.h"
#include "errors.h"
#include "execute/engine_impl.h"
#include "execute/session_impl.h"
#include "values/collation.h"

namespace standin {

using engine::Msg;
using engine::SqliteStatement;

namespace {

// Login failures are reported on line 1, outside any batch.
ServerMessage LoginMsg(std::int32_t number, std::uint8_t severity, std::string text) {
  ServerMessage m = Msg(number, severity, 1, std::move(text));
  m.line = 1;
  return m;
}

bool IsSystemDatabase(const std::string& name) {
  return engine::CompareCi(name, "master") == 0 || engine::CompareCi(name, "tempdb") == 0;
}

std::string AsString(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return std::string();
}

}  // namespace

// Lower-cases the name and keeps letters, digits, '_' and '-'; every other byte becomes '%' and
// two hex digits. For example, "My DB" gives "my%20db", because the space byte 0x20 splits into 2
// and 0. Names that differ only in case share one stem, and so one file.
std::string DatabaseStem(const std::string& name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string stem;
  for (unsigned char c : engine::LowerCase(name)) {
    if (std::isalnum(c) || c == '_' || c == '-') {
      stem += static_cast<char>(c);
    } else {
      stem += '%';
      stem += kHex[c >> 4];
      stem += kHex[c & 15];
    }
  }
  return stem;
}

EngineImpl::EngineImpl(EngineOptions options) : options_(std::move(options)) {
  std::filesystem::create_directories(options_.data_dir);
  // Deletes tempdb and its WAL and shared-memory files so each run starts with an empty tempdb.
  // Errors are ignored, so missing files are fine.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::remove(options_.data_dir / (std::string("tempdb.sqlite") + suffix), ignored);
  }
  Prepare(options_.data_dir / "master.sqlite");
  Prepare(options_.data_dir / "tempdb.sqlite");
  registry_ =
      std::make_unique<engine::SqliteConnection>((options_.data_dir / "master.sqlite").string());
  // Done before the CREATE TABLE below, which names the TSQLCI collation.
  engine::RegisterFunctions(registry_->get(), &registry_functions_);
  // Waits up to 10 seconds on a locked file rather than failing at once.
  sqlite3_busy_timeout(registry_->get(), 10000);
  registry_->Exec(
      "CREATE TABLE IF NOT EXISTS __standin_databases(name TEXT COLLATE TSQLCI PRIMARY KEY)");
}

void EngineImpl::Prepare(const std::filesystem::path& path) {
  // A short-lived connection. WAL mode, once set, stays with the file after this connection
  // closes.
  engine::SqliteConnection db(path.string());
  engine::FunctionContext functions;
  engine::RegisterFunctions(db.get(), &functions);
  sqlite3_busy_timeout(db.get(), 10000);
  db.Exec("PRAGMA journal_mode=WAL");
  engine::catalog::Initialize(db.get(), "main");
}

std::optional<DatabaseFile> EngineImpl::FindDatabase(const std::string& name) {
  std::string canonical;
  // System databases match without the registry, so they need no row in it.
  if (engine::CompareCi(name, "master") == 0) {
    canonical = "master";
  } else if (engine::CompareCi(name, "tempdb") == 0) {
    canonical = "tempdb";
  } else {
    std::lock_guard lock(mutex_);
    SqliteStatement s(registry_->get(), "SELECT name FROM __standin_databases WHERE name = ?1");
    s.Bind(1, name);
    if (!s.Step()) return std::nullopt;
    canonical = AsString(s.Column(0));
    // Refuses a match where the collation equated names whose character counts differ.
    if (engine::CharCount(canonical) != engine::CharCount(name)) return std::nullopt;
  }
  std::string stem = DatabaseStem(canonical);
  // For example, "Sales" gives the file sales.sqlite and the schema d_sales.
  return DatabaseFile{canonical, options_.data_dir / (stem + ".sqlite"), "d_" + stem};
}

void EngineImpl::CreateDatabase(const std::string& name) {
  // FindDatabase takes mutex_ itself, so this call must come before the lock_guard below;
  // std::mutex is not recursive.
  if (IsSystemDatabase(name) || FindDatabase(name)) throw engine::DatabaseExists(name);
  std::filesystem::path path = options_.data_dir / (DatabaseStem(name) + ".sqlite");
  // Clears any files left at this path so the new database starts empty.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::remove(path.string() + suffix, ignored);
  }
  Prepare(path);
  std::lock_guard lock(mutex_);
  SqliteStatement s(registry_->get(), "INSERT INTO __standin_databases(name) VALUES (?1)");
  s.Bind(1, name);
  s.Step();
}

void EngineImpl::DropDatabase(const std::string& name) {
  std::optional<DatabaseFile> db = FindDatabase(name);
  if (!db) throw engine::CannotDropDatabase(name);
  // Checked against the canonical name returned by the lookup.
  if (IsSystemDatabase(db->name))
    throw engine::StatementOnly(
        Msg(3708, 16, 1,
            "Cannot drop the database '" + db->name + "' because it is a system database."));
  std::lock_guard lock(mutex_);
  // Runs under the same lock as Register and Unregister, so the session list cannot change during
  // the check.
  for (const auto& [spid, session] : sessions_)
    if (engine::CompareCi(session->Database(), db->name) == 0)
      throw engine::DatabaseInUse(db->name);
  SqliteStatement s(registry_->get(), "DELETE FROM __standin_databases WHERE name = ?1");
  s.Bind(1, db->name);
  s.Step();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::remove(db->path.string() + suffix, ignored);
  }
}

std::vector<std::string> EngineImpl::DatabaseNames() {
  // master and tempdb have no registry rows, so they come first; the rest follow in collation
  // order.
  std::vector<std::string> names = {"master", "tempdb"};
  std::lock_guard lock(mutex_);
  SqliteStatement s(registry_->get(), "SELECT name FROM __standin_databases ORDER BY name");
  while (s.Step()) names.push_back(AsString(s.Column(0)));
  return names;
}

void EngineImpl::CheckLogin(const LoginRequest& login) const {
  if (login.integrated) return;
  // The user name compares case-insensitively but must match in byte length; the password must
  // match exactly.
  for (const auto& [user, password] : options_.logins)
    if (engine::CompareCi(user, login.user) == 0 && user.size() == login.user.size() &&
        password == login.password)
      return;
  throw engine::SqlError({LoginMsg(18456, 14, "Login failed for user '" + login.user + "'.")},
                         true);
}

std::int32_t EngineImpl::Register(SessionImpl* session) {
  std::lock_guard lock(mutex_);
  // Takes the lowest free number from 51: with 51, 52 and 54 taken, it returns 53.
  std::int32_t spid = 51;
  while (sessions_.count(spid)) ++spid;
  sessions_[spid] = session;
  return spid;
}

void EngineImpl::Unregister(std::int32_t spid) {
  std::lock_guard lock(mutex_);
  sessions_.erase(spid);
}

std::int64_t EngineImpl::NextSessionId() {
  std::lock_guard lock(mutex_);
  return next_session_id_++;
}

void EngineImpl::Kill(std::int32_t spid, std::int32_t by) {
  if (spid == by) throw engine::KillSelf();
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(spid);
    if (it == sessions_.end()) throw engine::KillUnknown(spid);
    // Kill is asked for its handler while the session is still held in the map.
    handler = it->second->Kill();
  }
  // Outside the lock: the handler may well end the session it belongs to.
  if (handler) handler();
}

void EngineImpl::DeferDrop(std::int64_t owner, const std::vector<std::string>& stored_names) {
  std::lock_guard lock(mutex_);
  // Upper-cased so that IsDeferredDrop, which upper-cases too, matches regardless of case.
  for (const std::string& name : stored_names)
    deferred_drops_.insert({engine::UpperCase(name), owner});
}

std::vector<EngineImpl::TempTable> EngineImpl::DeferredDrops() {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can work through it without holding the lock.
  return {deferred_drops_.begin(), deferred_drops_.end()};
}

bool EngineImpl::IsDeferredDrop(const std::string& stored_name, std::int64_t owner) {
  std::lock_guard lock(mutex_);
  return deferred_drops_.count({engine::UpperCase(stored_name), owner}) > 0;
}

void EngineImpl::Dropped(const std::vector<TempTable>& tables) {
  std::lock_guard lock(mutex_);
  // Erases only the exact name and owner pairs given; a later table with the same name and another
  // owner stays.
  for (const TempTable& table : tables) deferred_drops_.erase(table);
}

Engine::Engine(EngineOptions options) : impl_(std::make_unique<EngineImpl>(std::move(options))) {}
Engine::~Engine() = default;

const std::string& Engine::ServerName() const {
  return impl_->options().server_name;
}

std::unique_ptr<Session> Engine::Open(const LoginRequest& login) {
  impl_->CheckLogin(login);
  // A login that names no database opens master.
  std::string database = login.database.empty() ? "master" : login.database;
  std::optional<DatabaseFile> db = impl_->FindDatabase(database);
  if (!db)
    throw engine::SqlError({LoginMsg(4060, 11,
                                     "Cannot open database \"" + database +
                                         "\" requested by the login. The login failed."),
                            LoginMsg(18456, 14, "Login failed for user '" + login.user + "'.")},
                           true);
  // The session keeps a reference to the shared EngineImpl, so the engine must outlive it.
  return std::unique_ptr<Session>(new Session(std::make_unique<SessionImpl>(*impl_, login, *db)));
}

}  // namespace standin
