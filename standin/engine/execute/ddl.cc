// CREATE / DROP of tables and indexes, and the end of temporary tables.
#include <chrono>
#include <cstdio>
#include <set>

#include "execute/session_impl.h"
#include "parse/parser.h"
#include "storage/storage.h"
#include "values/collation.h"
#include "values/convert.h"
#include "values/sql_types.h"

namespace standin {

using namespace engine;

namespace {

// Only a prefix test, because rfind with position 0 looks only at the start of the string. "#t" is
// local, while "##t" and "t" are not.
bool IsLocalTemp(const std::string& name) {
  return name.rfind("#", 0) == 0 && name.rfind("##", 0) != 0;
}

// A name like SQL Server gives an unnamed constraint: PK__CFGPROPL__3214EC27A1B2C3D4.
std::string ConstraintName(const std::string& prefix, const std::string& table) {
  // The table name is cut to its first 8 code points. It is decoded first so that a multibyte
  // UTF-8 character is never split, so "CFGPROPLIST" gives "CFGPROPL".
  std::string shortened;
  std::vector<char32_t> chars = DecodeUtf8(table);
  if (chars.size() > 8) chars.resize(8);
  shortened = EncodeUtf8(chars);
  // The suffix mixes the steady-clock reading with each byte of the full table name, so it changes
  // from call to call. The result is prefix, "__", up to 8 characters, "__", then 16 zero-padded
  // uppercase hex digits.
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::uint64_t hash = static_cast<std::uint64_t>(now) * 0x9E3779B97F4A7C15ull;
  for (char c : table) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(hash));
  return prefix + "__" + shortened + "__" + hex;
}

}  // namespace

