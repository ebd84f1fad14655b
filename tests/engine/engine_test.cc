// The engine on its own: statements in, the response SQL Server would give out.
#include "engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "recording_sink.h"

namespace standin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fixture giving each test a fresh engine with its own temporary directory and a default session
// already switched to a new database named jail; tests that need more than one client open further
// sessions with Open and pass them to Run.
class EngineTest : public ::testing::Test {
 protected:
  // The steps run in a fixed order: the engine must exist before Open, and the database is created
  // and selected through the default session, so every later Run on that session starts in jail.
  void SetUp() override {
    // mkdtemp fills in the trailing six X characters in place, so the pattern must be a writable
    // buffer that ends in exactly XXXXXX, which pattern.data() provides.
    std::string pattern = (std::filesystem::temp_directory_path() / "engine_test_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    // Two logins are configured, sa with an empty password and Clerk with pw; LoginFailures uses
    // both.
    engine_ = std::make_unique<Engine>(EngineOptions{dir_, {{"sa", ""}, {"Clerk", "pw"}}, "TEST"});
    // An empty database name leaves the session wherever the engine puts a new login; the USE in
    // the next batch then moves it to jail.
    session_ = Open();
    Run("CREATE DATABASE jail; USE jail");
  }
  // The session is dropped before the engine that opened it, and only then is the directory
  // removed along with everything the engine wrote there.
  void TearDown() override {
    session_.reset();
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Logs in as sa with an empty password. The database argument names the session's starting
  // database, and the caller owns the returned session.
  std::unique_ptr<Session> Open(const std::string& database = "") {
    return engine_->Open(LoginRequest{"sa", "", database, "test", "host", ""});
  }
  // Runs one batch on the given session, or on the default one when none is given, and returns the
  // sink's record of it. Judging by the expected strings, that record has one line per event:
  // "columns:", "row:", "msg number,severity,state,line n:" and "done ...".
  std::string Run(const std::string& sql, Session* session = nullptr) {
    // A fresh sink for each call, so the text holds only this batch's response.
    test::RecordingSink sink;
    (session ? session : session_.get())->Batch(sql, sink);
    return sink.Text();
  }

  // DatabasesPersistAcrossRestarts opens a second engine on this same path.
  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
  // Declared after engine_, so members are destroyed in reverse order and the session still goes
  // before the engine, even without TearDown.
  std::unique_ptr<Session> session_;
};

// One parameterised check. setup runs as its own batch and its response is ignored; then sql runs,
// and its whole response must contain expected.
struct Case {
  std::string name;
  std::string setup;
  std::string sql;
  std::string expected;  // a line (or part of one) of the response
};

// gtest calls this PrintTo, found by argument-dependent lookup, whenever a parameter appears in a
// message, so a failure shows the case name instead of a byte dump of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Joins the fixture to the Case parameter, so each instantiated case gets its own engine and
// directory.
class ResponseTest : public EngineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ResponseTest, Contains) {
  const Case& c = GetParam();
  // A setup that fails is not reported here; it shows up only as a mismatch in the check below.
  if (!c.setup.empty()) Run(c.setup);
  // expected may cover several lines: "[ decimal(2,1)]\nrow: '1.5'" requires the row line to
  // follow the columns line directly.
  EXPECT_THAT(Run(c.sql), HasSubstr(c.expected));
}

// Column metadata. Each bracket is [name type], with "null" added when the column can be null; an
// unnamed expression has an empty name, so SELECT 1 gives "[ int]". SUM over a nullable int column
// gives "[ int null]", and 7.0 / 2 gives decimal(7,6) with the value '3.500000'.
const std::vector<Case> kTypes{
    {"IntLiteral", "", "SELECT 1", "columns: [ int]"},
    {"StringLiteral", "", "SELECT 'abc'", "[ varchar(3)]"},
    {"UnicodeLiteral", "", "SELECT N'abc'", "[ nvarchar(3)]"},
    {"DecimalLiteral", "", "SELECT 1.5", "[ decimal(2,1)]\nrow: '1.5'"},
    {"Count", "", "SELECT COUNT(*) AS n", "[n int]"},
    {"CountBig", "", "SELECT COUNT_BIG(*)", "[ bigint]"},
    {"GetDate", "", "SELECT GETDATE()", "[ datetime]"},
    {"Spid", "", "SELECT @@SPID", "[ smallint]"},
    {"DbName", "", "SELECT DB_NAME()", "[ nvarchar(128)]\nrow: 'jail'"},
    {"DeclaredColumns", "CREATE TABLE t (a char(4), b decimal(9,2) NOT NULL, c money, d datetime)",
     "SELECT * FROM t", "[a char(4) null] [b decimal(9,2)] [c money null] [d datetime null]"},
    {"SumOfInt", "CREATE TABLE t (a int); INSERT t VALUES (1), (2)", "SELECT SUM(a) FROM t",
     "[ int null]\nrow: 3"},
    {"DecimalDivision", "", "SELECT 7.0 / 2", "[ decimal(7,6)]\nrow: '3.500000'"},
    {"AliasNamesColumn", "", "SELECT x = 1, 2 AS y", "[x int] [y int]"},
};
// The generator uses Case::name as the test name, so gtest requires names that are unique within
// each list and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, ResponseTest, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return info.param.name; });

// How stored values read back. char(4) pads 'ab' to 'ab  '; datetime moves .002 to .003; money
// shows 12.3 as '12.3000'; IDENTITY(10,5) yields 10 and then 15. In DayMonthOrder the SET
// DATEFORMAT runs in an earlier batch and still governs the next one, so session settings outlast
// a batch.
const std::vector<Case> kValues = {
    {"CharIsPadded", "CREATE TABLE t (a char(4)); INSERT t VALUES ('ab')", "SELECT a FROM t",
     "row: 'ab  '"},
    {"StringIntoInt", "CREATE TABLE t (a int); INSERT t VALUES ('12')", "SELECT a FROM t",
     "row: 12"},
    {"UsDateWithAmPm", "CREATE TABLE t (d datetime); INSERT t VALUES ('12/10/2026 6:09:09 PM')",
     "SELECT d FROM t", "row: '2026-12-10 18:09:09.000'"},
    {"IsoDate", "CREATE TABLE t (d datetime); INSERT t VALUES ('2026-12-10T18:09:09.123')",
     "SELECT d FROM t", "row: '2026-12-10 18:09:09.123'"},
    {"CompactDate", "CREATE TABLE t (d datetime); INSERT t VALUES ('20261210')", "SELECT d FROM t",
     "row: '2026-12-10 00:00:00.000'"},
    {"DatetimeRoundsToTicks", "", "SELECT CAST('2026-12-10 10:00:00.002' AS datetime)",
     "row: '2026-12-10 10:00:00.003'"},
    {"DayMonthOrder", "SET DATEFORMAT dmy", "SELECT CAST('10/12/2026' AS datetime)",
     "row: '2026-12-10 00:00:00.000'"},
    {"MoneyHasFourDecimals", "CREATE TABLE t (m money); INSERT t VALUES (12.3)", "SELECT m FROM t",
     "row: '12.3000'"},
    {"VarcharLosesNonLatin", "CREATE TABLE t (v varchar(10), n nvarchar(10))",
     "INSERT t VALUES (N'aΩb', N'aΩb'); SELECT v, n FROM t", "row: 'a?b' 'aΩb'"},
    {"IdentityCounts",
     "CREATE TABLE t (id int IDENTITY(10,5), v int); INSERT t (v) VALUES (1); INSERT t (v) VALUES "
     "(2)",
     "SELECT id FROM t ORDER BY id", "row: 10\nrow: 15"},
    {"DefaultFillsIn", "CREATE TABLE t (id int, v int DEFAULT 7); INSERT t (id) VALUES (1)",
     "SELECT v FROM t", "row: 7"},
    {"Guid", "CREATE TABLE t (g uniqueidentifier)",
     "INSERT t VALUES ('6f9619ff-8b86-d011-b42d-00c04fc964ff'); SELECT g FROM t",
     "row: '6F9619FF-8B86-D011-B42D-00C04FC964FF'"},
};
INSTANTIATE_TEST_SUITE_P(Values, ResponseTest, ::testing::ValuesIn(kValues),
                         [](const auto& info) { return info.param.name; });

// Comparisons ignore case and trailing blanks but not accents. Of 'Smith', 'SMITH ' and 'x', two
// equal 'smith'; 'Zoë' matches 'ZOË' but not 'ZOE'. In DuplicateKeyIgnoresCase, 'AB' collides with
// 'ab', and the expected text stops at 'PK__t__', so the rest of the constraint name is not
// checked.
const std::vector<Case> kCollation = {
    {"CaseIgnored", "CREATE TABLE t (v varchar(10)); INSERT t VALUES ('Smith'), ('SMITH '), ('x')",
     "SELECT COUNT(*) FROM t WHERE v = 'smith'", "row: 2"},
    {"LatinLettersFold", "CREATE TABLE t (v varchar(10)); INSERT t VALUES ('Zoë')",
     "SELECT COUNT(*) FROM t WHERE v = 'ZOË'", "row: 1"},
    {"AccentsCount", "CREATE TABLE t (v varchar(10)); INSERT t VALUES ('Zoë')",
     "SELECT COUNT(*) FROM t WHERE v = 'ZOE'", "row: 0"},
    {"LikeIgnoresCase", "CREATE TABLE t (v varchar(10)); INSERT t VALUES ('Smith')",
     "SELECT COUNT(*) FROM t WHERE v LIKE 'sM[a-j]%'", "row: 1"},
    {"OrderIgnoresCase", "CREATE TABLE t (v varchar(10)); INSERT t VALUES ('b'), ('A'), ('c')",
     "SELECT v FROM t ORDER BY v", "row: 'A'\nrow: 'b'\nrow: 'c'"},
    {"DuplicateKeyIgnoresCase", "CREATE TABLE t (k varchar(5) PRIMARY KEY); INSERT t VALUES ('ab')",
     "INSERT t VALUES ('AB')",
     "msg 2627,14,1,line 1: Violation of PRIMARY KEY constraint 'PK__t__"},
    // An accented letter sorts with its base letter wherever it stands: first,
    // after an ASCII prefix, or in the longer of two texts equal up to the
    // shorter's end (which is shorter in characters, whatever its bytes).
    {"AccentsSortWithTheirLetter",
     "CREATE TABLE t (v varchar(10)); INSERT t VALUES ('EB'), ('ÉA'), ('xEb'), ('xÉa'), ('ab'), "
     "('abé'), ('abC'), ('aé'), ('ad ')",
     "SELECT v FROM t ORDER BY v",
     "row: 'ab'\nrow: 'abC'\nrow: 'abé'\nrow: 'ad '\nrow: 'aé'\nrow: 'ÉA'\nrow: 'EB'\nrow: "
     "'xÉa'\nrow: 'xEb'"},
    {"KeysEqualUpToCaseAndBlanks",
     "CREATE TABLE t (k varchar(10) PRIMARY KEY); INSERT t VALUES ('2026000001'), ('x_Y')",
     "SELECT COUNT(*) FROM t WHERE k IN ('2026000001  ', 'X_y', '2026000001a', '202600000')",
     "row: 2"},
};
// Trace of KeysEqualUpToCaseAndBlanks: of the four IN values, '2026000001  ' matches through
// trailing blanks and 'X_y' through case. '2026000001a' has an extra character and '202600000' is
// one digit short, so the count is 2.
INSTANTIATE_TEST_SUITE_P(Collation, ResponseTest, ::testing::ValuesIn(kCollation),
                         [](const auto& info) { return info.param.name; });

// DATEADD of -30 minutes from 00:10 crosses midnight to 23:40 the day before. DATEDIFF in days
// counts the date boundaries crossed, so 23:59 on the 1st to 00:01 on the 10th gives 9. January 31
// plus one month clamps to February 28, and setting 'abcd' into varchar(3) keeps 'abc'.
const std::vector<Case> kStatements = {
    {"DateAdd", "", "SELECT DATEADD(minute, -30, '2026-12-10 00:10:00')",
     "row: '2026-12-09 23:40:00.000'"},
    {"DateDiff", "", "SELECT DATEDIFF(day, '2026-12-01 23:59', '2026-12-10 00:01')", "row: 9"},
    {"MonthEndClamps", "", "SELECT DATEADD(month, 1, CAST('2026-01-31' AS datetime))",
     "row: '2026-02-28 00:00:00.000'"},
    {"Variables", "", "DECLARE @n int = 5, @s varchar(3); SET @s = 'abcd'; SELECT @n + 1, @s",
     "row: 6 'abc'"},
    {"Print", "", "PRINT 'synchronised ' + 'x'", "msg 0,0,1,line 1: synchronised x"},
    {"Raiserror", "", "RAISERROR('no %s here', 16, 2, 'lock')",
     "msg 50000,16,2,line 1: no lock here\ndone error"},
    {"SysTables", "CREATE TABLE CFG (a int)", "SELECT name FROM sys.tables WHERE name = 'cfg'",
     "row: 'CFG'"},
    {"ObjectId", "CREATE TABLE CFG (a int)",
     "IF OBJECT_ID('cfg') IS NOT NULL DROP TABLE cfg; SELECT COUNT(*) FROM sys.tables", "row: 0"},
    {"UnionTypesAroundNull", "", "SELECT 'x' AS b UNION ALL SELECT NULL", "[b varchar(1) null]"},
    {"ExactMoney", "", "SELECT CAST(-922337203685477.5808 AS money)",
     "row: '-922337203685477.5808'"},
    {"DecimalRoundsHalfUp", "", "SELECT CAST(1.005 AS numeric(5,2))", "row: '1.01'"},
    {"CorrelatedSubquery", "CREATE TABLE t (a int); INSERT t VALUES (1), (2), (3)",
     "SELECT a FROM t o WHERE EXISTS (SELECT * FROM t i WHERE i.a = o.a + 1) ORDER BY a DESC",
     "row: 2\nrow: 1\ndone 2"},
    {"UpdateFromJoin",
     "CREATE TABLE a (k int, v int); CREATE TABLE b (k int, w int); INSERT a VALUES (1, 0), (2, "
     "0); "
     "INSERT b VALUES (1, 10)",
     "UPDATE x SET v = b.w FROM a x JOIN b ON x.k = b.k; SELECT v FROM a ORDER BY k",
     "done 1\ncolumns: [v int null]\nrow: 10\nrow: 0"},
    {"DeleteFromJoin",
     "CREATE TABLE a (k int); CREATE TABLE b (k int); INSERT a VALUES (1), (2); INSERT b VALUES "
     "(2)",
     "DELETE a FROM a JOIN b ON a.k = b.k; SELECT k FROM a",
     "done 1\ncolumns: [k int null]\nrow: 1\n"},
    {"TruncateRestartsIdentity",
     "CREATE TABLE t (id int IDENTITY, v int); INSERT t (v) VALUES (1), (2); TRUNCATE TABLE t",
     "INSERT t (v) VALUES (3); SELECT id FROM t", "row: 1\ndone 1"},
    {"ConvertStyles", "",
     "SELECT CONVERT(varchar(10), CAST('2026-12-10 18:09' AS datetime), 101), "
     "CONVERT(varchar(19), CAST('2026-12-10 18:09' AS datetime), 120), "
     "CONVERT(datetime, '10/12/2026', 103)",
     "row: '12/10/2026' '2026-12-10 18:09:00' '2026-12-10 00:00:00.000'"},
    {"BestRowIdentifier", "CREATE TABLE t (id int PRIMARY KEY, v varchar(5))",
     "EXEC sp_special_columns t", "row: 0 'id' 4 'int' 10 4 0 1"},
    {"SelectInto", "CREATE TABLE t (a int, b varchar(5)); INSERT t VALUES (1, 'x')",
     "SELECT a, b + '!' AS c INTO #copy FROM t; SELECT * FROM #copy",
     "columns: [a int null] [c varchar(6) null]\nrow: 1 'x!'"},
    {"AlterTableAdd", "CREATE TABLE t (a int); INSERT t VALUES (1)",
     "ALTER TABLE t ADD b int NOT NULL DEFAULT 7, c varchar(5); SELECT * FROM t",
     "columns: [a int null] [b int] [c varchar(5) null]\nrow: 1 7 NULL"},
    {"CorrelatedUpdate",
     "CREATE TABLE c (id int, free bit); CREATE TABLE i (id int); INSERT c VALUES (1, 1), (2, 1); "
     "INSERT i VALUES (1)",
     "UPDATE c SET free = CASE WHEN EXISTS (SELECT 1 FROM i WHERE i.id = c.id) THEN 0 ELSE 1 END; "
     "SELECT free FROM c ORDER BY id",
     "row: 0\nrow: 1"},
    {"DbId", "", "IF DB_ID('jail') IS NOT NULL PRINT 'there'; SELECT DB_ID('nothere')",
     "msg 0,0,1,line 1: there\ndone\ncolumns: [ smallint null]\nrow: NULL"},
    {"StatementAfterAnUnaliasedColumn", "", "SELECT 1\nWAITFOR DELAY '00:00:00'\nSELECT 2",
     "row: 2"},
    {"ImplicitTransactions", "SET IMPLICIT_TRANSACTIONS ON; CREATE TABLE t (a int)",
     "SELECT @@TRANCOUNT", "row: 1"},
    {"TopInASubqueryTakesKeyOrder",
     "CREATE TABLE t (k varchar(5) PRIMARY KEY, v int); INSERT t VALUES ('c', 30), ('a', 10), "
     "('b', 20)",
     "SELECT k FROM t WHERE v IN (SELECT TOP 1 v FROM t)", "row: 'a'"},
};
// Traces: in CorrelatedSubquery, only 1 and 2 have a successor in t, so descending order gives 2,
// then 1, then "done 2". Casting 1.005 to numeric(5,2) gives 1.01. TOP 1 without ORDER BY must
// pick v = 10, the row with the lowest key 'a', not the first row inserted.
INSTANTIATE_TEST_SUITE_P(Statements, ResponseTest, ::testing::ValuesIn(kStatements),
                         [](const auto& info) { return info.param.name; });

// Error responses. Each message line gives number, severity, state and batch line; NotNull expects
// message 515, then 3621, then "done error". 'ab   ' fits varchar(2) because only blanks are lost.
// The long names are 132 and 117 characters including their # signs. KillSelf expects the default
// session in a fresh engine to be spid 51.
const std::vector<Case> kErrors = {
    {"Syntax", "", "SELECT FROM", "msg 156,15,1,line 1: Incorrect syntax near the keyword 'FROM'."},
    {"SyntaxLine", "", "SELECT 1\nSELECT 2 +", "line 2"},
    {"Column", "CREATE TABLE t (a int)", "SELECT b FROM t",
     "msg 207,16,1,line 1: Invalid column name 'b'."},
    {"Object", "", "SELECT * FROM dbo.nothere",
     "msg 208,16,1,line 1: Invalid object name 'dbo.nothere'."},
    {"Exists", "CREATE TABLE t (a int)", "CREATE TABLE T (b int)",
     "msg 2714,16,6,line 1: There is already an object named 'T' in the database."},
    {"DropMissing", "", "DROP TABLE nothere",
     "msg 3701,11,5,line 1: Cannot drop the table 'nothere', because it does not exist or you do "
     "not have permission."},
    {"UseMissing", "", "USE nodb",
     "msg 911,16,1,line 1: Database 'nodb' does not exist. Make sure that the name is entered "
     "correctly."},
    {"DatabaseExists", "", "CREATE DATABASE JAIL",
     "msg 1801,16,3,line 1: Database 'JAIL' already exists. Choose a different database name."},
    {"NotNull", "CREATE TABLE t (a int NOT NULL, b int)", "INSERT t (b) VALUES (1)",
     "msg 515,16,2,line 1: Cannot insert the value NULL into column 'a', table 'jail.dbo.t'; "
     "column does not allow nulls. INSERT fails.\nmsg 3621,0,0,line 1: The statement has been "
     "terminated.\ndone error"},
    {"Truncated", "CREATE TABLE t (a varchar(2))", "INSERT t VALUES ('abc')",
     "msg 8152,16,14,line 1: String or binary data would be truncated.\nmsg 3621"},
    {"TrailingBlanksMayBeCut", "CREATE TABLE t (a varchar(2))", "INSERT t VALUES ('ab   ')",
     "done 1"},
    {"BadInt", "CREATE TABLE t (a int)", "INSERT t VALUES ('x')",
     "msg 245,16,1,line 1: Conversion failed when converting the varchar value 'x' to data type "
     "int."},
    {"BadDate", "", "SELECT CAST('garbage' AS datetime)",
     "msg 241,16,1,line 1: Conversion failed when converting date and/or time from character "
     "string."},
    {"DateOutOfRange", "", "SELECT CAST('13/13/2026' AS datetime)",
     "msg 242,16,3,line 1: The conversion of a varchar data type to a datetime data type resulted "
     "in an out-of-range value."},
    {"LongIdentifier", "", "SELECT * FROM [##" + std::string(130, 'x') + "]",
     "msg 103,15,4,line 1: The identifier that starts with '##xxx"},
    {"LongLocalTemp", "", "CREATE TABLE #" + std::string(116, 'y') + " (a int)",
     "msg 193,15,1,line 1: The object or column name starting with '#yyy"},
    {"KillSelf", "", "KILL 51", "msg 6104,16,1,line 1: Cannot use KILL to kill your own process."},
    {"KillUnknown", "", "KILL 999",
     "msg 6106,16,2,line 1: Process ID 999 is not an active process ID."},
    {"UnknownType", "", "SELECT CAST(1 AS nosuch)",
     "msg 243,16,1,line 1: Type nosuch is not a defined system type."},
    {"UnknownProcedure", "", "EXEC sp_nothing",
     "msg 2812,16,62,line 1: Could not find stored procedure 'sp_nothing'."},
};
INSTANTIATE_TEST_SUITE_P(Errors, ResponseTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return info.param.name; });

