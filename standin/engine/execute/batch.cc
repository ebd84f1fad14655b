// Running requests: batches statement by statement, with SQL Server's rules
// for which errors end a batch, and the statements that only change the
// session (USE, KILL, IF, EXEC; SET and transactions have files of their own).
#include <algorithm>
#include <chrono>
#include <thread>
#include <variant>

#include "execute/session_impl.h"
#include "parse/parser.h"
#include "storage/storage.h"
#include "values/collation.h"
#include "values/convert.h"
#include "values/datetime.h"
#include "values/sql_types.h"

namespace standin {

using namespace engine;

namespace {

// Unwinds the statements of a batch after an error that ends it.
struct BatchAborted {};

// Passes a procedure's results on and keeps its return status for
// EXEC @status = procedure.
class StatusCapture : public ResultSink {
 public:
  // Holds a reference, so the wrapped sink must outlive the capture; Exec creates both on its
  // stack for one procedure call.
  explicit StatusCapture(ResultSink& inner) : inner_(inner) {}
  // Stays 0 until the procedure reports a status, so a call that reports none leaves the EXEC
  // status variable at 0.
  std::int32_t status() const { return status_; }

  void Columns(const std::vector<Column>& columns) override { inner_.Columns(columns); }
  void Row(const std::vector<Value>& values) override { inner_.Row(values); }
  void Done(const StatementDone& done) override { inner_.Done(done); }
  void Message(const ServerMessage& message) override { inner_.Message(message); }
  void DatabaseChanged(const std::string& old_name, const std::string& new_name) override {
    inner_.DatabaseChanged(old_name, new_name);
  }
  void TransactionChanged(TransactionChange change, std::uint64_t descriptor) override {
    inner_.TransactionChanged(change, descriptor);
  }
  // The only override that does more than forward: it records the latest status, then passes it on
  // so the client still receives it.
  void ReturnStatus(std::int32_t status) override {
    status_ = status;
    inner_.ReturnStatus(status);
  }
  void ReturnValue(const Param& param) override { inner_.ReturnValue(param); }

