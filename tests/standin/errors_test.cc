// The errors the program and its operators see: SQL Server's numbers,
// severities and texts, through the driver and through tsql.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "odbc_test_connection.h"
#include "standin_server.h"
#include "tsql_runner.h"

namespace standin_test {
namespace {

using ::testing::HasSubstr;

// One row of kErrors: the setup statements run first, then `statement` must fail with SQL Server's
// error number, severity and text, and sometimes with error 3621 after it.
struct ErrorCase {
  // Becomes the last part of each test's name through the INSTANTIATE_TEST_SUITE_P lambda, so it
  // has to be unique and made of characters gtest accepts in a name.
  const char* name;
  // Runs on the same connection before `statement`. Every case shares the one ErrorsTest database,
  // so each case uses its own table names (e_cols, e_dup, …) and no two cases collide.
  std::vector<std::string> setup;
  std::string statement;
  // Compared with OdbcError::native() by the driver test and written as "Msg N" in the tsql test.
  int native;
  // Only the tsql test checks this, through its "(severity N" text; the driver test never looks at
  // it.
  int severity;
  // Matched with HasSubstr, so a prefix is enough. DuplicateKey stops at "PK__e_pk__" because the
  // rest of the constraint's name is generated.
  std::string message;  // the text, or its start when it names generated things
  // Checked as error.Find(3621) != nullptr. A false here also fails the test if an unexpected 3621
  // does arrive.
  bool terminated;      // 3621 "The statement has been terminated." follows
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

// One character over the 128-character limit. Its expected message quotes the first 128
// characters: "##" and 126 'g's.
const std::string kLongGlobalTemp = "##" + std::string(127, 'g');  // 129 characters
// One over the 116 characters allowed for a local temporary name. The message quotes substr(0,
// 116): "#" and 115 'l's.
const std::string kLongLocalTemp = "#" + std::string(116, 'l');    // 117 characters

const ErrorCase kErrors[] = {
    {"SyntaxError",
     {},
     "SELECT 1 + FROM",
     156,
     15,
     "Incorrect syntax near the keyword 'FROM'.",
     false},
    {"SyntaxErrorAtEnd", {}, "SELECT 1 +", 102, 15, "Incorrect syntax near '+'.", false},
    {"TrailingCommaInTable",
     {},
     "CREATE TABLE e_syntax (a int,)",
     102,
     15,
     "Incorrect syntax near ')'.",
     false},
    {"InvalidColumn",
     {"CREATE TABLE e_cols (a int)"},
     "SELECT nosuchcol FROM e_cols",
     207,
     16,
     "Invalid column name 'nosuchcol'.",
     false},
    {"InvalidObject",
     {},
     "SELECT * FROM nosuchtable",
     208,
     16,
     "Invalid object name 'nosuchtable'.",
     false},
    {"ObjectExists",
     {"CREATE TABLE e_dup (a int)"},
     "CREATE TABLE e_dup (b int)",
     2714,
     16,
     "There is already an object named 'e_dup' in the database.",
     false},
    {"DropMissingTable",
     {},
     "DROP TABLE nosuchtable",
     3701,
     11,
     "Cannot drop the table 'nosuchtable', because it does not exist or you do not have "
     "permission.",
     false},
    {"UseMissingDatabase",
     {},
     "USE nosuchdb",
     911,
     16,
     "Database 'nosuchdb' does not exist. Make sure that the name is entered correctly.",
     false},
    {"DatabaseExists",
     {},
     "CREATE DATABASE ErrorsTest",
     1801,
     16,
     "Database 'ErrorsTest' already exists. Choose a different database name.",
     false},
    {"NullIntoNotNull",
     {"CREATE TABLE e_nn (id int NOT NULL, v int)"},
     "INSERT INTO e_nn (v) VALUES (1)",
     515,
     16,
     "Cannot insert the value NULL into column 'id', table 'ErrorsTest.dbo.e_nn'; column does "
     "not allow nulls. INSERT fails.",
     true},
    {"DuplicateKey",
     {"CREATE TABLE e_pk (id int NOT NULL PRIMARY KEY)", "INSERT INTO e_pk VALUES (1)"},
     "INSERT INTO e_pk VALUES (1)",
     2627,
     14,
     "Violation of PRIMARY KEY constraint 'PK__e_pk__",
     true},
    {"UniqueConstraint",
     {"CREATE TABLE e_uq (id int NOT NULL, code int CONSTRAINT uq_e_code UNIQUE)",
      "INSERT INTO e_uq VALUES (1, 7)"},
     "INSERT INTO e_uq VALUES (2, 7)",
     2627,
     14,
     "Violation of UNIQUE KEY constraint 'uq_e_code'. Cannot insert duplicate key in object "
     "'dbo.e_uq'. The duplicate key value is (7).",
     true},
    {"UniqueIndex",
     {"CREATE TABLE e_ux (code int)", "CREATE UNIQUE INDEX ux_e_code ON e_ux (code)",
      "INSERT INTO e_ux VALUES (7)"},
     "INSERT INTO e_ux VALUES (7)",
     2601,
     14,
     "Cannot insert duplicate key row in object 'dbo.e_ux' with unique index 'ux_e_code'.",
     true},
    {"StringTruncated",
     {"CREATE TABLE e_len (v varchar(3))"},
     "INSERT INTO e_len VALUES ('abcd')",
     8152,
     16,
     "String or binary data would be truncated.",
     true},
    {"BadDate",
     {},
     "SELECT CAST('not a date' AS datetime)",
     241,
     16,
     "Conversion failed when converting date and/or time from character string.",
     false},
    {"BadDateSpaceInSeconds",
     {},
     "SELECT CAST('2003-10-1 10:11:1 0' AS datetime)",
     241,
     16,
     "Conversion failed when converting date and/or time from character string.",
     false},
    {"IntOverflow",
     {},
     "SELECT 2147483647 + 1",
     8115,
     16,
     "Arithmetic overflow error converting expression to data type int.",
     false},
    {"IntOverflowInMultiplication",
     {},
     "SELECT 65536 * 65536",
     8115,
     16,
     "Arithmetic overflow error converting expression to data type int.",
     false},
    {"BigintOverflow",
     {},
     "SELECT CAST(9223372036854775807 AS bigint) + 1",
     8115,
     16,
     "Arithmetic overflow error converting expression to data type bigint.",
     false},
    {"BigintOverflowInSubtraction",
     {},
     "SELECT CAST(-9223372036854775807 AS bigint) - 2",
     8115,
     16,
     "Arithmetic overflow error converting expression to data type bigint.",
     false},
    {"BadNumber",
     {},
     "SELECT 1 + 'abc'",
     245,
     16,
     "Conversion failed when converting the varchar value 'abc' to data type int.",
     false},
    {"AnsiNullsOffRefused",
     {},
     "SET ANSI_NULLS OFF",
     40000,
     16,
     "The stand-in server does not support SET ANSI_NULLS OFF.",
     false},
    {"ConcatNullOffRefused",
     {},
     "SET CONCAT_NULL_YIELDS_NULL OFF",
     40000,
     16,
     "The stand-in server does not support SET CONCAT_NULL_YIELDS_NULL OFF.",
     false},
    {"NoExecRefused",
     {},
     "SET NOEXEC ON",
     40000,
     16,
     "The stand-in server does not support SET NOEXEC ON.",
     false},
    {"RowCountOnAChangeRefused",
     {"CREATE TABLE e_rowcount (a int)"},
     "SET ROWCOUNT 1\nUPDATE e_rowcount SET a = 1",
     40000,
     16,
     "The stand-in server does not support SET ROWCOUNT on INSERT, UPDATE or DELETE.",
     false},
    {"CreateProcedureRefused",
     {},
     "CREATE PROCEDURE e_proc AS SELECT 1",
     40000,
     16,
     "The stand-in server does not support CREATE PROCEDURE.",
     false},
    {"XmlTypeRefused",
     {},
     "CREATE TABLE e_xml (x xml)",
     40000,
     16,
     "The stand-in server does not support the xml type.",
     false},
    {"SqlVariantRefused",
     {},
     "DECLARE @v sql_variant",
     40000,
     16,
     "The stand-in server does not support the sql_variant type.",
     false},
    {"BulkInsertRefused",
     {},
     "BULK INSERT e_pk FROM 'rows.csv'",
     40000,
     16,
     "The stand-in server does not support bulk load.",
     false},
    {"ServerCursorRefused",
     {},
     "EXEC sp_cursoropen",
     40000,
     16,
     "The stand-in server does not support server cursors (sp_cursoropen).",
     false},
    {"IdentifierTooLong",
     {},
     "CREATE TABLE " + kLongGlobalTemp + " (a int)",
     103,
     15,
     "The identifier that starts with '" + kLongGlobalTemp.substr(0, 128) +
         "' is too long. Maximum length is 128.",
     false},
    {"TempNameTooLong",
     {},
     "CREATE TABLE " + kLongLocalTemp + " (a int)",
     193,
     15,
     "The object or column name starting with '" + kLongLocalTemp.substr(0, 116) +
         "' is too long. The maximum length is 116 characters.",
     false},
    {"DivideByZeroInQuery",
     {},
     "SELECT 1 / 0",
     8134,
     16,
     "Divide by zero error encountered.",
     false},
    {"DateOutOfRangeInQuery",
     {},
     "SELECT CAST('13/13/2026' AS datetime)",
     242,
     16,
     "The conversion of a varchar data type to a datetime data type resulted in an out-of-range "
     "value.",
     false},
    {"DivideByZeroInUpdate",
     {"CREATE TABLE e_upd (v int)", "INSERT INTO e_upd VALUES (1)"},
     "UPDATE e_upd SET v = v / 0",
     8134,
     16,
     "Divide by zero error encountered.",
     true},
    {"DivideByZeroInDelete",
     {"CREATE TABLE e_del (v int)", "INSERT INTO e_del VALUES (1)"},
     "DELETE FROM e_del WHERE v / 0 = 1",
     8134,
     16,
     "Divide by zero error encountered.",
     true},
    {"UnknownTableHint",
     {"CREATE TABLE e_hint1 (v int)"},
     "SELECT v FROM e_hint1 WITH (NOLOKC)",
     321,
     15,
     "\"NOLOKC\" is not a recognized table hints option.",
     false},
    {"UnknownTableHintWithoutWith",
     {"CREATE TABLE e_hint2 (v int)"},
     "SELECT v FROM e_hint2 (fastfirstrow)",
     321,
     15,
     "\"fastfirstrow\" is not a recognized table hints option.",
     false},
    {"NoLockOnUpdateTarget",
     {"CREATE TABLE e_hint3 (v int)"},
     "UPDATE e_hint3 WITH (NOLOCK) SET v = 1",
     1065,
     15,
     "The NOLOCK and READUNCOMMITTED lock hints are not allowed for target tables of INSERT, "
     "UPDATE, DELETE or MERGE statements.",
     false},
    {"ReadUncommittedOnDeleteTarget",
     {"CREATE TABLE e_hint4 (v int)"},
     "DELETE FROM e_hint4 WITH (ROWLOCK, READUNCOMMITTED) WHERE v = 1",
     1065,
     15,
     "The NOLOCK and READUNCOMMITTED lock hints are not allowed",
     false},
    {"NoLockOnInsertTarget",
     {"CREATE TABLE e_hint5 (v int)"},
     "INSERT INTO e_hint5 WITH (NOLOCK) (v) VALUES (1)",
     1065,
     15,
     "The NOLOCK and READUNCOMMITTED lock hints are not allowed",
     false},
};

// Serves both the parameterized tests and the TEST_F tests. The server is static, so the tests of
// one suite share a single server and database.
class ErrorsTest : public ::testing::TestWithParam<ErrorCase> {
 protected:
  // gtest calls this before the first test of each suite that uses the fixture. Every test logs in
  // with ErrorsTest as its database, so the database must exist before any test runs.
  static void SetUpTestSuite() {
    server_ = std::make_unique<StandinServer>();
    // The temporary connection gives only the port, without the Login used elsewhere, and is
    // destroyed once the statement has run.
    OdbcTestConnection(server_->port()).Exec("CREATE DATABASE ErrorsTest");
  }
  // Dropping the server here lets the next suite that uses this fixture start its own.
  static void TearDownTestSuite() { server_.reset(); }
  // Only valid between SetUpTestSuite and TearDownTestSuite; outside them server_ is null.
  static int port() { return server_->port(); }