// The duplicate key on the second line fails only that statement; the third insert still runs, so
// the table ends with rows 1 and 2.
TEST_F(EngineTest, StatementErrorsLetTheBatchGoOn) {
  Run("CREATE TABLE t (a int PRIMARY KEY)");
  std::string out = Run("INSERT t VALUES (1)\nINSERT t VALUES (1)\nINSERT t VALUES (2)");
  EXPECT_THAT(out, HasSubstr("msg 2627,14,1,line 2"));
  EXPECT_THAT(Run("SELECT COUNT(*) FROM t"), HasSubstr("row: 2"));
}

// A missing object on the second line ends the batch: SELECT 1 has already answered, but SELECT 3
// never runs.
TEST_F(EngineTest, NameErrorsEndTheBatch) {
  std::string out = Run("SELECT 1\nSELECT * FROM nothere\nSELECT 3");
  EXPECT_THAT(out, HasSubstr("msg 208,16,1,line 2"));
  EXPECT_THAT(out, Not(HasSubstr("row: 3")));
}

// Exact match: the column header has already gone out before the failing value, and the response
// ends with "done error" and nothing from SELECT 2.
TEST_F(EngineTest, ConversionErrorsEndTheBatch) {
  EXPECT_EQ(Run("SELECT CAST('x' AS int)\nSELECT 2"),
            "columns: [ int null]\nmsg 245,16,1,line 1: Conversion failed when converting the "
            "varchar value 'x' to data type int.\ndone error\n");
}

