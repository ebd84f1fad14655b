// Describing a result without producing it, as drivers and tools ask for it:
// SET FMTONLY ON, a prepared statement's columns before it runs, and
// sp_describe_first_result_set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "odbc_test_connection.h"
#include "standin_server.h"

namespace standin_test {
namespace {

using NameList = std::vector<std::string>;

class DescribeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<StandinServer>(StandinOptions{.trace = true});
    OdbcTestConnection connection(server_->port());
    // Connect names DescribeTest as the login's database, so this USE serves only the setup
    // connection.
    connection.Exec("CREATE DATABASE DescribeTest");
    connection.Exec("USE DescribeTest");
    connection.Exec(
        "CREATE TABLE cells (id int NOT NULL PRIMARY KEY, label varchar(20), rate money)");
    // Two rows, ids 1 and 2, are what the COUNT(*) checks below expect.
    connection.Exec("INSERT INTO cells VALUES (1, 'A-1', 2.5), (2, 'B-2', 3)");
  }
  // Resetting the pointer destroys the server after the suite's last test.
  static void TearDownTestSuite() { server_.reset(); }
  static OdbcTestConnection Connect() {
    return OdbcTestConnection(server_->port(), {"sa", "", "DescribeTest"});
  }
  static std::vector<std::string> Names(const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> names;
    for (const ColumnInfo& c : columns) names.push_back(c.name);
    return names;
  }

 private:
  // Being static inline lets the pointer be defined in the class; it is set only between suite
  // setup and teardown.
  static inline std::unique_ptr<StandinServer> server_;
};

// Under FMTONLY a query answers with its columns and no rows, and nothing that
// changes data runs.
TEST_F(DescribeTest, FmtOnlyDescribesAndRunsNothing) {
  OdbcTestConnection connection = Connect();
  OdbcStatement statement = connection.Statement();
  // The UPDATE and the SELECT both run under FMTONLY, and the same batch turns it off again.
  statement.ExecDirect(
      "SET FMTONLY ON\n"
      "UPDATE cells SET label = 'changed'\n"
      "SELECT id, label FROM cells\n"
      "SET FMTONLY OFF");
  ResultSet described;
  // Steps through every result of the batch and keeps the last one that has columns, since the SET
  // and UPDATE statements may give results without them.
  do {
    ResultSet r = statement.FetchAll();
    if (!r.columns.empty()) described = r;
  } while (statement.MoreResults());
  EXPECT_EQ(Names(described.columns), (NameList{"id", "label"}));
  EXPECT_TRUE(described.rows.empty());
  // No row carries the new label, so the UPDATE did not run; a count of 2 shows a plain query
  // returns data again.
  EXPECT_EQ(connection.Scalar("SELECT COUNT(*) FROM cells WHERE label = 'changed'"), "0");
  EXPECT_EQ(connection.Scalar("SELECT COUNT(*) FROM cells"), "2") << "FMTONLY is off again";
}

// A driver asks for a prepared statement's columns before running it; the
// statement may do other things before its query.
TEST_F(DescribeTest, PreparedQueryHasItsColumnsBeforeItRuns) {
  OdbcTestConnection connection = Connect();
  // Each case pairs a statement with the column names a driver should see from Prepare alone.
  const struct {
    const char* sql;
    NameList names;
  } cases[] = {
      {"SELECT id, label, rate FROM cells", {"id", "label", "rate"}},
      {"SELECT id AS cell, rate * 2 AS doubled FROM cells WHERE label <> ?", {"cell", "doubled"}},
      {"SET NOCOUNT ON\nSELECT label FROM cells WHERE id = ?", {"label"}},
      {"DECLARE @n int = 1\nUPDATE cells SET rate = rate WHERE id = @n\nSELECT id FROM cells",
       {"id"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    OdbcStatement statement = connection.Statement();
    // The columns are read after Prepare and before any execute, so the last case's UPDATE never
    // runs.
    statement.Prepare(c.sql);
    EXPECT_EQ(Names(statement.Columns()), c.names);
  }
}

TEST_F(DescribeTest, DescribeFirstResultSetListsColumnsAndTypes) {
  OdbcTestConnection connection = Connect();
  // The doubled quotes inside the N'' literal give the query a literal '!'. @id is declared by the
  // second argument.
  const ResultSet result = connection.Query(
      "EXEC sp_describe_first_result_set N'SELECT id, label, rate, label + ''!'' AS shout FROM "
      "cells "
      "WHERE id = @id', N'@id int'");
  const ResultSet described = connection.Query(
      "DECLARE @t nvarchar(200) = N'SELECT label FROM cells'\n"
      "EXEC sp_describe_first_result_set @tsql = @t");
  // Finds a column by name rather than position; a missing name records a failure and falls back
  // to index 0.
  auto column = [](const ResultSet& r, const std::string& name) {
    for (std::size_t i = 0; i < r.columns.size(); ++i)
      if (r.columns[i].name == name) return i;
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  // There is one row per described column, in select-list order.
  ASSERT_EQ(result.rows.size(), 4u);
  const std::size_t ordinal = column(result, "column_ordinal"), name = column(result, "name"),
                    type = column(result, "system_type_name"),
                    nullable = column(result, "is_nullable"), length = column(result, "max_length");
  // label + '!' adds one character to varchar(20), giving varchar(21) with max_length 21. money
  // has max_length 8 and int has 4, and id is not nullable because of NOT NULL PRIMARY KEY.
  const std::vector<std::vector<Cell>> expected = {{"1", "id", "int", "0", "4"},
                                                   {"2", "label", "varchar(20)", "1", "20"},
                                                   {"3", "rate", "money", "1", "8"},
                                                   {"4", "shout", "varchar(21)", "1", "21"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Row& row = result.rows[i];
    EXPECT_EQ((std::vector<Cell>{row[ordinal], row[name], row[type], row[nullable], row[length]}),
              expected[i]);
  }
  // Text passed through a variable as the named @tsql parameter is described the same way, giving
  // one column.
  ASSERT_EQ(described.rows.size(), 1u);
  EXPECT_EQ(described.rows[0][column(described, "name")], "label");
  // Describing runs nothing, so the table still holds two rows.
  EXPECT_EQ(connection.Scalar("SELECT COUNT(*) FROM cells"), "2");
}

}  // namespace
}  // namespace standin_test