// Checks the columns and keys, builds the SQLite CREATE TABLE, then records the table and creates
// its unique indexes inside one write scope. SelectInto also calls this to make its target.
void SessionImpl::CreateTable(const CreateTableStmt& s) {
  const std::string& name = s.table.object;
  bool local = IsLocalTemp(name);
  // Only local temporary names are length-checked, and CharCount counts characters rather than
  // UTF-8 bytes.
  if (local && CharCount(name) > 116) throw TempNameTooLong(name);
  // Any name starting with "#", local or global, goes to tempdb whatever database part was
  // written. Other names use the named database, or DatabaseFor when none is given, and an unknown
  // database throws.
  DatabaseFile db = name.rfind("#", 0) == 0 ? *engine_.FindDatabase("tempdb") : [&] {
    if (s.table.database.empty()) return DatabaseFor(s.table);
    std::optional<DatabaseFile> d = engine_.FindDatabase(s.table.database);
    if (!d) throw DatabaseMissing(s.table.database);
    return *d;
  }();
  // Every SQL statement below qualifies objects by this schema, which is where db is reachable on
  // the connection.
  std::string schema = Attach(db);
  // The name may still be taken by the table of a session that has ended.
  if (name.rfind("##", 0) == 0) DropDeferredTempTables(lock_timeout_ms_);

  TableInfo table;
  table.schema = schema;
  table.database = db.name;
  table.name = name;
  // Local temp tables get the session id appended so that each session can own its own "#t". In
  // session 7 "#t" is stored as "#t___7", while table.name keeps the written name.
  table.stored_name = local ? name + "___" + std::to_string(session_id_) : name;

  std::set<std::string> seen;
  std::vector<std::string> key;
  std::vector<KeyDef> uniques;
  for (const ColumnDef& c : s.columns) {
    // Uppercasing makes the duplicate check case-insensitive, so "Id" and "ID" collide.
    if (!seen.insert(UpperCase(c.name)).second) throw DuplicateColumn(c.name, name);
    // IDENTITY is accepted on integer types other than bit, and on decimal or numeric only with
    // scale 0. For example, decimal(10,2) throws.
    if (c.identity && !(IsInteger(c.type.id) && c.type.id != TypeId::Bit) &&
        !(c.type.id == TypeId::Decimal && c.type.scale == 0))
      throw StatementOnly(Msg(2749, 16, 2,
                              "Identity column '" + c.name +
                                  "' must be of data type int, bigint, smallint, tinyint, or "
                                  "decimal or numeric with a scale of 0, and constrained to be "
                                  "nonnullable."));
    ColumnInfo info;
    info.name = c.name;
    info.type = c.type;
    info.identity = c.identity;
    info.seed = c.seed;
    info.increment = c.increment;
    info.default_text = c.default_text;
    table.columns.push_back(info);
    // A column-level PRIMARY KEY counts against any other one, whether column-level or
    // table-level, so a second one throws.
    if (c.primary_key) {
      if (!key.empty())
        throw StatementOnly(Msg(
            8110, 16, 0, "Cannot add multiple PRIMARY KEY constraints to table '" + name + "'."));
      key.push_back(c.name);
      table.pk_name = c.constraint_name;
    }
    // A column-level UNIQUE becomes a one-column non-primary KeyDef, handled like the table-level
    // ones once the table exists.
    if (c.unique) uniques.push_back(KeyDef{c.constraint_name, false, {c.name}});
  }
  // Every key's columns are checked against the declared columns before splitting into primary and
  // unique keys, so both kinds are validated.
  for (const KeyDef& k : s.keys) {
    for (const std::string& c : k.columns)
      if (table.FindColumn(c) < 0)
        throw StatementOnly(Msg(
            1911, 16, 1, "Column name '" + c + "' does not exist in the target table or view."));
    if (!k.primary) {
      uniques.push_back(k);
      continue;
    }
    if (!key.empty())
      throw StatementOnly(
          Msg(8110, 16, 0, "Cannot add multiple PRIMARY KEY constraints to table '" + name + "'."));
    key = k.columns;
    table.pk_name = k.name;
  }
  // An unnamed primary key gets a generated "PK__" name, and a named one keeps the name from the
  // statement.
  if (!key.empty() && table.pk_name.empty()) table.pk_name = ConstraintName("PK", name);
  // key_ordinal is 1-based in key order, so PRIMARY KEY (b, a) gives b ordinal 1 and a ordinal 2.
  // Key columns become NOT NULL whatever was declared.
  for (std::size_t k = 0; k < key.size(); ++k) {
    ColumnInfo& c = table.columns[table.FindColumn(key[k])];
    c.key_ordinal = static_cast<int>(k) + 1;
    c.type.nullable = false;
  }

  // The SQLite DDL carries only names, collation, nullability and the primary key. Types, identity
  // and defaults exist only in the catalog entry.
  std::string sql = "CREATE TABLE " + table.SqliteName() + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnInfo& c = table.columns[i];
    sql += (i ? ", " : "") + QuoteName(c.name);
    // Character columns use the TSQLCI collation, so SQLite's comparisons and key uniqueness on
    // them follow it rather than SQLite's default.
    if (IsCharacter(c.type.id)) sql += " COLLATE TSQLCI";
    if (!c.type.nullable) sql += " NOT NULL";
  }
  auto column_list = [](const std::vector<std::string>& cols) {
    std::string out;
    for (const std::string& c : cols) out += (out.empty() ? "" : ", ") + QuoteName(c);
    return out;
  };
  if (!key.empty()) sql += ", PRIMARY KEY (" + column_list(key) + ")";
  sql += ")";

  // WillWrite comes before the WriteScope is opened, the same order every writer in these files
  // uses.
  WillWrite(table);
  WriteScope write(*this, {schema});
  // The existence check runs inside the write scope. A local temp name is also refused when this
  // session already maps that written name in local_temp_.
  if (catalog::Find(db_.get(), schema, db.name, table.stored_name) ||
      (local && local_temp_.count(UpperCase(name))))
    throw ObjectExists(name);
  try {
    db_.Exec(sql);
  } catch (const SqliteFailure& f) {
    // If SQLite still reports an existing table, the error becomes the same ObjectExists. Any
    // other failure goes through Rethrow.
    if (std::string(f.what()).find("already exists") != std::string::npos) throw ObjectExists(name);
    Rethrow(f);
  }
  bool temp = name.rfind("#", 0) == 0;
  // Tables whose names start with "#" are recorded with this session as owner, and others with 0.
  // DropOwnTempTables later selects tables by that owner.
  catalog::Add(db_.get(), table, temp ? session_id_ : 0);
  for (const KeyDef& u : uniques) {
    // Unique constraints become SQLite unique indexes named "<stored name>.<constraint name>" in
    // the table's schema. This keeps same-named constraints on different tables apart, and an
    // unnamed constraint gets a "UQ__" name.
    IndexInfo index{u.name.empty() ? ConstraintName("UQ", name) : u.name, true, u.columns, true};
    table.indexes.push_back(index);
    db_.Exec("CREATE UNIQUE INDEX " + QuoteName(schema) + "." +
             QuoteName(table.stored_name + "." + index.name) + " ON " +
             QuoteName(table.stored_name) + " (" + column_list(index.columns) + ")");
    catalog::AddIndex(db_.get(), table, index);
  }
  // The commit comes only after the table, its catalog entry and all unique indexes exist.
  // local_temp_ is updated after the commit, so a failed create leaves no mapping behind.
  write.Commit();
  if (local) local_temp_[UpperCase(name)] = table.stored_name;
}