// Each Open must throw ServerError; FAIL is reached only if it returns. A wrong password yields
// the single message 18456. CLERK with the right password and an unknown database yields 4060
// first and then 18456.
TEST_F(EngineTest, LoginFailures) {
  try {
    engine_->Open(LoginRequest{"sa", "wrong", "", "", "", ""});
    FAIL();
  } catch (const ServerError& e) {
    ASSERT_EQ(e.messages().size(), 1u);
    EXPECT_EQ(e.messages()[0].number, 18456);
    EXPECT_EQ(e.messages()[0].text, "Login failed for user 'sa'.");
  }
  try {
    engine_->Open(LoginRequest{"CLERK", "pw", "nodb", "", "", ""});
    FAIL();
  } catch (const ServerError& e) {
    ASSERT_EQ(e.messages().size(), 2u);
    EXPECT_EQ(e.messages()[0].number, 4060);
    EXPECT_EQ(e.messages()[1].number, 18456);
  }
}

// The value travels as nvarchar '18', but the declaration "@P1 int" types it, so k = @P1 compares
// it with the int column and finds the row 18, 'b'. The last field is false for an input
// parameter; sp_prepare below sets it to true for its output handle.
TEST_F(EngineTest, ParametersOfExecuteSqlAreTyped) {
  Run("CREATE TABLE t (k int, v varchar(10)); INSERT t VALUES (17, 'a'), (18, 'b')");
  test::RecordingSink sink;
  SqlType nvarchar{TypeId::NVarChar, 4000};
  session_->Rpc("sp_executesql",
                {{"", nvarchar, std::string("SELECT v FROM t WHERE k = @P1"), false},
                 {"", nvarchar, std::string("@P1 int"), false},
                 {"@P1", nvarchar, std::string("18"), false}},
                sink);
  EXPECT_EQ(sink.Text(), "columns: [v varchar(10) null]\nrow: 'b'\ndone 1\nstatus 0\n");
}