 private:
  ResultSink& inner_;
  std::int32_t status_ = 0;
};

// What still runs under FMTONLY: what sets up the session and the batch, and
// the statements that hold others.
bool RunsWhenDescribing(const Statement& statement) {
  // Under FMTONLY these still run, so SET and DECLARE keep session state and variables right for
  // later statements, and EXEC and IF bodies are described statement by statement.
  return std::holds_alternative<SetStmt>(statement.body) ||
         std::holds_alternative<DeclareStmt>(statement.body) ||
         std::holds_alternative<UseStmt>(statement.body) ||
         std::holds_alternative<ExecStmt>(statement.body) ||
         std::holds_alternative<std::shared_ptr<IfStmt>>(statement.body);
}

// Statements whose terminating errors SQL Server follows with 3621: those
// that change data, which it undoes; a failed query has nothing to undo.
bool ChangesData(const Statement& statement) {
  // SELECT ... INTO creates and fills a table, so it counts as changing data; a plain SELECT does
  // not. CREATE INDEX counts too, though RunStatement lets it pass under SET ROWCOUNT.
  if (const auto* select = std::get_if<std::shared_ptr<engine::Select>>(&statement.body))
    return (*select)->into.has_value();
  return std::holds_alternative<InsertStmt>(statement.body) ||
         std::holds_alternative<UpdateStmt>(statement.body) ||
         std::holds_alternative<DeleteStmt>(statement.body) ||
         std::holds_alternative<CreateIndexStmt>(statement.body);
}

// The errors XACT_ABORT turns into a rollback: those of running statements,
// not of compiling them (syntax, names) and not RAISERROR's, as on SQL Server.
bool IsRunTimeError(const SqlError& error) {
  // Only the first message that is an error decides; later messages in the same SqlError are never
  // examined.
  for (const ServerMessage& m : error.messages()) {
    if (!m.IsError()) continue;
    switch (m.number) {
      case 50000:  // RAISERROR
      case 137:    // undeclared variable
      case 207:    // invalid column
      case 208:    // invalid object
      case 209:    // ambiguous column
      case 4104:   // multi-part identifier
        return false;
      default:
        // Example: 8134 divide by zero has severity 16 and counts as run-time; a 102 syntax error
        // has severity 15 and does not.
        return m.severity != 15;  // 15: SQL Server's compile errors
    }
  }
  // A SqlError with no error messages is not run-time.
  return false;
}

}  // namespace

// Wraps each client request: resets the cancel state, drops deferred temp tables before and after
// the work, and turns a cancel into a final done record.
void SessionImpl::Request(ResultSink& sink, const std::function<void()>& run) {
  {
    // running_ and cancel_ are guarded by cancel_mutex_ against other threads; clearing cancel_
    // here discards an attention that arrived between requests.
    std::lock_guard lock(cancel_mutex_);
    running_ = true;
    cancel_ = false;
  }
  try {
    // A cancel that is already pending stops the request before any work.
    CheckCancel();
    DropDeferredTempTables(0);
    run();
    DropDeferredTempTables(0);
  } catch (const RequestCancelled&) {
    // An attention ends the request with one done record that has only its last flag set.
    sink.Done(StatementDone{false, 0, false, true});
  } catch (const SessionKilled&) {
    // The connection is being closed: nobody reads the rest.
  }
  // Runs on every path, including cancel and kill, so no statement lock outlives the request.
  EndStatementLocks();
  // Both flags are cleared under the mutex, so a cancel arriving now does not carry into the next
  // request.
  std::lock_guard lock(cancel_mutex_);
  running_ = false;
  cancel_ = false;
}

void SessionImpl::Batch(std::string_view sql, ResultSink& sink) {
  // A batch starts with no variables, and the variables RunBatch returns are discarded.
  Request(sink, [&] { RunBatch(sql, {}, sink); });
}

void SessionImpl::Rpc(std::string_view procedure, std::vector<Param> params, ResultSink& sink) {
  Request(sink, [&] {
    try {
      CallProcedure(std::string(procedure), std::move(params), sink);
    } catch (const SqlError& e) {
      // The victim's transaction is rolled back before the error is reported, in the same order as
      // RunStatements.
      if (deadlock_victim_) RollBackVictim(sink);
      ReportError(e, 1, sink);
      sink.Done(StatementDone{false, 0, true, false});
    } catch (const std::exception& e) {
      ReportError(
          SqlError({Msg(50000, 16, 1, std::string("The stand-in server failed: ") + e.what())},
                   true),
          1, sink);
      sink.Done(StatementDone{false, 0, true, false});
    }
  });
}

std::vector<Param> SessionImpl::RunBatch(std::string_view sql, std::vector<Param> variables,
                                         ResultSink& sink) {
  // The caller's variables are moved aside, and the Restore guard moves them back on every exit,
  // including exceptions. The returned copy of variables_ is made before the guard's destructor
  // runs, so a caller can read the batch's final values.
  std::vector<Param> saved = std::move(variables_);
  variables_ = std::move(variables);
  struct Restore {
    std::vector<Param>& target;
    std::vector<Param>& saved;
    ~Restore() { target = std::move(saved); }
  } restore{variables_, saved};
  std::vector<Statement> statements;
  try {
    // The whole batch is parsed before any statement runs, so a syntax error anywhere means no
    // statement executes.
    statements = ParseBatch(sql, quoted_identifier_);
  } catch (const SqlError& e) {
    ReportError(e, 1, sink);
    sink.Done(StatementDone{false, 0, true, false});
    return variables_;
  } catch (const std::exception&) {
    // Numbers too large for any type, and the like.
    ReportError(SyntaxErrorAtEnd(), 1, sink);
    sink.Done(StatementDone{false, 0, true, false});
    return variables_;
  }
  RunStatements(statements, sink);
  return variables_;
}

// Runs the batch with FMTONLY forced on and restores the previous flag on exit, even when RunBatch
// throws, so a nested describe keeps the outer setting.
void SessionImpl::DescribeBatch(std::string_view sql, std::vector<Param> variables,
                                ResultSink& sink) {
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{fmtonly_, fmtonly_};
  fmtonly_ = true;
  RunBatch(sql, std::move(variables), sink);
}

// Returns false once the batch has ended; an IF uses this to stop its enclosing batch.
bool SessionImpl::RunStatements(const std::vector<Statement>& statements, ResultSink& sink) {
  for (const Statement& s : statements) {
    // Checked between statements, so a cancel ends the batch before the next statement starts.
    CheckCancel();
    // Ends the statement's locks however it ends (a cancel unwinds through here too).
    struct StatementLocks {
      SessionImpl& session;
      ~StatementLocks() { session.EndStatementLocks(); }
    } statement_locks{*this};
    try {
      RunStatement(s, sink);
      // Success clears the session's last error number.
      last_error_ = 0;
    } catch (const SqlError& e) {
      // A deadlock victim's transaction is rolled back before the error messages go out.
      if (deadlock_victim_) RollBackVictim(sink);
      ReportError(e, s.line, sink);
      // XACT_ABORT acts only on run-time errors; syntax and name errors still follow the flags
      // below. Example: a divide by zero inside an open transaction rolls it back and ends the
      // batch, without 3621.
      if (xact_abort_ && IsRunTimeError(e)) {
        if (trancount_ > 0) CloseTransaction(false, sink);
        sink.Done(StatementDone{false, 0, true, false});
        return false;
      }
      // 3621 follows only a terminating error from a statement that changes data: 515 on an INSERT
      // gets it, 8134 in a plain SELECT does not.
      if (e.terminates_statement() && ChangesData(s))
        ReportError(StatementTerminated(), s.line, sink);
      sink.Done(StatementDone{false, 0, true, false});
      // Statement-only and terminating errors fall through to the next statement.
      if (e.aborts_batch()) return false;
    } catch (const BatchAborted&) {
      // Thrown by a nested IF whose branch has already reported its error, so nothing more is
      // reported here.
      return false;
    } catch (const std::exception& e) {
      // A fault of the stand-in itself: report it like a server error, end the batch.
      ReportError(
          SqlError({Msg(50000, 16, 1, std::string("The stand-in server failed: ") + e.what())},
                   true),
          s.line, sink);
      sink.Done(StatementDone{false, 0, true, false});
      return false;
    }
  }
  return true;
}

void SessionImpl::ReportError(const SqlError& error, int line, ResultSink& sink) {
  bool first = true;
  for (ServerMessage m : error.messages()) {
    if (m.line == 0) m.line = line;
    if (first && m.IsError()) {
      last_error_ = m.number;
      first = false;
    }
    sink.Message(m);
  }
}

void SessionImpl::RunStatement(const Statement& statement, ResultSink& sink) {
  // SET ROWCOUNT is refused for data changes except CREATE INDEX, which ChangesData includes only
  // for the 3621 rule.
  if (rowcount_limit_ > 0 && ChangesData(statement) &&
      !std::holds_alternative<CreateIndexStmt>(statement.body))
    throw NotSupported("SET ROWCOUNT on INSERT, UPDATE or DELETE");
  // Under FMTONLY a statement outside RunsWhenDescribing is not run; a plain SELECT is only
  // translated so its columns can be sent, and every skipped statement still gets a done record.
  if (fmtonly_ && !RunsWhenDescribing(statement)) {
    if (const auto* select = std::get_if<std::shared_ptr<engine::Select>>(&statement.body);
        select && !(*select)->into) {
      Translator t(*this);
      std::string sql;
      sink.Columns(t.Query(**select, nullptr, sql));
    }
    sink.Done(StatementDone{});
    return;
  }
  // Under IMPLICIT_TRANSACTIONS a statement that changes data opens a transaction.
  if (implicit_transactions_ && trancount_ == 0 &&
      (std::holds_alternative<InsertStmt>(statement.body) ||
       std::holds_alternative<UpdateStmt>(statement.body) ||
       std::holds_alternative<DeleteStmt>(statement.body) ||
       std::holds_alternative<CreateTableStmt>(statement.body) ||
       std::holds_alternative<DropTableStmt>(statement.body))) {
    // Opens the transaction before the statement runs, so the change happens inside it; only these
    // five statement kinds trigger this, and only when no transaction is open.
    OpenTransaction("", sink);
  }
  std::visit(
      [&](const auto& body) {
        using T = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<T, std::shared_ptr<engine::Select>>) {
          Select(*body, sink);
        } else if constexpr (std::is_same_v<T, InsertStmt>) {
          Insert(body, sink);
        } else if constexpr (std::is_same_v<T, UpdateStmt>) {
          Update(body, sink);
        } else if constexpr (std::is_same_v<T, DeleteStmt>) {
          Delete(body, sink);
        } else if constexpr (std::is_same_v<T, CreateTableStmt>) {
          CreateTable(body);
          // CreateTable sends nothing itself, so the done record goes out here.
          sink.Done(StatementDone{});
        } else if constexpr (std::is_same_v<T, DropTableStmt>) {
          DropTable(body, sink);
        } else if constexpr (std::is_same_v<T, CreateIndexStmt>) {
          CreateIndex(body, sink);
        } else if constexpr (std::is_same_v<T, DropIndexStmt>) {
          DropIndex(body, sink);
        } else if constexpr (std::is_same_v<T, CreateDatabaseStmt>) {
          engine_.CreateDatabase(body.name);
          sink.Done(StatementDone{});
        } else if constexpr (std::is_same_v<T, DropDatabaseStmt>) {
          // DROP DATABASE IF EXISTS on an absent database succeeds silently.
          if (body.if_exists && !engine_.FindDatabase(body.name)) {
            sink.Done(StatementDone{});
            return;
          }
          // The session's current database cannot be dropped; the names are compared
          // case-insensitively.
          if (CompareCi(Database(), body.name) == 0) throw DatabaseInUse(Database());
          engine_.DropDatabase(body.name);
          // Once the engine drops it, any file this session attached for that name is detached and
          // forgotten; a failed detach is ignored and the entry is erased anyway.
          auto it = attached_.find(DatabaseStem(body.name));
          if (it != attached_.end()) {
            try {
              db_.Exec("DETACH DATABASE " + QuoteName(it->second));
            } catch (const SqliteFailure&) {
              // Still in use by an open transaction: it goes with the session.
            }
            attached_.erase(it);
          }
          sink.Done(StatementDone{});
        } else if constexpr (std::is_same_v<T, UseStmt>) {
          Use(body.name, sink);
        } else if constexpr (std::is_same_v<T, SetStmt>) {
          Set(body, sink);
        } else if constexpr (std::is_same_v<T, ExecStmt>) {
          Exec(body, sink);
        } else if constexpr (std::is_same_v<T, KillStmt>) {
          Kill(body, sink);
        } else if constexpr (std::is_same_v<T, MessageStmt>) {
          Print(body, statement.line, sink);
        } else if constexpr (std::is_same_v<T, WaitStmt>) {
          Wait(body);
          sink.Done(StatementDone{});
        } else if constexpr (std::is_same_v<T, AlterTableStmt>) {
          AddColumns(body, sink);
        } else if constexpr (std::is_same_v<T, DeclareStmt>) {
          Declare(body, sink);
        } else if constexpr (std::is_same_v<T, AssignStmt>) {
          Assign(body.name, *body.value);
          // A simple assignment counts one row; only a procedure's DONEINPROC shows it.
          rowcount_ = 1;
          // The count of 1 is shown only inside a procedure with NOCOUNT off.
          sink.Done(StatementDone{procedure_depth_ > 0 && !nocount_, 1, false, false});
        } else if constexpr (std::is_same_v<T, TransactionStmt>) {
          Transaction(body, sink);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<IfStmt>>) {
          // The chosen branch runs as a nested statement list and reports its own errors.
          bool ok = Evaluate(*body->condition) ? RunStatements(body->then_branch, sink)
                                               : RunStatements(body->else_branch, sink);
          // Carries a batch-ending error from the branch up through the outer RunStatements.
          if (!ok) throw BatchAborted{};
        }
      },
      statement.body);
}