// Columns are handled one at a time in a single write scope. Each one is appended to the local
// table copy, so a later column in the same statement that reuses an earlier name fails the
// duplicate check.
void SessionImpl::AddColumns(const AlterTableStmt& s, ResultSink& sink) {
  TableInfo table = Table(s.table);
  WillWrite(table);
  WriteScope write(*this, {table.schema});
  for (const ColumnDef& c : s.added) {
    if (table.FindColumn(c.name) >= 0) throw DuplicateColumn(c.name, table.name);
    if (c.identity || c.primary_key || c.unique)
      throw NotSupported("ALTER TABLE ADD with IDENTITY or a key");
    // The row count is taken per column. A NOT NULL column without a default is accepted only when
    // the table is empty.
    std::int64_t rows =
        std::get<std::int64_t>(Fetch("SELECT count(*) FROM " + table.SqliteName(), {}).at(0).at(0));
    if (!c.type.nullable && c.default_text.empty() && rows > 0)
      throw StatementOnly(Msg(4901, 16, 1,
                              "ALTER TABLE only allows columns to be added that can contain nulls, "
                              "or have a DEFAULT definition specified, or the column being added "
                              "is an identity or timestamp column, or alternatively if none of the "
                              "previous conditions are satisfied the table must be empty to allow "
                              "addition of this column. Column '" +
                                  c.name + "' cannot be added to non-empty table '" + table.name +
                                  "' because it does not satisfy these conditions."));
    ColumnInfo info;
    info.name = c.name;
    info.type = c.type;
    info.default_text = c.default_text;
    // Existing rows take the default of a NOT NULL column, NULL otherwise.
    Value fill;
    // Only NOT NULL columns that have a default fill existing rows, so a nullable column with a
    // default leaves them NULL. The default text is parsed as "SELECT <default>", translated with
    // an empty scope, evaluated, and converted to the column type and then to storage form.
    if (!c.default_text.empty() && !c.type.nullable) {
      Translator dt(*this);
      Scope empty;
      std::vector<engine::Statement> parsed = ParseBatch("SELECT " + c.default_text, true);
      const auto& select = std::get<std::shared_ptr<engine::Select>>(parsed.at(0).body);
      Typed v = dt.Expression(*select->items.at(0).expr, empty);
      fill = Fetch("SELECT " + v.sql, dt.binds()).at(0).at(0);
      fill = ToStorage(Convert(FromStorage(fill, v.type), v.type, c.type, ConvertMode::Assign,
                               functions_.date_order),
                       c.type);
    }
    try {
      // SQLite receives no NOT NULL here. Nullability is enforced by the NullNotAllowed checks in
      // Insert and Update.
      db_.Exec("ALTER TABLE " + table.SqliteName() + " ADD COLUMN " + QuoteName(c.name) +
               (IsCharacter(c.type.id) ? " COLLATE TSQLCI" : ""));
      if (!IsNull(fill)) {
        std::unique_ptr<SqliteStatement> st =
            Compile("UPDATE " + table.SqliteName() + " SET " + QuoteName(c.name) + " = ?1");
        st->Bind(1, fill);
        Step(*st);
      }
    } catch (const SqliteFailure& f) {
      Rethrow(f);
    }
    // The catalog position is the current column count, which is the new column's zero-based
    // index.
    catalog::AddColumn(db_.get(), table, info, static_cast<int>(table.columns.size()));
    table.columns.push_back(info);
  }
  write.Commit();
  sink.Done(StatementDone{});
}