// The first two arguments are read by position whatever they are named, even when a name is empty,
// differs in case, or is the same as the statement's own variable, as in the last two namings.
TEST_F(EngineTest, ExecuteSqlTakesItsFirstTwoArgumentsByPosition) {
  Run("CREATE TABLE t (k int, v varchar(10)); INSERT t VALUES (17, 'a'), (18, 'b')");
  SqlType nvarchar{TypeId::NVarChar, 4000};
  // The names clients give the statement and the declaration, and the
  // statement's own parameter, which may share a name with either.
  const struct {
    const char* statement;
    const char* declaration;
    const char* variable;
  } namings[] = {{"", "", "@k"},
                 {"@stmt", "@params", "@k"},
                 {"@statement", "@params", "@k"},
                 {"@STATEMENT", "@parameters", "@k"},
                 {"@stmt", "@params", "@stmt"},
                 {"", "", "@params"}};
  // Each naming gets a fresh sink, and a failure prints all three names so the failing naming can
  // be told apart.
  for (const auto& n : namings) {
    test::RecordingSink sink;
    const std::string v = n.variable;
    session_->Rpc("sp_executesql",
                  {{n.statement, nvarchar, "SELECT v FROM t WHERE k = " + v, false},
                   {n.declaration, nvarchar, v + " int", false},
                   {v, nvarchar, std::string("18"), false}},
                  sink);
    EXPECT_EQ(sink.Text(), "columns: [v varchar(10) null]\nrow: 'b'\ndone 1\nstatus 0\n")
        << n.statement << " " << n.declaration << " " << n.variable;
  }
}

