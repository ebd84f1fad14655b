// Typed parameters as the driver sends them: through sp_executesql for a
// direct execution, through sp_prepare/sp_prepexec and sp_execute for a
// prepared statement run several times.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "odbc_test_connection.h"
#include "standin_server.h"

namespace standin_test {
namespace {

using ::testing::HasSubstr;

// One server and one database serve the whole suite. Every test sees tables and trace lines left
// by earlier ones, so tests use distinct table names and count trace lines relative to a snapshot.
class ParametersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // trace = true is set so traceLines() has lines for TraceLinesWith to search.
    server_ = std::make_unique<StandinServer>(StandinOptions{.trace = true});
    OdbcTestConnection(server_->port()).Exec("CREATE DATABASE ParamTest");
  }
  static void TearDownTestSuite() { server_.reset(); }
  static OdbcTestConnection Connect() {
    return OdbcTestConnection(server_->port(), {"sa", "", "ParamTest"});
  }
  // Returns every trace line recorded so far that contains text, in the order traceLines() gives
  // them. The result covers all tests that have run on this server.
  static std::vector<std::string> TraceLinesWith(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string& line : server_->traceLines()) {
      if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

 private:
  // inline static needs no separate definition; the parameterized subclass below shares this one
  // server.
  static inline std::unique_ptr<StandinServer> server_;
};

// value is bound both as the inserted parameter and as the search value. expected is compared with
// what Scalar returns, with nullopt for NULL.
struct ParamCase {
  const char* name;
  const char* column_type;
  SqlParam value;
  Cell expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ParamCase& c, std::ostream* os) {
  *os << c.name;
}

class TypedParameterTest : public ParametersTest,
                           public ::testing::WithParamInterface<ParamCase> {};

TEST_P(TypedParameterTest, IsStoredAndMatchedByValue) {
  const ParamCase& c = GetParam();
  OdbcTestConnection connection = Connect();
  // Each case gets its own table, named after it, because every case runs against the same
  // database.
  const std::string table = std::string("p_") + c.name;
  connection.Exec("CREATE TABLE " + table + " (id int NOT NULL, v " + c.column_type + " NULL)");
  connection.Exec("INSERT INTO " + table + " (id, v) VALUES (?, ?)", {SqlParam::Int(7), c.value});
  EXPECT_EQ(connection.Scalar("SELECT v FROM " + table + " WHERE id = ?", {SqlParam::Int(7)}),
            c.expected);
  // A NULL cell never equals a parameter, so the second check runs only for non-null values.
  if (c.expected) {
    // The same value as a parameter finds the row again.
    EXPECT_EQ(connection.Scalar("SELECT COUNT(*) FROM " + table + " WHERE v = ?", {c.value}), "1");
  }
}

// 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so the BigInt case
// fails if the value passes through floating point. Money reads back with four decimals (-12.34 as
// -12.3400), and a datetime given as text gains .000. The name lambda makes each case's name part
// of the test name.
INSTANTIATE_TEST_SUITE_P(
    Parameters, TypedParameterTest,
    ::testing::Values(
        ParamCase{"Int", "int", SqlParam::Int(-42), "-42"},
        ParamCase{"BigInt", "bigint", SqlParam::BigInt(9007199254740993), "9007199254740993"},
        ParamCase{"Bit", "bit", SqlParam::Bit(true), "1"},
        ParamCase{"Float", "float", SqlParam::Float(2.5), "2.5"},
        ParamCase{"VarCharLatin1", "varchar(20)", SqlParam::VarChar("Zoë José"), "Zoë José"},
        ParamCase{"VarCharWithQuote", "varchar(20)", SqlParam::VarChar("O'Brien"), "O'Brien"},
        ParamCase{"NVarChar", "nvarchar(20)", SqlParam::NVarChar("Zoë Ωμέγα"), "Zoë Ωμέγα"},
        ParamCase{"NVarCharIntoVarChar", "varchar(20)", SqlParam::NVarChar("Zoë"), "Zoë"},
        ParamCase{"DecimalIntoMoney", "money", SqlParam::Decimal("-12.34", 10, 2), "-12.3400"},
        ParamCase{"Decimal", "decimal(12,4)", SqlParam::Decimal("12345678.1234", 12, 4),
                  "12345678.1234"},
        ParamCase{"TimestampIntoDateTime", "datetime",
                  SqlParam::Timestamp("2025-12-31 23:59:59.997"), "2025-12-31 23:59:59.997"},
        // Before 1753 but after 1600-02-29: the FreeTDS driver miscounts the days of
        // earlier timestamps (integer division of negative years) before sending them.
        ParamCase{"TimestampIntoDateTime2BeforeDateTimesRange", "datetime2(3)",
                  SqlParam::Timestamp("1700-02-28 10:20:30.456"), "1700-02-28 10:20:30.456"},
        ParamCase{"TextIntoDateTime", "datetime", SqlParam::VarChar("2025-06-01 08:30:00"),
                  "2025-06-01 08:30:00.000"},
        ParamCase{"TextIntoInt", "int", SqlParam::VarChar("17"), "17"},
        ParamCase{"VarBinary", "varbinary(8)", SqlParam::VarBinary({0xDE, 0xAD, 0x00, 0x01}),
                  "dead0001"},
        ParamCase{"NullInt", "int", SqlParam::Null(SQL_INTEGER), std::nullopt},
        ParamCase{"NullVarChar", "varchar(10)", SqlParam::Null(SQL_VARCHAR), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParametersTest, DirectExecutionWithParametersGoesThroughSpExecuteSql) {
  OdbcTestConnection connection = Connect();
  EXPECT_EQ(connection.Scalar("SELECT ? + 1 AS next_value", {SqlParam::Int(41)}), "42");
  // The trace is shared with earlier tests, so the newest sp_executesql line belongs to this call.
  const auto lines = TraceLinesWith("rpc sp_executesql:");
  ASSERT_FALSE(lines.empty());
  // The driver's ? appears as @P1 in the statement sent, and the value 41 goes with it.
  EXPECT_THAT(lines.back(), HasSubstr("SELECT @P1 + 1 AS next_value"));
  EXPECT_THAT(lines.back(), HasSubstr("=41"));
}

// sp_executesql reads its first two arguments by position, however a caller
// names them; only the statement's own parameters go by name.
TEST_F(ParametersTest, SpExecuteSqlTakesStatementAndDeclarationByPosition) {
  OdbcTestConnection connection = Connect();
  // In the fourth call the statement declares a parameter that is itself named @stmt. Because the
  // first two arguments go by position, @stmt = 41 binds to the statement, and the answer is still
  // 42. The last call uses the ODBC call escape, with all three values bound as parameters.
  const struct {
    const char* how;
    std::string sql;
    std::vector<SqlParam> params;
  } calls[] = {
      {"EXEC, no names", "EXEC sp_executesql N'SELECT @a + 1', N'@a int', 41", {}},
      {"EXEC, @stmt and @params",
       "EXEC sp_executesql @stmt = N'SELECT @a + 1', @params = N'@a int', @a = 41",
       {}},
      {"EXEC, @statement and @params",
       "EXEC sp_executesql @statement = N'SELECT @a + 1', @params = N'@a int', @a = 41",
       {}},
      {"EXEC, the statement's own @stmt",
       "EXEC sp_executesql N'SELECT @stmt + 1', N'@stmt int', @stmt = 41",
       {}},
      {"RPC by name",
       "{call sp_executesql(?, ?, ?)}",
       {SqlParam::NVarChar("SELECT @a + 1"), SqlParam::NVarChar("@a int"), SqlParam::Int(41)}},
  };
  for (const auto& c : calls) {
    EXPECT_EQ(connection.Scalar(c.sql, c.params), "42") << c.how;
  }
}

TEST_F(ParametersTest, PreparedQueryRunsAgainWithNewValues) {
  OdbcTestConnection connection = Connect();
  connection.Exec("CREATE TABLE lookup (k int NOT NULL PRIMARY KEY, name varchar(20))");
  connection.Exec("INSERT INTO lookup VALUES (1, 'one'), (2, 'two'), (3, 'Zoë')");
  // Counts are taken before preparing, since earlier tests already left such lines in the shared
  // trace.
  const std::size_t prepexec_before = TraceLinesWith("rpc sp_prepexec:").size();
  const std::size_t prepare_before = TraceLinesWith("rpc sp_prepare:").size();
  const std::size_t execute_before = TraceLinesWith("rpc sp_execute:").size();

  OdbcStatement statement = connection.Statement();
  statement.Prepare("SELECT name FROM lookup WHERE k = ?");
  // Keys run out of order. k is the primary key, so each run must give exactly one row, and the
  // second Fetch finds none.
  for (const auto& [key, name] : {std::pair{3, "Zoë"}, {1, "one"}, {2, "two"}}) {
    statement.Execute({SqlParam::Int(key)});
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Text(1), name);
    EXPECT_FALSE(statement.Fetch());
  }

  // One preparation (sp_prepare, or sp_prepexec which also runs it), three runs in all.
  const auto prepexec = TraceLinesWith("rpc sp_prepexec:").size() - prepexec_before;
  const auto prepare = TraceLinesWith("rpc sp_prepare:").size() - prepare_before;
  const auto execute = TraceLinesWith("rpc sp_execute:").size() - execute_before;
  std::string trace;
  // Every rpc line is collected here and printed only when an expectation fails.
  for (const std::string& line : TraceLinesWith(" rpc ")) trace += line + "\n";
  // Two paths pass both checks. sp_prepexec once then sp_execute twice gives 1 + 0 = 1 and 1 + 2 =
  // 3. sp_prepare once then sp_execute three times gives 0 + 1 = 1 and 0 + 3 = 3.
  EXPECT_EQ(prepexec + prepare, 1u) << trace;
  EXPECT_EQ(prepexec + execute, 3u) << trace;
}

TEST_F(ParametersTest, PreparedInsertRunsManyTimes) {
  OdbcTestConnection connection = Connect();
  connection.Exec("CREATE TABLE items (id int NOT NULL PRIMARY KEY, descr varchar(45), qty int)");
  OdbcStatement statement = connection.Statement();
  statement.Prepare("INSERT INTO items (id, descr, qty) VALUES (?, ?, ?)");
  // Every fifth row gets a NULL qty: rows 5, 10, 15 and 20.
  for (int i = 1; i <= 20; ++i) {
    statement.Execute({SqlParam::Int(i), SqlParam::VarChar("item " + std::to_string(i)),
                       i % 5 == 0 ? SqlParam::Null(SQL_INTEGER) : SqlParam::Int(i * 10)});
    EXPECT_EQ(statement.RowCount(), 1);
  }
  const ResultSet result =
      connection.Query("SELECT COUNT(*), SUM(qty), COUNT(qty), MAX(descr) FROM items");
  // 16 of the 20 rows have qty. The sum of i*10 for 1..20 is 2100, minus 500 for the NULL rows,
  // giving 1600. MAX compares text, so "item 9" beats "item 20".
  EXPECT_EQ(result.rows.at(0), (Row{"20", "1600", "16", "item 9"}));
}

TEST_F(ParametersTest, RowCountOfParameterizedUpdate) {
  OdbcTestConnection connection = Connect();
  connection.Exec("CREATE TABLE flags (id int NOT NULL PRIMARY KEY, available bit)");
  connection.Exec("INSERT INTO flags VALUES (1, 0), (2, 0), (3, 1)");
  OdbcStatement statement = connection.Statement();
  // Rows 1 and 2 have available = 0, so two rows change and all three end at 1.
  statement.ExecDirect("UPDATE flags SET available = ? WHERE available = ?",
                       {SqlParam::Bit(true), SqlParam::Bit(false)});
  EXPECT_EQ(statement.RowCount(), 2);
  EXPECT_EQ(connection.Scalar("SELECT COUNT(*) FROM flags WHERE available = 1"), "3");
}

// An assignment counts one row, as every simple assignment does on SQL
// Server; inside a procedure call the client sees that count.
TEST_F(ParametersTest, AssignmentInsideACallCountsOneRow) {
  OdbcTestConnection connection = Connect();
  OdbcStatement statement = connection.Statement();
  // As in the sp_executesql test, a parameterized direct execution is traced as sp_executesql; the
  // count read back is the SET's single row.
  statement.ExecDirect("DECLARE @copy int\nSET @copy = ?", {SqlParam::Int(7)});
  EXPECT_EQ(statement.RowCount(), 1);
  // Without parameters the same count shows inside the batch: @@ROWCOUNT after the SET is 1.
  EXPECT_EQ(connection.Scalar("DECLARE @v int\nSET @v = 5\nSELECT @@ROWCOUNT"), "1");
}

}  // namespace
}  // namespace standin_test