 private:
  static inline std::unique_ptr<StandinServer> server_;
};

// Checks the error as the driver reports it, then checks that the same session still answers.
TEST_P(ErrorsTest, ReportsSqlServersNumberAndText) {
  const ErrorCase& c = GetParam();
  OdbcTestConnection connection(port(), {"sa", "", "ErrorsTest"});
  // Setup runs outside the try, so a failing setup statement escapes as an uncaught exception and
  // fails the test, instead of being taken for the expected error.
  for (const std::string& sql : c.setup) connection.Exec(sql);
  try {
    connection.Exec(c.statement);
    // FAIL() returns from the test, so the closing DB_NAME() check is skipped when no error came.
    FAIL() << "no error from: " << c.statement;
  } catch (const OdbcError& error) {
    // error.what() is appended so that any mismatch shows the whole error the driver got.
    EXPECT_EQ(error.native(), c.native) << error.what();
    EXPECT_THAT(error.message(), HasSubstr(c.message)) << error.what();
    // For example, NullIntoNotNull expects 515 followed by 3621, while InvalidColumn expects 207
    // alone.
    EXPECT_EQ(error.Find(3621) != nullptr, c.terminated) << error.what();
  }
  // The error ended the statement, not the session.
  EXPECT_EQ(connection.Scalar("SELECT DB_NAME()"), "ErrorsTest");
}

// tsql runs as a separate program, and the test reads its text output rather than driver errors.
TEST_P(ErrorsTest, TsqlShowsNumberAndSeverity) {
  const ErrorCase& c = GetParam();
  TsqlResult result = RunTsql(port(), c.setup, {"sa", "", "ErrorsTest"});
  // The setup run's result is overwritten unchecked. The driver test has usually created these
  // tables already, so rerunning the setup may fail harmlessly; for DuplicateKey the row with id 1
  // is still there, and the statement still gets 2627.
  result = RunTsql(port(), {c.statement}, {"sa", "", "ErrorsTest"});
  // Output and error output are joined because the message may appear on either. For SyntaxError
  // the text sought is "Msg 156 (severity 15", left open so that whatever follows the severity
  // does not matter.
  EXPECT_THAT(result.out + result.err, HasSubstr("Msg " + std::to_string(c.native) + " (severity " +
                                                 std::to_string(c.severity)));
}

// Test names come out as, for example,
// Errors/ErrorsTest.ReportsSqlServersNumberAndText/SyntaxError.
INSTANTIATE_TEST_SUITE_P(Errors, ErrorsTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Errors inside sp_executesql, as the driver sends a statement with parameters.
TEST_F(ErrorsTest, ParameterizedStatementsReportTheSameErrors) {
  OdbcTestConnection connection(port(), {"sa", "", "ErrorsTest"});
  connection.Exec("CREATE TABLE e_param (id int NOT NULL PRIMARY KEY, name varchar(5))");
  // Expected numbers: 208 for the missing table, 245 for converting 'abc' to int, 515 for the NULL
  // id, and 8152 because "toolong" is 7 characters against varchar(5).
  const struct {
    std::string sql;
    std::vector<SqlParam> params;
    int native;
  } cases[] = {
      {"SELECT * FROM nosuchtable WHERE id = ?", {SqlParam::Int(1)}, 208},
      {"SELECT * FROM e_param WHERE id = ?", {SqlParam::VarChar("abc")}, 245},
      {"INSERT INTO e_param VALUES (?, ?)",
       {SqlParam::Null(SQL_INTEGER), SqlParam::VarChar("a")},
       515},
      {"INSERT INTO e_param VALUES (?, ?)", {SqlParam::Int(1), SqlParam::VarChar("toolong")}, 8152},
  };
  // Every case runs on one connection, so each one after the first also shows that the earlier
  // error left the session usable.
  for (const auto& c : cases) {
    try {
      connection.Exec(c.sql, c.params);
      // ADD_FAILURE is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error from: " << c.sql;
    } catch (const OdbcError& error) {
      EXPECT_EQ(error.native(), c.native) << error.what();
    }
  }
}

// Hints SQL Server takes, in both spellings, including the program's
// "(readuncommitted)" on its queries.
TEST_F(ErrorsTest, TableHintsSqlServerAcceptsAreTaken) {
  OdbcTestConnection connection(port(), {"sa", "", "ErrorsTest"});
  connection.Exec("CREATE TABLE e_hinted (v int)");
  connection.Exec("INSERT INTO e_hinted VALUES (1)");
  // Covers both the WITH (…) form and the older bare "(hint)" form, with and without an alias, on
  // reads and on change targets.
  const std::string accepted[] = {
      "SELECT v FROM e_hinted (readuncommitted) WHERE v = 1",
      "SELECT v FROM e_hinted WITH (NOLOCK)",
      "SELECT h.v FROM e_hinted h WITH (UPDLOCK, ROWLOCK)",
      "SELECT h.v FROM e_hinted AS h (HOLDLOCK)",
      "SELECT v FROM e_hinted WITH (INDEX(0), READPAST)",
      "SELECT v FROM e_hinted WITH (TABLOCK HOLDLOCK)",
      "UPDATE e_hinted WITH (ROWLOCK) SET v = v",
      "UPDATE e_hinted WITH (UPDLOCK, HOLDLOCK) SET v = v WHERE v = 1",
      "INSERT INTO e_hinted WITH (TABLOCK) (v) VALUES (2)",
      "DELETE FROM e_hinted WITH (ROWLOCK) WHERE v = 2",
  };
  // Each rejected hint is reported and the loop moves on, so one run lists every refusal.
  for (const std::string& sql : accepted) {
    try {
      connection.Exec(sql);
    } catch (const OdbcError& error) {
      ADD_FAILURE() << sql << ": " << error.what();
    }
  }
  // Traced from one row with v = 1: the two UPDATEs leave v unchanged, the INSERT adds v = 2 and
  // the DELETE removes it, leaving a count of 1.
  EXPECT_EQ(connection.Scalar("SELECT COUNT(*) FROM e_hinted"), "1");
}

TEST_F(ErrorsTest, LineNumberCountsFromTheBatchStart) {
  const TsqlResult result =
      RunTsql(port(), {"SELECT 1\nSELECT 2\nSELECT * FROM nosuchtable"}, {"sa", "", "ErrorsTest"});
  // This checks the full form, including the state that the parameterized tsql test leaves open.
  EXPECT_THAT(result.out + result.err, HasSubstr("Msg 208 (severity 16, state 1)"));
  EXPECT_THAT(result.out + result.err, HasSubstr("Line 3"));
}

// Checks that a failure inside a batch ends only that statement, and the statements around it keep
// their effect.
TEST_F(ErrorsTest, ErrorInOneStatementDoesNotUndoTheEarlierOnes) {
  OdbcTestConnection connection(port(), {"sa", "", "ErrorsTest"});
  connection.Exec("CREATE TABLE e_partial (id int NOT NULL PRIMARY KEY)");
  // The second INSERT breaks the primary key and the driver throws, but the first and third
  // INSERTs both stand: ids 1 and 2, for a count of "2".
  EXPECT_THROW(connection.Exec("INSERT INTO e_partial VALUES (1)\n"
                               "INSERT INTO e_partial VALUES (1)\n"
                               "INSERT INTO e_partial VALUES (2)"),
               OdbcError);
  // A constraint violation ends only its statement: SQL Server runs on.
  EXPECT_EQ(connection.Scalar("SELECT COUNT(*) FROM e_partial"), "2");
}

}  // namespace
}  // namespace standin_test