// sp_prepare takes the output handle, then the declaration, then the statement, then the int 1.
// Its response carries the result's columns and "output @handle = 1". sp_execute then passes
// handle 1 with the value 17 and must get 'a'; this works only if the first handle in a fresh
// session is 1.
TEST_F(EngineTest, PreparedStatementsRunWithNewValues) {
  Run("CREATE TABLE t (k int, v varchar(10)); INSERT t VALUES (17, 'a'), (18, 'b')");
  SqlType int_type{TypeId::Int};
  SqlType nvarchar{TypeId::NVarChar, 4000};
  test::RecordingSink prepare;
  session_->Rpc("sp_prepare",
                {{"@handle", int_type, Value{}, true},
                 {"", nvarchar, std::string("@P1 int"), false},
                 {"", nvarchar, std::string("SELECT v FROM t WHERE k = @P1"), false},
                 {"", int_type, std::int64_t{1}, false}},
                prepare);
  EXPECT_THAT(prepare.Text(), HasSubstr("columns: [v varchar(10) null]"));
  EXPECT_THAT(prepare.Text(), HasSubstr("output @handle = 1"));
  test::RecordingSink execute;
  session_->Rpc("sp_execute",
                {{"", int_type, std::int64_t{1}, false}, {"", int_type, std::int64_t{17}, false}},
                execute);
  EXPECT_EQ(execute.Text(), "columns: [v varchar(10) null]\nrow: 'a'\ndone 1\nstatus 0\n");
}

