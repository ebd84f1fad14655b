// SELECT, INSERT, UPDATE and DELETE.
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

// Joins the values with ", " and writes "<NULL>" for nulls, so (1, NULL) gives "1, <NULL>". types
// must have an entry for each value.
std::string KeyText(const std::vector<Value>& values, const std::vector<SqlType>& types) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    out += i ? ", " : "";
    out += IsNull(values[i]) ? "<NULL>" : ValueText(values[i], types[i]);
  }
  return out;
}

// The column names in SQLite's "UNIQUE constraint failed: t.a, t.b".
std::vector<std::string> FailedColumns(const std::string& message) {
  // "UNIQUE constraint failed: t.a, t.b" gives {"a", "b"}: the text after ": " is split on ", "
  // and each item keeps what follows its last dot. A message without ": " gives an empty list.
  std::vector<std::string> out;
  std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return out;
  std::string rest = message.substr(colon + 2);
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find(", ", start);
    if (end == std::string::npos) end = rest.size();
    std::string item = rest.substr(start, end - start);
    std::size_t dot = item.rfind('.');
    out.push_back(dot == std::string::npos ? item : item.substr(dot + 1));
    start = end + 2;
  }
  return out;
}

// SET TEXTSIZE: a large value (text, ntext, image, the (max) types) comes
// back cut to `size` bytes, counted as SQL Server stores it.
Value CutToTextSize(const Value& value, const SqlType& type, std::int64_t size) {
  // Only (max) types and text, ntext and image are cut. Every other value and every NULL is
  // returned unchanged.
  bool large = type.length == SqlType::kMaxLength || type.id == TypeId::Text ||
               type.id == TypeId::NText || type.id == TypeId::Image;
  if (!large || IsNull(value)) return value;
  if (const auto* bytes = std::get_if<Bytes>(&value)) {
    if (bytes->size() <= static_cast<std::size_t>(size)) return value;
    return Bytes(bytes->begin(), bytes->begin() + size);
  }
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return value;
  // The byte size becomes a character count by halving it for Unicode types. TEXTSIZE 10 keeps 5
  // code points of an nvarchar(max) value and 10 of a varchar(max) value.
  std::size_t chars = static_cast<std::size_t>(IsUnicode(type.id) ? size / 2 : size);
  std::vector<char32_t> decoded = DecodeUtf8(*text);
  if (decoded.size() <= chars) return value;
  decoded.resize(chars);
  return EncodeUtf8(decoded);
}

// Compares as case-insensitive sets, so ("A", "b") equals ("B", "a"). The size check comes first
// because sets drop duplicates.
bool SameColumns(std::vector<std::string> a, std::vector<std::string> b) {
  if (a.size() != b.size()) return false;
  for (std::string& s : a) s = UpperCase(s);
  for (std::string& s : b) s = UpperCase(s);
  return std::set<std::string>(a.begin(), a.end()) == std::set<std::string>(b.begin(), b.end());
}

}  // namespace