// Each table is dropped and committed in its own write scope, so a failure on a later name leaves
// the earlier drops in place. Under IF EXISTS a missing table is skipped.
void SessionImpl::DropTable(const DropTableStmt& s, ResultSink& sink) {
  for (const ObjectName& name : s.tables) {
    std::optional<TableInfo> table = FindTable(name);
    if (!table) {
      if (s.if_exists) continue;
      throw CannotDropTable(name.Written());
    }
    WillWrite(*table);
    WriteScope write(*this, {table->schema});
    try {
      db_.Exec("DROP TABLE " + table->SqliteName());
    } catch (const SqliteFailure& f) {
      Rethrow(f);
    }
    catalog::Remove(db_.get(), table->schema, table->stored_name);
    write.Commit();
    // The local_temp_ mapping is removed only for local temp names, and only after the commit.
    if (IsLocalTemp(name.object)) local_temp_.erase(UpperCase(name.object));
  }
  sink.Done(StatementDone{});
}

// The new index name is compared case-insensitively with every index the table already has,
// including those created for constraints.
void SessionImpl::CreateIndex(const CreateIndexStmt& s, ResultSink& sink) {
  TableInfo table = Table(s.table);
  for (const std::string& c : s.columns)
    if (table.FindColumn(c) < 0)
      throw StatementOnly(
          Msg(1911, 16, 1, "Column name '" + c + "' does not exist in the target table or view."));
  for (const IndexInfo& index : table.indexes)
    if (CompareCi(index.name, s.name) == 0) throw IndexExists(s.name, table.name);
  std::string cols;
  for (const std::string& c : s.columns) cols += (cols.empty() ? "" : ", ") + QuoteName(c);
  WillWrite(table);
  WriteScope write(*this, {table.schema});
  try {
    // The index uses the same "<stored name>.<index name>" form as constraint indexes, which
    // DropIndex rebuilds to find it.
    db_.Exec(std::string("CREATE ") + (s.unique ? "UNIQUE " : "") + "INDEX " +
             QuoteName(table.schema) + "." + QuoteName(table.stored_name + "." + s.name) + " ON " +
             QuoteName(table.stored_name) + " (" + cols + ")");
  } catch (const SqliteFailure& f) {
    // The extended result code is masked to its primary code. A constraint failure here means rows
    // already in the table duplicate the key, and that ends the batch with a terminating error.
    if ((f.code() & 0xff) == SQLITE_CONSTRAINT)
      throw Terminating(Msg(1505, 16, 1,
                            "The CREATE UNIQUE INDEX statement terminated because a duplicate key "
                            "was found for the object name '" +
                                table.QualifiedName() + "' and the index name '" + s.name + "'."));
    Rethrow(f);
  }
  catalog::AddIndex(db_.get(), table, IndexInfo{s.name, s.unique, s.columns});
  write.Commit();
  sink.Done(StatementDone{});
}