// A global temp table created by another session under a three-part tempdb name is visible to the
// default session under a different case and through tempdb.., and creating it again fails with
// 2714. It disappears once the creating session is destroyed.
TEST_F(EngineTest, GlobalTempTablesAreSharedAndEndWithTheirSession) {
  auto other = Open("jail");
  Run("CREATE TABLE [tempdb].[dbo].[##LOCK-JAIL.CFGPROPL.42] (UniqueKey varchar(22))", other.get());
  EXPECT_THAT(Run("CREATE TABLE [##LOCK-JAIL.CFGPROPL.42] (x int)"), HasSubstr("msg 2714"));
  EXPECT_THAT(Run("SELECT * FROM tempdb..[##lock-jail.cfgpropl.42]"), HasSubstr("done 0"));
  other.reset();
  EXPECT_THAT(Run("SELECT * FROM [##LOCK-JAIL.CFGPROPL.42]"), HasSubstr("msg 208"));
}

// The same #work name in two sessions makes two separate tables: each session sees only its own
// column and row.
TEST_F(EngineTest, LocalTempTablesArePrivate) {
  auto other = Open("jail");
  Run("CREATE TABLE #work (a int); INSERT #work VALUES (1)");
  EXPECT_THAT(Run("SELECT * FROM #work", other.get()), HasSubstr("msg 208"));
  EXPECT_THAT(
      Run("CREATE TABLE #work (b int); INSERT #work VALUES (2); SELECT b FROM #work", other.get()),
      HasSubstr("row: 2"));
  EXPECT_THAT(Run("SELECT a FROM #work"), HasSubstr("row: 1"));
}