std::unique_ptr<SqliteStatement> SessionImpl::Compile(const std::string& sql) {
  // TakeLocks runs before each statement is prepared, so every query made through Compile or Fetch
  // passes through it.
  TakeLocks();
  try {
    return std::make_unique<SqliteStatement>(db_.get(), sql);
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
}

std::vector<std::vector<Value>> SessionImpl::Fetch(const std::string& sql,
                                                   const std::vector<Value>& binds) {
  // Reads every row into memory before returning, with a cancel check between rows.
  std::unique_ptr<SqliteStatement> st = Compile(sql);
  st->Bind(binds);
  std::vector<std::vector<Value>> rows;
  while (Step(*st)) {
    CheckCancel();
    std::vector<Value> row;
    for (int i = 0; i < st->ColumnCount(); ++i) row.push_back(st->Column(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

void SessionImpl::SelectInto(const engine::Select& s, ResultSink& sink) {
  Translator t(*this);
  std::string sql;
  // The query is translated and fully fetched before CreateTable, so the target table does not
  // exist while the source is read.
  std::vector<Column> columns = t.Query(s, nullptr, sql);
  CreateTableStmt create;
  create.table = *s.into;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Each result column must have a name, because it becomes a column of the new table.
    if (columns[i].name.empty())
      throw BatchAbort(Msg(1038, 15, 5,
                           "An object or column name is missing or empty. For SELECT INTO "
                           "statements, verify each column has a name. For other statements, look "
                           "for empty alias names. Aliases defined as \"\" or [] are not allowed. "
                           "Change the alias to a valid name."));
    // Only name and type are copied, so the new table has no keys, identity or defaults.
    ColumnDef c;
    c.name = columns[i].name;
    c.type = columns[i].type;
    create.columns.push_back(std::move(c));
  }
  std::vector<std::vector<Value>> rows = Fetch(sql, t.binds());
  CreateTable(create);
  TableInfo table = Table(*s.into);
  std::string insert = "INSERT INTO " + table.SqliteName() + " VALUES (";
  for (std::size_t i = 0; i < columns.size(); ++i)
    insert += (i ? ", ?" : "?") + std::to_string(i + 1);
  WriteScope write(*this, {table.schema});
  std::unique_ptr<SqliteStatement> st = Compile(insert + ")");
  for (const std::vector<Value>& row : rows) {
    CheckCancel();
    st->Reset();
    for (std::size_t i = 0; i < row.size(); ++i)
      st->Bind(static_cast<int>(i) + 1,
               ToStorage(FromStorage(row[i], columns[i].type), columns[i].type));
    Step(*st);
  }
  write.Commit();
  CountDone(sink, static_cast<std::int64_t>(rows.size()));
}

void SessionImpl::Select(const engine::Select& s, ResultSink& sink) {
  if (s.into) return SelectInto(s, sink);
  Translator t(*this);
  std::string sql;
  std::vector<Column> columns = t.Query(s, nullptr, sql);
  std::unique_ptr<SqliteStatement> st = Compile(sql);
  st->Bind(t.binds());
  sink.Columns(columns);
  std::int64_t count = 0;
  std::vector<Value> row(columns.size());
  // A rowcount_limit_ of 0 means no limit. The limit is tested before Step, so with a limit of 2
  // no third row is read.
  while ((rowcount_limit_ == 0 || count < rowcount_limit_) && Step(*st)) {
    CheckCancel();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      row[i] = FromStorage(st->Column(static_cast<int>(i)), columns[i].type);
      // textsize_ is applied only when it differs from kNoTextSize, and only after the value has
      // left storage form.
      if (textsize_ != kNoTextSize) row[i] = CutToTextSize(row[i], columns[i].type, textsize_);
    }
    sink.Row(row);
    ++count;
  }
  CountDone(sink, count);
}

void SessionImpl::DuplicateKey(const TableInfo& table, const std::string& message,
                               const std::vector<Value>& values) {
  // Matches the failed columns against the primary key first, then each unique index in order, and
  // throws the matching error. It never returns normally.
  std::vector<std::string> failed = FailedColumns(message);
  auto key_of = [&](const std::vector<std::string>& columns) {
    std::vector<Value> key;
    std::vector<SqlType> types;
    for (const std::string& c : columns) {
      int i = table.FindColumn(c);
      // A column that is not found contributes NULL with a default type.
      key.push_back(i >= 0 ? values[i] : Value{});
      types.push_back(i >= 0 ? table.columns[i].type : SqlType{});
    }
    return KeyText(key, types);
  };
  std::vector<std::pair<int, std::string>> pk;
  for (const ColumnInfo& c : table.columns)
    if (c.key_ordinal > 0) pk.emplace_back(c.key_ordinal, c.name);
  // Sorting by key_ordinal puts the key columns back in declared key order.
  std::sort(pk.begin(), pk.end());
  std::vector<std::string> pk_columns;
  for (const auto& [ordinal, name] : pk) pk_columns.push_back(name);
  // These messages name the table by schema and name only.
  const std::string object = "dbo." + table.name;
  if (!pk_columns.empty() && SameColumns(pk_columns, failed))
    throw PrimaryKeyViolation(table.pk_name, object, key_of(pk_columns));
  for (const IndexInfo& index : table.indexes) {
    if (!index.unique || !SameColumns(index.columns, failed)) continue;
    if (index.constraint) throw UniqueKeyViolation(index.name, object, key_of(index.columns));
    throw UniqueIndexViolation(object, index.name, key_of(index.columns));
  }
  // When no key matches the failed columns, the index name is "?" and the key is built from the
  // failed columns themselves.
  throw UniqueIndexViolation(object, "?", key_of(failed));
}

void SessionImpl::Insert(const InsertStmt& s, ResultSink& sink) {
  TableInfo table = Table(s.table);
  WillWrite(table);
  // IDENTITY_INSERT is on for this table only when identity_insert_ equals "<schema>.<stored
  // name>".
  const bool explicit_identity = identity_insert_ == table.schema + "." + table.stored_name;
  int identity = -1;
  // identity is -1 when there is no identity column. If several columns were flagged, the last one
  // would be used.
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (table.columns[i].identity) identity = static_cast<int>(i);
  // Which table column each source value goes to.
  std::vector<int> targets;
  if (!s.columns.empty()) {
    for (const std::string& name : s.columns) {
      int i = table.FindColumn(name);
      if (i < 0) throw InvalidColumn(name);
      if (table.columns[i].identity && !explicit_identity) throw IdentityInsert(table.name);
      targets.push_back(i);
    }
  } else if (!s.default_values) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      if (!table.columns[i].identity) targets.push_back(static_cast<int>(i));
  }
  // With IDENTITY_INSERT on, the identity column must be among the targets. Without a column list
  // it never is, so such an insert throws.
  if (explicit_identity && std::find(targets.begin(), targets.end(), identity) == targets.end())
    throw IdentityValueRequired(table.name);

  // The source rows, as stored values with their types.
  std::vector<std::vector<Value>> rows;
  std::vector<std::vector<SqlType>> row_types;
  Translator t(*this);
  Scope empty;
  if (s.select) {
    std::string sql;
    std::vector<Column> cols = t.Query(*s.select, nullptr, sql);
    // A mismatch without a column list raises ColumnCountMismatch. With a column list, the error
    // depends on whether there are fewer or more select items.
    if (cols.size() != targets.size()) {
      if (s.columns.empty()) throw ColumnCountMismatch();
      throw BatchAbort(cols.size() < targets.size()
                           ? Msg(120, 15, 1,
                                 "The select list for the INSERT statement contains fewer items "
                                 "than the insert list. The number of SELECT values must match "
                                 "the number of INSERT columns.")
                           : Msg(121, 15, 1,
                                 "The select list for the INSERT statement contains more items "
                                 "than the insert list. The number of SELECT values must match "
                                 "the number of INSERT columns."));
    }
    std::vector<SqlType> types;
    for (const Column& c : cols) types.push_back(c.type);
    rows = Fetch(sql, t.binds());
    row_types.assign(rows.size(), types);
  } else if (!s.default_values) {
    for (const std::vector<ExprPtr>& row : s.rows) {
      if (row.size() != targets.size()) {
        if (s.columns.empty()) throw ColumnCountMismatch();
        throw row.size() > targets.size() ? TooManyValues() : TooFewValues();
      }
      // Each VALUES row is evaluated in SQLite as one "SELECT e1, e2" with its own translator.
      // Types are kept per row because rows can differ.
      Translator row_t(*this);
      std::vector<SqlType> types;
      std::string select;
      for (const ExprPtr& e : row) {
        Typed v = row_t.Expression(*e, empty);
        select += (select.empty() ? "SELECT " : ", ") + v.sql;
        types.push_back(v.type);
      }
      rows.push_back(std::move(Fetch(select, row_t.binds()).at(0)));
      row_types.push_back(std::move(types));
    }
  } else {
    // DEFAULT VALUES yields one empty source row, filled only by defaults and identity.
    rows.emplace_back();
    row_types.emplace_back();
  }

  // Defaults of the columns the statement leaves out.
  std::vector<Value> defaults(table.columns.size());
  // Defaults are evaluated once per statement rather than per row, and only for columns that are
  // not targeted and have no identity. Columns without a default stay an empty Value.
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnInfo& c = table.columns[i];
    if (c.identity || c.default_text.empty() ||
        std::find(targets.begin(), targets.end(), static_cast<int>(i)) != targets.end())
      continue;
    Translator dt(*this);
    std::vector<engine::Statement> parsed = ParseBatch("SELECT " + c.default_text, true);
    const auto& select = std::get<std::shared_ptr<engine::Select>>(parsed.at(0).body);
    Typed v = dt.Expression(*select->items.at(0).expr, empty);
    std::vector<std::vector<Value>> value = Fetch("SELECT " + v.sql, dt.binds());
    defaults[i] = Convert(FromStorage(value.at(0).at(0), v.type), v.type, c.type,
                          ConvertMode::Assign, functions_.date_order);
  }

  // The INSERT names every column, so an omitted column is bound explicitly to its default or to
  // NULL.
  std::string sql = "INSERT INTO " + table.SqliteName() + " (";
  std::string marks;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    sql += (i ? ", " : "") + QuoteName(table.columns[i].name);
    marks += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  sql += ") VALUES (" + marks + ")";

  WriteScope scope(*this, {table.schema});
  std::optional<std::int64_t> last, inserted;
  // The counter resumes from the last identity value the catalog recorded for the table.
  if (identity >= 0) last = catalog::LastIdentity(db_.get(), table);
  std::unique_ptr<SqliteStatement> insert = Compile(sql);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    CheckCancel();
    std::vector<Value> values = defaults;
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const ColumnInfo& c = table.columns[targets[k]];
      const SqlType& from = row_types[r][k];
      values[targets[k]] = Convert(FromStorage(rows[r][k], from), from, c.type, ConvertMode::Assign,
                                   functions_.date_order);
    }
    if (identity >= 0 && !explicit_identity) {
      const ColumnInfo& c = table.columns[identity];
      // The first generated value is the seed, and each later one adds the increment. With seed 1,
      // increment 1 and a recorded last of 5, rows get 6, 7 and so on. A decimal identity is bound
      // as text.
      last = last ? *last + c.increment : c.seed;
      inserted = last;
      values[identity] = c.type.id == TypeId::Decimal ? Value{std::to_string(*last)} : Value{*last};
    } else if (identity >= 0 && !IsNull(values[identity])) {
      // The next value the table hands out continues from the furthest one given.
      const Value& v = values[identity];
      // With increment 10 and last 5, an explicit 3 leaves last at 5, while an explicit 20 moves
      // it to 20. With a negative increment the smaller value wins.
      inserted = std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v)
                                                         : std::stoll(std::get<std::string>(v));
      if (!last || (table.columns[identity].increment > 0 ? *inserted > *last : *inserted < *last))
        last = inserted;
    }
    // NOT NULL is checked by the engine for every column before binding, and throws on the first
    // violation.
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      if (IsNull(values[i]) && !table.columns[i].type.nullable)
        throw NullNotAllowed(table.columns[i].name, table.QualifiedName(), "INSERT");
    insert->Reset();
    for (std::size_t i = 0; i < values.size(); ++i)
      insert->Bind(static_cast<int>(i) + 1, ToStorage(values[i], table.columns[i].type));
    try {
      insert->Step();
    } catch (const SqliteFailure& f) {
      // On a constraint failure, DuplicateKey throws the key error. Every other failure goes
      // through Rethrow.
      if ((f.code() & 0xff) == SQLITE_CONSTRAINT) DuplicateKey(table, f.what(), values);
      Rethrow(f);
    }
  }
  // The counter is saved and last_identity_ is set from inserted, the last value this statement
  // produced or was given. It stays empty when no row had one.
  if (identity >= 0 && last) {
    catalog::SetLastIdentity(db_.get(), table, *last);
    last_identity_ = inserted;
  }
  scope.Commit();
  CountDone(sink, static_cast<std::int64_t>(rows.size()));
}