void SessionImpl::Use(const std::string& name, ResultSink& sink) {
  // The database is attached before database_ changes, so a failed attach leaves the session in
  // its old database.
  std::optional<DatabaseFile> db = engine_.FindDatabase(name);
  if (!db) throw DatabaseMissing(name);
  Attach(*db);
  std::string old;
  {
    // database_ is changed under state_mutex_, and the old name is read inside the same lock for
    // the DatabaseChanged notice.
    std::lock_guard lock(state_mutex_);
    old = database_.name;
    database_ = *db;
  }
  sink.DatabaseChanged(old, db->name);
  sink.Done(StatementDone{});
}

void SessionImpl::Kill(const KillStmt& s, ResultSink& sink) {
  const Expr& e = *s.spid;
  std::int64_t spid;
  // Accepts only a literal of decimal digits or a variable holding a 64-bit integer, e.g. KILL 53
  // or KILL @spid; anything else gives a syntax error near its text.
  if (e.kind == ExprKind::Literal && e.token.kind == TokenKind::Number &&
      e.token.text.find_first_not_of("0123456789") == std::string::npos) {
    spid = std::stoll(e.token.text);
  } else if (e.kind == ExprKind::Variable) {
    Param p = Variable(e.text);
    if (!std::holds_alternative<std::int64_t>(p.value)) throw SyntaxError(e.text);
    spid = std::get<std::int64_t>(p.value);
  } else {
    throw SyntaxError(e.token.text.empty() ? e.text : e.token.text);
  }
  // The id is narrowed to 32 bits and passed together with this session's own spid_.
  engine_.Kill(static_cast<std::int32_t>(spid), spid_);
  sink.Done(StatementDone{});
}