// The default session's open transaction holds the row, so the other session's update waits.
// LOCK_TIMEOUT 200, set in the same batch, ends that wait with 1222 no sooner than 200 ms. After
// COMMIT the same update goes through.
TEST_F(EngineTest, LockTimeoutEndsTheWait) {
  auto other = Open("jail");
  Run("CREATE TABLE t (a int); INSERT t VALUES (1)");
  Run("BEGIN TRAN; UPDATE t SET a = 2");
  auto start = std::chrono::steady_clock::now();
  std::string out = Run("SET LOCK_TIMEOUT 200; UPDATE t SET a = 3", other.get());
  EXPECT_THAT(out, HasSubstr("msg 1222,16,51,line 1: Lock request time out period exceeded."));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  Run("COMMIT");
  EXPECT_THAT(Run("UPDATE t SET a = 3", other.get()), HasSubstr("done 1"));
}

// KILL with the victim's spid answers with a bare "done" and calls the victim's handler before Run
// returns. The victim's ##victims table lasts until the victim is destroyed.
TEST_F(EngineTest, KillEndsTheOtherSession) {
  auto victim = Open("jail");
  Run("CREATE TABLE ##victims (a int)", victim.get());
  bool called = false;
  victim->SetKillHandler([&] { called = true; });
  EXPECT_EQ(Run("KILL " + std::to_string(victim->Spid())), "done\n");
  EXPECT_TRUE(called);
  victim.reset();
  EXPECT_THAT(Run("SELECT * FROM ##victims"), HasSubstr("msg 208"));
}