namespace {

// The source of an UPDATE or DELETE with a FROM list that stands for the
// target, which the statement may name by its alias.
const Source* Target(const Scope& scope, const ObjectName& name, const TableInfo* table) {
  // The first match is by exposed name among sources backed by a table. Failing that, the match is
  // by the underlying table.
  for (const Source& src : scope.sources)
    if (CompareCi(src.exposed, name.object) == 0 && !src.table.empty()) return &src;
  if (table)
    for (const Source& src : scope.sources)
      if (src.table == table->SqliteName()) return &src;
  return nullptr;
}

}  // namespace

// The FROM clause of an UPDATE or DELETE: the target alone as t0, or the
// statement's own FROM list. Returns the target's alias in the generated SQL.
std::string SessionImpl::TargetFrom(const ObjectName& name, const std::vector<FromItem>& from,
                                    Translator& t, Scope& scope, TableInfo& table,
                                    std::string& sql) {
  // Without a FROM list, the target becomes the only source under a fresh alias from the
  // translator.
  if (from.empty()) {
    table = Table(name);
    std::string alias = t.NextAlias();
    scope.sources.push_back(t.TableSource(table, "", alias));
    sql = table.SqliteName() + " AS " + alias;
    return alias;
  }
  sql = t.FromClause(from, scope);
  std::optional<TableInfo> named = FindTable(name);
  const Source* target = Target(scope, name, named ? &*named : nullptr);
  if (!target && named) {
    // A target missing from FROM joins it as one more table, as in SQL Server.
    scope.sources.push_back(t.TableSource(*named, "", "target"));
    sql += ", " + named->SqliteName() + " AS target";
    table = *named;
    return "target";
  }
  if (!target) throw InvalidObject(name.Written());
  if (!named) {
    // The statement names the target by its alias in FROM: find the table behind it.
    for (const FromItem& item : from) {
      // refs covers the first table and every joined table. A later match overwrites an earlier
      // one, and derived tables are skipped.
      std::vector<const TableRef*> refs = {&item.first};
      for (const Join& j : item.joins) refs.push_back(&j.table);
      for (const TableRef* ref : refs)
        if (!ref->derived && CompareCi(ref->alias, name.object) == 0) named = Table(ref->name);
    }
  }
  if (!named) throw InvalidObject(name.Written());
  table = *named;
  return target->sql_alias;
}

