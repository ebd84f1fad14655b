/*
 * Builds each engine error as a SqlError holding one ServerMessage with SQL Server's number,
 * severity, state and text. Each named factory formats its text, quoting most names through Q. It
 * then passes the message to one of three wrappers that decide how the batch runner treats it:
 * Terminating (the statement is undone, the batch goes on and 3621 may follow), StatementOnly (the
 * batch goes on, no 3621) or BatchAbort (the rest of the batch is skipped). Msg leaves the line at
 * 0 so the runner can stamp the failing statement's line later. SyntaxError alone picks its number
 * at run time, by looking the word up in a keyword list.
 */
#include "errors.h"

#include <array>
#include <cctype>
#include <string>

namespace standin::engine {

namespace {

// Wraps the text in single quotes as given, so a name abc appears as 'abc' inside the message.
std::string Q(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// Keywords SQL Server names as "the keyword" in syntax errors.
bool IsReservedKeyword(std::string_view word) {
  // The list is scanned linearly, so adding a keyword needs only a new entry; entries must be
  // upper case, because only the input is folded.
  static constexpr std::array kWords = {
      "ADD",         "ALL",     "ALTER",  "AND",      "ANY",       "AS",         "ASC",
      "BEGIN",       "BETWEEN", "BY",     "CASE",     "CHECK",     "COLUMN",     "COMMIT",
      "CONSTRAINT",  "CREATE",  "CROSS",  "DATABASE", "DEFAULT",   "DELETE",     "DESC",
      "DISTINCT",    "DROP",    "ELSE",   "END",      "EXEC",      "EXECUTE",    "EXISTS",
      "FOREIGN",     "FROM",    "FULL",   "GROUP",    "HAVING",    "IDENTITY",   "IF",
      "IN",          "INDEX",   "INNER",  "INSERT",   "INTO",      "IS",         "JOIN",
      "KEY",         "KILL",    "LEFT",   "LIKE",     "NOT",       "NULL",       "ON",
      "OR",          "ORDER",   "OUTER",  "PRIMARY",  "PROCEDURE", "REFERENCES", "RIGHT",
      "ROLLBACK",    "SELECT",  "SET",    "TABLE",    "THEN",      "TOP",        "TRAN",
      "TRANSACTION", "UNION",   "UNIQUE", "UPDATE",   "USE",       "VALUES",     "WHEN",
      "WHERE",       "WITH"};
  // Folds the word to upper case byte by byte; the cast to unsigned char keeps toupper defined for
  // bytes above 127, so 'select' and 'Select' both match SELECT.
  std::string upper;
  for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only an exact match counts: 'SELECTX' or a word with surrounding spaces is not reserved and
  // gets 102.
  for (const char* k : kWords)
    if (upper == k) return true;
  return false;
}

}  // namespace

// Fills each field explicitly and leaves line at 0; ReportError in the batch runner replaces a
// zero line with the failing statement's line and keeps any nonzero line.
ServerMessage Msg(std::int32_t number, std::uint8_t severity, std::uint8_t state,
                  std::string text) {
  ServerMessage m;
  m.number = number;
  m.severity = severity;
  m.state = state;
  m.text = std::move(text);
  m.line = 0;
  return m;
}

// The third flag marks the statement as terminated, while aborts_batch stays false so the batch
// goes on.
SqlError Terminating(ServerMessage message) {
  return SqlError({std::move(message)}, false, true);
}
// Carries severity 0 and state 0; RunStatements reports it only after a Terminating error from a
// statement that changes data.
SqlError StatementTerminated() {
  return SqlError({Msg(3621, 0, 0, "The statement has been terminated.")}, false);
}
// Like Terminating but without its flag, so the runner never follows it with 3621.
SqlError StatementOnly(ServerMessage message) {
  return SqlError({std::move(message)}, false);
}
// With aborts_batch set, RunStatements returns after reporting it and the statements after it do
// not run.
SqlError BatchAbort(ServerMessage message) {
  return SqlError({std::move(message)}, true);
}

// Example: near = 'from' folds to FROM, a listed keyword, giving 156 "Incorrect syntax near the
// keyword 'from'."; near = 'foo' gives 102. The text keeps the caller's spelling, not the
// upper-case copy.
SqlError SyntaxError(std::string_view near) {
  if (IsReservedKeyword(near))
    return BatchAbort(Msg(156, 15, 1, "Incorrect syntax near the keyword " + Q(near) + "."));
  return BatchAbort(Msg(102, 15, 1, "Incorrect syntax near " + Q(near) + "."));
}
// The empty quotes stand for a token with no text; RunBatch also reports parse failures that are
// not SqlErrors this way.
SqlError SyntaxErrorAtEnd() {
  return BatchAbort(Msg(102, 15, 1, "Incorrect syntax near ''."));
}
// The text after the opening quote is quoted whole, with no length cap.
SqlError UnclosedQuote(std::string_view rest) {
  return BatchAbort(
      Msg(105, 15, 1, "Unclosed quotation mark after the character string " + Q(rest) + "."));
}
SqlError UnclosedComment() {
  return BatchAbort(Msg(113, 15, 1, "Missing end comment mark '*/'."));
}
// substr caps the quoted prefix at 128 characters and returns the whole name when it is shorter,
// so a 200-character identifier shows only its first 128.
SqlError IdentifierTooLong(std::string_view name) {
  return BatchAbort(Msg(103, 15, 4,
                        "The identifier that starts with " + Q(name.substr(0, 128)) +
                            " is too long. Maximum length is 128."));
}
// Same pattern with a 116-character cap, the limit the message states.
SqlError TempNameTooLong(std::string_view name) {
  return BatchAbort(Msg(193, 15, 1,
                        "The object or column name starting with " + Q(name.substr(0, 116)) +
                            " is too long. The maximum length is 116 characters."));
}
// These name errors (207, 208, 209, 4104) carry severity 16, so IsRunTimeError must list their
// numbers to keep XACT_ABORT from treating them as run-time errors.
SqlError InvalidColumn(std::string_view name) {
  return BatchAbort(Msg(207, 16, 1, "Invalid column name " + Q(name) + "."));
}
SqlError AmbiguousColumn(std::string_view name) {
  return BatchAbort(Msg(209, 16, 1, "Ambiguous column name " + Q(name) + "."));
}
SqlError InvalidObject(std::string_view name) {
  return BatchAbort(Msg(208, 16, 1, "Invalid object name " + Q(name) + "."));
}
// Double quotes around the name instead of Q, matching the server's wording for 4104.
SqlError MultipartNotBound(std::string_view name) {
  return BatchAbort(Msg(
      4104, 16, 1, "The multi-part identifier \"" + std::string(name) + "\" could not be bound."));
}
// Statement-level only: a batch that creates an existing object reports 2714 and goes on with its
// next statement.
SqlError ObjectExists(std::string_view name) {
  return StatementOnly(
      Msg(2714, 16, 6, "There is already an object named " + Q(name) + " in the database."));
}
// Severity 11 here; the table and database variants share 3701 and differ only in state (5 versus
// 1) and wording.
SqlError CannotDropTable(std::string_view name) {
  return StatementOnly(Msg(3701, 11, 5,
                           "Cannot drop the table " + Q(name) +
                               ", because it does not exist or you do not have permission."));
}
SqlError CannotDropDatabase(std::string_view name) {
  return StatementOnly(Msg(3701, 11, 1,
                           "Cannot drop the database " + Q(name) +
                               ", because it does not exist or you do not have permission."));
}
// Raised by the runner when the session's own current database is the target of DROP DATABASE.
SqlError DatabaseInUse(std::string_view name) {
  return StatementOnly(
      Msg(3702, 16, 4,
          "Cannot drop database \"" + std::string(name) + "\" because it is currently in use."));
}
// BatchAbort, unlike the other database errors here, so a failed USE stops the rest of the batch.
SqlError DatabaseMissing(std::string_view name) {
  return BatchAbort(Msg(
      911, 16, 1,
      "Database " + Q(name) + " does not exist. Make sure that the name is entered correctly."));
}
SqlError DatabaseExists(std::string_view name) {
  return StatementOnly(Msg(
      1801, 16, 3, "Database " + Q(name) + " already exists. Choose a different database name."));
}
// The column number is printed with to_string, e.g. 2 and nvarchr give "...variable #2: Cannot
// find data type nvarchr."
SqlError UnknownType(int column, std::string_view type) {
  return BatchAbort(Msg(2715, 16, 6,
                        "Column, parameter, or variable #" + std::to_string(column) +
                            ": Cannot find data type " + std::string(type) + "."));
}
SqlError DuplicateColumn(std::string_view column, std::string_view table) {
  return StatementOnly(Msg(2705, 16, 3,
                           "Column names in each table must be unique. Column name " + Q(column) +
                               " in table " + Q(table) + " is specified more than once."));
}
SqlError IndexExists(std::string_view index, std::string_view table) {
  return StatementOnly(Msg(1913, 16, 1,
                           "The operation failed because an index or statistics with name " +
                               Q(index) + " already exists on table " + Q(table) + "."));
}
// verb ends the text, e.g. INSERT gives "...does not allow nulls. INSERT fails."; being
// Terminating, it is followed by 3621 on data-changing statements.
SqlError NullNotAllowed(std::string_view column, std::string_view table, std::string_view verb) {
  return Terminating(Msg(515, 16, 2,
                         "Cannot insert the value NULL into column " + Q(column) + ", table " +
                             Q(table) + "; column does not allow nulls. " + std::string(verb) +
                             " fails."));
}
// key goes verbatim between the parentheses. PRIMARY KEY and UNIQUE KEY violations share 2627 and
// severity 14 and differ only in the constraint kind named.
SqlError PrimaryKeyViolation(std::string_view constraint, std::string_view table,
                             std::string_view key) {
  return Terminating(Msg(2627, 14, 1,
                         "Violation of PRIMARY KEY constraint " + Q(constraint) +
                             ". Cannot insert duplicate key in object " + Q(table) +
                             ". The duplicate key value is (" + std::string(key) + ")."));
}
SqlError UniqueKeyViolation(std::string_view constraint, std::string_view table,
                            std::string_view key) {
  return Terminating(Msg(2627, 14, 1,
                         "Violation of UNIQUE KEY constraint " + Q(constraint) +
                             ". Cannot insert duplicate key in object " + Q(table) +
                             ". The duplicate key value is (" + std::string(key) + ")."));
}
// 2601 takes the table before the index, the reverse of the constraint variants' argument order.
SqlError UniqueIndexViolation(std::string_view table, std::string_view index,
                              std::string_view key) {
  return Terminating(Msg(2601, 14, 1,
                         "Cannot insert duplicate key row in object " + Q(table) +
                             " with unique index " + Q(index) + ". The duplicate key value is (" +
                             std::string(key) + ")."));
}
SqlError IdentityInsert(std::string_view table) {
  return StatementOnly(Msg(544, 16, 1,
                           "Cannot insert explicit value for identity column in table " + Q(table) +
                               " when IDENTITY_INSERT is set to OFF."));
}
SqlError IdentityValueRequired(std::string_view table) {
  return StatementOnly(Msg(545, 16, 1,
                           "Explicit value must be specified for identity column in table " +
                               Q(table) +
                               " either when IDENTITY_INSERT is set to ON or when a replication "
                               "user is inserting into a NOT FOR REPLICATION identity column."));
}
SqlError NoIdentityColumn(std::string_view table) {
  return StatementOnly(Msg(8106, 16, 1,
                           "Table " + Q(table) +
                               " does not have the identity property. Cannot perform SET "
                               "operation."));
}
SqlError IdentityInsertElsewhere(std::string_view on, std::string_view table) {
  return StatementOnly(Msg(8107, 16, 1,
                           "IDENTITY_INSERT is already ON for table " + Q(on) +
                               ". Cannot perform SET operation for table " + Q(table) + "."));
}
// 213, 110 and 109 abort the batch; 110 and 109 tell which side of an INSERT has the extra
// entries.
SqlError ColumnCountMismatch() {
  return BatchAbort(
      Msg(213, 16, 1, "Column name or number of supplied values does not match table definition."));
}
SqlError TooManyValues() {
  return BatchAbort(Msg(110, 15, 1,
                        "There are fewer columns in the INSERT statement than values specified in "
                        "the VALUES clause. The number of values in the VALUES clause must match "
                        "the number of columns specified in the INSERT statement."));
}
SqlError TooFewValues() {
  return BatchAbort(Msg(109, 15, 1,
                        "There are more columns in the INSERT statement than values specified in "
                        "the VALUES clause. The number of values in the VALUES clause must match "
                        "the number of columns specified in the INSERT statement."));
}
// Truncation and the date, overflow and divide-by-zero errors are Terminating: they undo only
// their statement.
SqlError Truncation() {
  return Terminating(Msg(8152, 16, 14, "String or binary data would be truncated."));
}
SqlError DateConversion() {
  return Terminating(
      Msg(241, 16, 1, "Conversion failed when converting date and/or time from character string."));
}
SqlError DateOutOfRange(std::string_view from_type, std::string_view to_type) {
  return Terminating(Msg(242, 16, 3,
                         "The conversion of a " + std::string(from_type) + " data type to a " +
                             std::string(to_type) +
                             " data type resulted in an out-of-range value."));
}
// Unlike DateConversion, this conversion failure aborts the whole batch, as do 529 and 8114 below.
SqlError ValueConversion(std::string_view from_type, std::string_view value,
                         std::string_view to_type) {
  return BatchAbort(Msg(245, 16, 1,
                        "Conversion failed when converting the " + std::string(from_type) +
                            " value " + Q(value) + " to data type " + std::string(to_type) + "."));
}
SqlError ArithmeticOverflow(std::string_view to_type) {
  return Terminating(Msg(8115, 16, 2,
                         "Arithmetic overflow error converting expression to data type " +
                             std::string(to_type) + "."));
}
SqlError ConversionNotAllowed(std::string_view from_type, std::string_view to_type) {
  return BatchAbort(Msg(529, 16, 2,
                        "Explicit conversion from data type " + std::string(from_type) + " to " +
                            std::string(to_type) + " is not allowed."));
}
SqlError NumericConversion(std::string_view from_type, std::string_view to_type) {
  return BatchAbort(Msg(8114, 16, 5,
                        "Error converting data type " + std::string(from_type) + " to " +
                            std::string(to_type) + "."));
}
SqlError DivideByZero() {
  return Terminating(Msg(8134, 16, 1, "Divide by zero error encountered."));
}
// The batch goes on after a lock timeout but stops after a deadlock; Rethrow raises both from
// storage busy results.
SqlError LockTimeout() {
  return StatementOnly(Msg(1222, 16, 51, "Lock request time out period exceeded."));
}
// spid is the victim session's id, written in decimal; severity 13 makes IsRunTimeError treat it
// as a run-time error.
SqlError Deadlock(std::int32_t spid) {
  return BatchAbort(Msg(1205, 13, 51,
                        "Transaction (Process ID " + std::to_string(spid) +
                            ") was deadlocked on lock resources with another process and has been "
                            "chosen as the deadlock victim. Rerun the transaction."));
}
SqlError UndeclaredVariable(std::string_view name) {
  return BatchAbort(
      Msg(137, 15, 2, "Must declare the scalar variable \"" + std::string(name) + "\"."));
}
SqlError UnknownFunction(std::string_view name) {
  return BatchAbort(Msg(195, 15, 10, Q(name) + " is not a recognized built-in function name."));
}
SqlError UnknownProcedure(std::string_view name) {
  return BatchAbort(Msg(2812, 16, 62, "Could not find stored procedure " + Q(name) + "."));
}
SqlError MissingParameter(std::string_view procedure, std::string_view param) {
  return StatementOnly(Msg(201, 16, 4,
                           "Procedure or function " + Q(procedure) + " expects parameter " +
                               Q(param) + ", which was not supplied."));
}
SqlError TooManyArguments(std::string_view procedure) {
  return StatementOnly(Msg(
      8144, 16, 2,
      "Procedure or function " + std::string(procedure) + " has too many arguments specified."));
}
// decl is wrapped in parentheses before quoting: '@a int' becomes '(@a int)'.
SqlError MissingPreparedParameter(std::string_view decl, std::string_view param) {
  return StatementOnly(Msg(8178, 16, 1,
                           "The parameterized query " + Q("(" + std::string(decl) + ")") +
                               " expects the parameter " + Q(param) + ", which was not supplied."));
}
SqlError UnknownHandle(std::int32_t handle) {
  return StatementOnly(
      Msg(8179, 16, 2,
          "Could not find prepared statement with handle " + std::to_string(handle) + "."));
}
SqlError NotInGroupBy(std::string_view column) {
  return BatchAbort(Msg(8120, 16, 1,
                        "Column " + Q(column) +
                            " is invalid in the select list because it is not contained in either "
                            "an aggregate function or the GROUP BY clause."));
}
SqlError SubqueryColumns() {
  return BatchAbort(Msg(116, 16, 1,
                        "Only one expression can be specified in the select list when the "
                        "subquery is not introduced with EXISTS."));
}
SqlError KillSelf() {
  return StatementOnly(Msg(6104, 16, 1, "Cannot use KILL to kill your own process."));
}
SqlError KillUnknown(std::int32_t spid) {
  return StatementOnly(
      Msg(6106, 16, 2, "Process ID " + std::to_string(spid) + " is not an active process ID."));
}
// The transaction-state errors are StatementOnly: the batch goes on after a stray COMMIT, ROLLBACK
// or SAVE.
SqlError CommitWithoutBegin() {
  return StatementOnly(
      Msg(3902, 16, 1, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
}
SqlError RollbackWithoutBegin() {
  return StatementOnly(
      Msg(3903, 16, 1, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."));
}
// State 0 here, unlike the others in this group.
SqlError SaveWithoutBegin() {
  return StatementOnly(
      Msg(628, 16, 0, "Cannot issue SAVE TRANSACTION when there is no active transaction."));
}
SqlError NoSuchSavepoint(std::string_view name) {
  return StatementOnly(Msg(6401, 16, 1,
                           "Cannot roll back " + std::string(name) +
                               ". No transaction or savepoint of that name was found."));
}
// The hint is shown verbatim in double quotes.
SqlError UnknownTableHint(std::string_view hint) {
  return BatchAbort(Msg(321, 15, 1,
                        "\"" + std::string(hint) +
                            "\" is not a recognized table hints option. If it is intended as a "
                            "parameter to a table-valued function or to the CHANGETABLE function, "
                            "ensure that your database compatibility mode is set to 90."));
}
SqlError ReadUncommittedTarget() {
  return BatchAbort(Msg(1065, 15, 1,
                        "The NOLOCK and READUNCOMMITTED lock hints are not allowed for target "
                        "tables of INSERT, UPDATE, DELETE or MERGE statements."));
}
// what completes the sentence, so RunStatement passes a phrase such as 'SET ROWCOUNT on INSERT,
// UPDATE or DELETE'.
SqlError NotSupported(std::string_view what) {
  return BatchAbort(
      Msg(40000, 16, 1, "The stand-in server does not support " + std::string(what) + "."));
}

}  // namespace standin::engine