// The 100 ms sleep gives the other session time to block on the lock held by the uncommitted
// insert. Interrupt from this thread then ends its batch with just "done cancelled", and ROLLBACK
// afterwards releases the lock.
TEST_F(EngineTest, InterruptStopsAWaitingStatement) {
  auto other = Open("jail");
  Run("CREATE TABLE t (a int)");
  Run("BEGIN TRAN; INSERT t VALUES (1)");
  std::string out;
  std::thread waiting([&] { out = Run("UPDATE t SET a = 2", other.get()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  other->Interrupt();
  waiting.join();
  EXPECT_EQ(out, "done cancelled\n");
  Run("ROLLBACK");
}

// Four threads run 25 rounds each, so the counter must reach 100 if no increment is lost. Creating
// the global temp table serves as a lock: while one session holds it, the others get 2714.
// locks_held is raised after a successful create and lowered before the drop, so any two holders
// at once count as an overlap.
TEST_F(EngineTest, ConcurrentSessionsNeitherLoseUpdatesNorShareALock) {
  Run("CREATE TABLE counter (n int); INSERT counter VALUES (0)");
  constexpr int kThreads = 4, kRounds = 25;
  std::atomic<int> locks_held{0}, overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      auto session = Open("jail");
      for (int i = 0; i < kRounds; ++i) {
        Run("UPDATE counter SET n = n + 1", session.get());
        std::string created = Run("CREATE TABLE [##LOCK-JAIL.CFG.1] (k varchar(5))", session.get());
        // Only this exact text counts as taking the lock; every other response must be the 2714
        // collision.
        if (created == "done\n") {
          if (++locks_held > 1) ++overlaps;
          --locks_held;
          Run("DROP TABLE [##LOCK-JAIL.CFG.1]", session.get());
        } else {
          EXPECT_THAT(created, HasSubstr("msg 2714")) << created;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_THAT(Run("SELECT n FROM counter"),
              HasSubstr("row: " + std::to_string(kThreads * kRounds)));
  // Every holder dropped the table, so none may remain.
  EXPECT_THAT(Run("SELECT * FROM [##LOCK-JAIL.CFG.1]"), HasSubstr("msg 208"));
}

// A one-minute WAITFOR, interrupted after about 100 ms, ends the batch with "done cancelled" and
// no row from SELECT 1. The session stays usable, as SELECT 2 shows.
TEST_F(EngineTest, InterruptEndsAWaitFor) {
  std::string out;
  std::thread waiting([&] { out = Run("WAITFOR DELAY '00:01:00'\nSELECT 1"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session_->Interrupt();
  waiting.join();
  EXPECT_EQ(out, "done cancelled\n");
  EXPECT_THAT(Run("SELECT 2"), HasSubstr("row: 2"));
}

// Fourteen databases, each created, selected and filled in its own batch. Each marker is then read
// through a Site<i>..Marker name from the session's last database, so all of them must stay
// reachable at once.
TEST_F(EngineTest, ManyDatabasesStayReachable) {
  for (int i = 1; i <= 14; ++i) {
    std::string n = std::to_string(i);
    Run("CREATE DATABASE Site" + n + "; USE Site" + n + "; CREATE TABLE Marker (n int); " +
        "INSERT Marker VALUES (" + n + ")");
  }
  for (int i = 1; i <= 14; ++i)
    EXPECT_THAT(Run("SELECT n FROM Site" + std::to_string(i) + "..Marker"),
                HasSubstr("row: " + std::to_string(i)));
}

// The new engine gets only the directory. The permanent table and its row must come back, reached
// through a differently cased database name, but the global temp table must not.
TEST_F(EngineTest, DatabasesPersistAcrossRestarts) {
  Run("CREATE TABLE kept (a varchar(5) PRIMARY KEY); INSERT kept VALUES ('x')");
  Run("CREATE TABLE ##gone (a int)");
  // The session goes first, because assigning engine_ destroys the old engine.
  session_.reset();
  engine_ = std::make_unique<Engine>(EngineOptions{dir_});
  session_ = Open("JAIL");
  EXPECT_THAT(Run("SELECT a FROM kept"), HasSubstr("row: 'x'"));
  EXPECT_THAT(Run("SELECT * FROM ##gone"), HasSubstr("msg 208"));
}

}  // namespace
}  // namespace standin