void SessionImpl::DropIndex(const DropIndexStmt& s, ResultSink& sink) {
  // A missing table and a missing index raise the same error. When several indexes match
  // case-insensitively, the last one is used.
  std::optional<TableInfo> table = FindTable(s.table);
  const IndexInfo* found = nullptr;
  if (table)
    for (const IndexInfo& index : table->indexes)
      if (CompareCi(index.name, s.name) == 0) found = &index;
  if (!found)
    throw StatementOnly(Msg(3701, 11, 7,
                            "Cannot drop the index '" + s.table.Written() + "." + s.name +
                                "', because it does not exist or you do not have permission."));
  WillWrite(*table);
  WriteScope write(*this, {table->schema});
  try {
    db_.Exec("DROP INDEX " + QuoteName(table->schema) + "." +
             QuoteName(table->stored_name + "." + found->name));
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
  catalog::RemoveIndex(db_.get(), *table, found->name);
  write.Commit();
  sink.Done(StatementDone{});
}

// The tables this session owns are handed to the engine's deferred list and tried at once with no
// wait. Anything still locked stays listed until a later DropDeferredTempTables, such as the one
// before creating a "##" table.
void SessionImpl::DropOwnTempTables() {
  std::string schema = attached_.at(DatabaseStem("tempdb"));
  std::vector<std::string> owned = catalog::OwnedBy(db_.get(), schema, session_id_);
  if (owned.empty()) return;
  engine_.DeferDrop(session_id_, owned);
  DropDeferredTempTables(0);
}

void SessionImpl::DropDeferredTempTables(int wait_ms) {
  // Nothing is dropped while this session has an open transaction, and the pending list is left as
  // it was.
  if (trancount_ > 0) return;
  std::vector<EngineImpl::TempTable> pending = engine_.DeferredDrops();
  if (pending.empty()) return;
  std::string schema = attached_.at(DatabaseStem("tempdb"));
  // Restored however the attempt ends (a cancel or KILL unwinds through here too).
  struct RestoreTimeout {
    int& timeout;
    int saved;
    ~RestoreTimeout() { timeout = saved; }
  } restore{lock_timeout_ms_, lock_timeout_ms_};
  // The locks on the tables go as soon as the attempt ends: holding one
  // would keep the table visible to this session.
  struct ReleaseTables {
    SessionImpl& session;
    std::vector<std::string> resources;
    ~ReleaseTables() {
      for (const std::string& r : resources)
        session.engine_.locks().Release(session.lock_owner_, r, LockDuration::Statement);
    }
  } locked{*this, {}};
  try {
    // A table another session still has locked stays until it lets go.
    std::vector<EngineImpl::TempTable> free;
    for (const EngineImpl::TempTable& table : pending) {
      TableInfo info;
      info.schema = schema;
      info.stored_name = table.first;
      try {
        // A zero timeout makes a table locked by another session fail at once instead of waiting.
        // The caught error just leaves that table deferred.
        lock_timeout_ms_ = 0;
        Lock(TableResource(info), LockMode::Exclusive, LockDuration::Statement);
        // The resource is recorded only after the lock succeeded, so ReleaseTables releases
        // exactly the locks taken.
        locked.resources.push_back(TableResource(info));
        free.push_back(table);
      } catch (const SqlError&) {
        // In use: it stays deferred.
      }
    }
    if (free.empty()) return;
    // The write scope waits up to wait_ms. That is 0 from DropOwnTempTables, and the session's own
    // lock timeout from CreateTable.
    lock_timeout_ms_ = wait_ms;
    WriteScope write(*this, {schema});
    for (const auto& [stored, owner] : free) {
      // Gone already, or the name taken again by a newer table: not ours to drop.
      std::optional<TableInfo> table = catalog::Find(db_.get(), schema, "tempdb", stored);
      // The owner must match too, because a newer table can reuse the stored name and would carry
      // a different owner.
      if (!table || table->owner != owner) continue;
      db_.Exec("DROP TABLE " + QuoteName(schema) + "." + QuoteName(table->stored_name));
      catalog::Remove(db_.get(), schema, table->stored_name);
    }
    write.Commit();
    // The engine is told only after the commit. Entries skipped above are part of free, so they
    // also leave the deferred list.
    engine_.Dropped(free);
  } catch (const SqlError&) {
    // Another session holds tempdb: the tables stay deferred for the next try.
  } catch (const SqliteFailure&) {
    // Likewise when SQLite reports the lock itself.
  }
}

}  // namespace standin