void SessionImpl::Wait(const WaitStmt& s) {
  Translator t(*this);
  Scope scope;
  Typed delay = t.Expression(*s.delay, scope);
  // A delay that is not character data is converted to varchar(30) first, so the wait is always
  // read from text.
  if (!IsCharacter(delay.type.id)) delay = t.ConvertTo(delay, MakeType(TypeId::VarChar, 30));
  // The delay is computed by storage as a one-row SELECT.
  Value text = Fetch("SELECT " + delay.sql, t.binds()).at(0).at(0);
  DateTimeParts parts;
  // A result that is not text, or fails to parse as a time, gives 148.
  if (!std::holds_alternative<std::string>(text) ||
      ParseDateTime(std::get<std::string>(text), DateOrder::Ymd, false, parts) != DateParse::Ok)
    throw BatchAbort(Msg(148, 15, 1, "Incorrect time syntax in time string used with WAITFOR."));
  // Only the time parts count: '00:00:02.500' gives ((0*60+0)*60+2)*1000 + 500 = 2500 ms from now.
  auto until =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000 +
                                parts.nanos / 1000000);
  // Sleeps in short steps so that ATTENTION and KILL end the wait at once.
  while (std::chrono::steady_clock::now() < until) {
    // CheckCancel throws on a cancel or kill, ending the wait within about 5 ms.
    CheckCancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void SessionImpl::Declare(const DeclareStmt& s, ResultSink& sink) {
  for (const DeclareStmt::Variable& v : s.variables) {
    // Names are compared case-insensitively against every variable in the batch, so declaring @A
    // after @a fails with 134.
    for (const Param& p : variables_)
      if (CompareCi(p.name, v.name) == 0)
        throw BatchAbort(Msg(134, 15, 1,
                             "The variable name '" + v.name +
                                 "' has already been declared. Variable names must be unique "
                                 "within a query batch or stored procedure."));
    SqlType type = v.type;
    // A variable starts nullable and NULL, whatever its declared type.
    type.nullable = true;
    variables_.push_back(Param{v.name, type, Value{}, false});
    // An initial value goes through Assign, so it is converted the same way as an assignment.
    if (v.initial) Assign(v.name, *v.initial);
  }
  sink.Done(StatementDone{});
}

void SessionImpl::Assign(const std::string& name, const Expr& value) {
  Param* target = nullptr;
  // A match needs equal length as well as CompareCi; with no break, the last matching variable
  // wins.
  for (Param& p : variables_)
    if (CompareCi(p.name, name) == 0 && p.name.size() == name.size()) target = &p;
  if (!target) throw UndeclaredVariable(name);
  Translator t(*this);
  Scope scope;
  Typed v = t.Expression(value, scope);
  // The expression runs in storage, then its result is read back from its storage form as its own
  // type and converted explicitly to the variable's type.
  Value stored = Fetch("SELECT " + v.sql, t.binds()).at(0).at(0);
  target->value = Convert(FromStorage(stored, v.type), v.type, target->type, ConvertMode::Explicit,
                          functions_.date_order);
}

void SessionImpl::Print(const MessageStmt& s, int line, ResultSink& sink) {
  Translator t(*this);
  Scope scope;
  std::string sql;
  std::vector<SqlType> types;
  // All arguments are evaluated in one SELECT, one column each, and their types are kept for
  // formatting.
  for (const ExprPtr& e : s.args) {
    Typed v = t.Expression(*e, scope);
    sql += (sql.empty() ? "SELECT " : ", ") + v.sql;
    types.push_back(v.type);
  }
  std::vector<Value> values = Fetch(sql, t.binds()).at(0);
  // A NULL argument formats as empty text.
  auto text = [&](std::size_t i) {
    Value v = FromStorage(values[i], types[i]);
    return IsNull(v) ? std::string() : ValueText(v, types[i]);
  };
  // PRINT sends its first argument as a message numbered 0 at the statement's line.
  if (!s.raise) {
    ServerMessage m{0, 1, 0, text(0), "", line};
    sink.Message(m);
    sink.Done(StatementDone{});
    return;
  }
  // RAISERROR: %s and %d take the arguments in turn.
  std::string format = text(0), message;
  // Arguments 0 to 2 are the format, severity and state, so substitution starts at index 3.
  std::size_t next = 3;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Each %s, %d, %i or %u takes the next argument, and '(null)' once they run out; format 'row
    // %d of %s' with 5 and t gives 'row 5 of t'. Any other % sequence is copied as it stands.
    if (format[i] == '%' && i + 1 < format.size() &&
        std::string("sdiu").find(format[i + 1]) != std::string::npos) {
      message += next < values.size() ? text(next++) : "(null)";
      ++i;
    } else {
      message += format[i];
    }
  }
  // Severity and state are read as decimal text, and text that is not a number gives 0.
  int severity = static_cast<int>(std::strtol(text(1).c_str(), nullptr, 10));
  int state = static_cast<int>(std::strtol(text(2).c_str(), nullptr, 10));
  ServerMessage m{50000,
                  static_cast<std::uint8_t>(state),
                  static_cast<std::uint8_t>(std::clamp(severity, 0, 18)),
                  message,
                  "",
                  line};
  // An error-level RAISERROR is thrown as a SqlError that does not abort the batch; the 50000 case
  // in IsRunTimeError keeps XACT_ABORT from acting on it.
  if (m.IsError()) throw SqlError({m}, false);
  sink.Message(m);
  sink.Done(StatementDone{});
}