void SessionImpl::Update(const UpdateStmt& s, ResultSink& sink) {
  Translator t(*this);
  Scope scope;
  TableInfo table;
  std::string from;
  std::string target = TargetFrom(s.table, s.from, t, scope, table, from);
  WillWrite(table);
  std::vector<int> targets;
  std::vector<SqlType> types;
  // row[0] is the target rowid, and row[k + 1] is the new value for assignment k.
  std::string select = "SELECT " + target + ".rowid";
  for (const auto& [name, expr] : s.assignments) {
    int i = table.FindColumn(name);
    if (i < 0) throw InvalidColumn(name);
    if (table.columns[i].identity)
      throw StatementOnly(Msg(8102, 16, 1, "Cannot update identity column '" + name + "'."));
    Typed v = t.Expression(*expr, scope);
    select += ", " + v.sql;
    targets.push_back(i);
    types.push_back(v.type);
  }
  select += " FROM " + from;
  if (s.where) select += " WHERE " + t.Condition(*s.where, scope);
  // TOP is applied with ClusteredOrder followed by LIMIT, so the rows it picks follow that
  // ordering.
  if (s.top) select += t.ClusteredOrder(scope) + " LIMIT " + t.Expression(*s.top, scope).sql;

  std::string sql = "UPDATE " + table.SqliteName() + " SET ";
  for (std::size_t k = 0; k < targets.size(); ++k)
    sql += (k ? ", " : "") + QuoteName(table.columns[targets[k]].name) + " = ?" +
           std::to_string(k + 1);
  // With two assignments this reads "SET a = ?1, b = ?2 WHERE rowid = ?3".
  sql += " WHERE rowid = ?" + std::to_string(targets.size() + 1);

  WriteScope write(*this, {table.schema});
  // All new values are computed before any row changes, so assignments and WHERE see only the rows
  // as they were before the update.
  std::vector<std::vector<Value>> rows = Fetch(select, t.binds());
  std::unique_ptr<SqliteStatement> update = Compile(sql);
  for (const std::vector<Value>& row : rows) {
    CheckCancel();
    update->Reset();
    std::vector<Value> converted;
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const ColumnInfo& c = table.columns[targets[k]];
      Value v = Convert(FromStorage(row[k + 1], types[k]), types[k], c.type, ConvertMode::Assign,
                        functions_.date_order);
      if (IsNull(v) && !c.type.nullable)
        throw NullNotAllowed(c.name, table.QualifiedName(), "UPDATE");
      update->Bind(static_cast<int>(k) + 1, ToStorage(v, c.type));
      converted.push_back(std::move(v));
    }
    update->Bind(static_cast<int>(targets.size()) + 1, row[0]);
    try {
      update->Step();
    } catch (const SqliteFailure& f) {
      if ((f.code() & 0xff) == SQLITE_CONSTRAINT) {
        // The key as it would have been: read the row back with the new values.
        std::vector<std::vector<Value>> current =
            Fetch("SELECT * FROM " + table.SqliteName() + " WHERE rowid = ?1", {row[0]});
        std::vector<Value> values;
        for (std::size_t i = 0; i < table.columns.size(); ++i)
          values.push_back(FromStorage(current.at(0).at(i), table.columns[i].type));
        for (std::size_t k = 0; k < targets.size(); ++k) values[targets[k]] = converted[k];
        DuplicateKey(table, f.what(), values);
      }
      Rethrow(f);
    }
  }
  write.Commit();
  // The count is the number of rows the select matched.
  CountDone(sink, static_cast<std::int64_t>(rows.size()));
}