bool SessionImpl::Evaluate(const Expr& condition) {
  Translator t(*this);
  Scope scope;
  // The condition becomes 1 or 0 in SQL, so a NULL condition falls to ELSE and counts as false.
  std::string sql = "SELECT CASE WHEN " + t.Condition(condition, scope) + " THEN 1 ELSE 0 END";
  std::vector<std::vector<Value>> rows = Fetch(sql, t.binds());
  // An empty result also reads as false.
  return !rows.empty() && rows[0][0] == Value{std::int64_t{1}};
}

void SessionImpl::Exec(const ExecStmt& s, ResultSink& sink) {
  std::vector<Param> params;
  Translator t(*this);
  Scope scope;
  std::string sql;
  std::vector<SqlType> types;
  for (const ExecArg& a : s.args) {
    // Arguments with no value are left out of the call.
    if (!a.value) continue;
    Typed v = t.Expression(*a.value, scope);
    sql += (sql.empty() ? "SELECT " : ", ") + v.sql;
    types.push_back(v.type);
    params.push_back(Param{a.name, v.type, Value{}, a.output});
  }
  // All argument values are fetched in one SELECT; with no arguments, no query runs.
  if (!sql.empty()) {
    std::vector<std::vector<Value>> rows = Fetch(sql, t.binds());
    for (std::size_t i = 0; i < params.size(); ++i)
      params[i].value = FromStorage(rows.at(0).at(i), types[i]);
  }
  Param* status = nullptr;
  // The status variable must be declared and is matched the same way as in Assign.
  if (!s.status_variable.empty()) {
    for (Param& p : variables_)
      if (CompareCi(p.name, s.status_variable) == 0 && p.name.size() == s.status_variable.size())
        status = &p;
    if (!status) throw UndeclaredVariable(s.status_variable);
  }
  // Results pass through the capture to the client while the return status is recorded.
  StatusCapture capture(sink);
  CallProcedure(s.procedure.object, std::move(params), capture);
  // The status is converted from int to the variable's type only after the call returns, so a call
  // that throws leaves the variable unchanged.
  if (status)
    status->value = Convert(Value{std::int64_t{capture.status()}}, MakeType(TypeId::Int),
                            status->type, ConvertMode::Assign, functions_.date_order);
  sink.Done(StatementDone{});
}