void SessionImpl::Delete(const DeleteStmt& s, ResultSink& sink) {
  Translator t(*this);
  Scope scope;
  TableInfo table;
  std::string from;
  std::string target = TargetFrom(s.table, s.from, t, scope, table, from);
  WillWrite(table);
  // The delete runs as one statement whose rowid IN subquery carries the FROM, WHERE and TOP.
  std::string sql = "DELETE FROM " + table.SqliteName() + " WHERE rowid IN (SELECT " + target +
                    ".rowid FROM " + from;
  if (s.where) sql += " WHERE " + t.Condition(*s.where, scope);
  if (s.top) sql += t.ClusteredOrder(scope) + " LIMIT " + t.Expression(*s.top, scope).sql;
  sql += ")";
  WriteScope write(*this, {table.schema});
  std::unique_ptr<SqliteStatement> st = Compile(sql);
  st->Bind(t.binds());
  Step(*st);
  // sqlite3_changes64 gives the rows changed by this connection's most recent statement.
  std::int64_t count = sqlite3_changes64(db_.get());
  // TRUNCATE resets the identity counter and finishes without reporting a row count.
  if (s.truncate) {
    catalog::ResetIdentity(db_.get(), table);
    write.Commit();
    sink.Done(StatementDone{});
    return;
  }
  write.Commit();
  CountDone(sink, count);
}

}  // namespace standin