// Turns a storage failure into the session's errors and always throws. It checks in order: a
// pending error in functions_, a killed session, a cancel, a stale snapshot, a busy or locked
// database, then anything else.
void SessionImpl::Rethrow(const SqliteFailure& failure) {
  // The pending error is cleared before it is thrown, so it cannot be raised a second time by a
  // later failure.
  if (functions_.pending_error) {
    SqlError e = *functions_.pending_error;
    functions_.pending_error.reset();
    throw e;
  }
  // Masking with 0xff keeps SQLite's primary result code, so every extended SQLITE_BUSY code
  // compares equal to SQLITE_BUSY.
  int primary = failure.code() & 0xff;
  if (killed_) throw SessionKilled{};
  // An interrupt or busy result counts as a cancel only when cancel_ is set; otherwise a busy
  // result reaches the checks below.
  if (cancel_ && (primary == SQLITE_INTERRUPT || primary == SQLITE_BUSY)) throw RequestCancelled{};
  // The transaction read data another session has changed since: it cannot
  // write on top of it, and ends as a deadlock victim would.
  if (failure.code() == SQLITE_BUSY_SNAPSHOT) {
    deadlock_victim_ = true;
    throw Deadlock(spid_);
  }
  // Any other busy or locked result reports 1222, and the batch goes on.
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw LockTimeout();
  throw BatchAbort(
      Msg(50000, 16, 1,
          std::string("The stand-in server could not run the statement: ") + failure.what()));
}

// Each failed step goes through Rethrow, so callers see only the engine's own errors.
bool SessionImpl::Step(SqliteStatement& statement) {
  try {
    return statement.Step();
  } catch (const SqliteFailure& f) {
    Rethrow(f);
  }
}

// Records the row count for later statements and shows it in the done record unless NOCOUNT is on.
void SessionImpl::CountDone(ResultSink& sink, std::int64_t count) {
  rowcount_ = count;
  sink.Done(StatementDone{!nocount_, count, false, false});
}

}  // namespace standin
