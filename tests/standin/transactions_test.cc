// Transactions as the program makes them: the driver's manual-commit mode
// (SQLEndTran) and explicit BEGIN/COMMIT/ROLLBACK in batches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "odbc_test_connection.h"
#include "standin_server.h"

namespace standin_test {
namespace {

// Each test gets its own StandinServer, built with the fixture, and SetUp leaves database Tx with
// two Flags rows, ids 1 and 2, both available = 0; every count below starts from those two zeros.
class TransactionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OdbcTestConnection connection(server_.port());
    connection.Exec("CREATE DATABASE Tx");
    connection.Exec("USE Tx");
    connection.Exec("CREATE TABLE Flags (id int NOT NULL PRIMARY KEY, available bit)");
    connection.Exec("INSERT INTO Flags VALUES (1, 0), (2, 0)");
  }
  // Each call opens a separate session as sa with an empty password, straight into Tx, so tests
  // can watch what one session's commits or locks do to another.
  std::unique_ptr<OdbcTestConnection> Connect() {
    return std::make_unique<OdbcTestConnection>(server_.port(), Login{"sa", "", "Tx"});
  }

  StandinServer server_;
};

TEST_F(TransactionsTest, ManualCommitModeRollsBackAndCommits) {
  auto connection = Connect();
  // With autocommit off, the first UPDATE opens a transaction without any BEGIN, which is why
  // @@TRANCOUNT already reads 1.
  connection->SetAutocommit(false);
  connection->Exec("UPDATE Flags SET available = 1 WHERE id = 1");
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "1");
  connection->Rollback();
  EXPECT_EQ(connection->Scalar("SELECT available FROM Flags WHERE id = 1"), "0");

  // This update opens a new transaction, because the Rollback above ended the first one.
  connection->Exec("UPDATE Flags SET available = 1 WHERE id = 2");
  connection->Commit();
  connection->SetAutocommit(true);
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "0");
  // A second session reading 1 shows the Commit reached the table, not only this session's view of
  // it.
  auto other = Connect();
  EXPECT_EQ(other->Scalar("SELECT available FROM Flags WHERE id = 2"), "1");
}

TEST_F(TransactionsTest, ExplicitTransactionNestsCountAndRollsBackWhole) {
  auto connection = Connect();
  connection->Exec("BEGIN TRANSACTION");
  connection->Exec("UPDATE Flags SET available = 1 WHERE id = 1");
  // The inner BEGIN only raises the count to 2, and the inner COMMIT below only lowers it to 1.
  // Nothing is committed, so the outer ROLLBACK undoes both updates.
  connection->Exec("BEGIN TRANSACTION");
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "2");
  connection->Exec("UPDATE Flags SET available = 1 WHERE id = 2");
  connection->Exec("COMMIT TRANSACTION");
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "1");
  connection->Exec("ROLLBACK TRANSACTION");
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "0");
  EXPECT_EQ(connection->Scalar("SELECT COUNT(*) FROM Flags WHERE available = 1"), "0");
}

// SAVE TRAN marks a point that ROLLBACK TRAN name returns to, leaving the
// transaction open; the transaction's own name rolls back all of it.
TEST_F(TransactionsTest, SavepointRollsBackPartOfTheTransaction) {
  auto connection = Connect();
  connection->Exec("BEGIN TRANSACTION outer_work");
  connection->Exec("UPDATE Flags SET available = 1 WHERE id = 1");
  connection->Exec("SAVE TRANSACTION before_second");
  connection->Exec("UPDATE Flags SET available = 1 WHERE id = 2");
  // Only row 2's update is undone; row 1 stays 1 and the transaction stays open, giving a count of
  // 1 and one available row.
  connection->Exec("ROLLBACK TRANSACTION before_second");
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "1");
  EXPECT_EQ(connection->Scalar("SELECT COUNT(*) FROM Flags WHERE available = 1"), "1");
  try {
    connection->Exec("ROLLBACK TRANSACTION no_such_point");
    FAIL() << "a rollback to an unknown savepoint was accepted";
  } catch (const OdbcError& error) {
    EXPECT_EQ(error.native(), 6401) << error.what();
  }
  // The transaction's own name rolls back everything, row 1's update included.
  connection->Exec("ROLLBACK TRANSACTION outer_work");
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "0");
  EXPECT_EQ(connection->Scalar("SELECT COUNT(*) FROM Flags WHERE available = 1"), "0");
  try {
    // With the transaction ended, there is nothing for SAVE to mark, so it must fail with native
    // 628.
    connection->Exec("SAVE TRANSACTION nowhere");
    FAIL() << "SAVE TRANSACTION outside a transaction was accepted";
  } catch (const OdbcError& error) {
    EXPECT_EQ(error.native(), 628) << error.what();
  }
}

// A savepoint made before the transaction changed anything outlives the
// fresh reads of what other sessions committed meanwhile.
TEST_F(TransactionsTest, SavepointOutlivesOtherSessionsCommits) {
  auto connection = Connect();
  connection->Exec("BEGIN TRANSACTION");
  connection->Exec("SAVE TRANSACTION at_start");
  // A short-lived second session autocommits row 2 = 1, and the temporary closes it right after
  // this statement.
  Connect()->Exec("UPDATE Flags SET available = 1 WHERE id = 2");
  EXPECT_EQ(connection->Scalar("SELECT COUNT(*) FROM Flags WHERE available = 1"), "1");
  connection->Exec("UPDATE Flags SET available = 1 WHERE id = 1");
  // Only this session's own update of row 1 is undone; the other session's commit survives, so one
  // row is still available after COMMIT.
  connection->Exec("ROLLBACK TRANSACTION at_start");
  EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), "1");
  connection->Exec("COMMIT");
  EXPECT_EQ(connection->Scalar("SELECT COUNT(*) FROM Flags WHERE available = 1"), "1");
}

// Under XACT_ABORT a run-time error rolls the whole transaction back and ends
// the batch; without it the batch goes on and the transaction stays open.
TEST_F(TransactionsTest, XactAbortRollsBackAndEndsTheBatch) {
  // Each failing statement is paired with its expected native error. The INSERT repeats id 1, the
  // primary key SetUp already filled.
  const struct {
    const char* failing;
    int native;
  } errors[] = {{"INSERT INTO Flags VALUES (1, 1)", 2627}, {"SELECT 1 / 0", 8134}};
  for (const auto& e : errors) {
    for (bool xact_abort : {true, false}) {
      SCOPED_TRACE(std::string(e.failing) + (xact_abort ? " with" : " without") + " XACT_ABORT");
      auto connection = Connect();
      connection->Exec(xact_abort ? "SET XACT_ABORT ON" : "SET XACT_ABORT OFF");
      try {
        // With XACT_ABORT on, the failure undoes row 1's update and skips the last UPDATE:
        // trancount 0, count 0. Without it, both updates run: trancount 1, count 2.
        connection->Exec(std::string("BEGIN TRANSACTION\n"
                                     "UPDATE Flags SET available = 1 WHERE id = 1\n") +
                         e.failing + "\nUPDATE Flags SET available = 1 WHERE id = 2");
        FAIL() << "no error";
      } catch (const OdbcError& error) {
        EXPECT_EQ(error.native(), e.native) << error.what();
      }
      EXPECT_EQ(connection->Scalar("SELECT @@TRANCOUNT"), xact_abort ? "0" : "1");
      EXPECT_EQ(connection->Scalar("SELECT COUNT(*) FROM Flags WHERE available = 1"),
                xact_abort ? "0" : "2");
      // Ends whatever transaction the OFF case left open, so the next case again starts from two
      // unavailable rows.
      connection->Exec("IF @@TRANCOUNT > 0 ROLLBACK");
    }
  }
}

TEST_F(TransactionsTest, CommitWithoutTransactionFails) {
  auto connection = Connect();
  try {
    connection->Exec("COMMIT TRANSACTION");
    FAIL() << "COMMIT without BEGIN was accepted";
  } catch (const OdbcError& error) {
    EXPECT_EQ(error.native(), 3902) << error.what();
    EXPECT_THAT(error.message(),
                ::testing::HasSubstr(
                    "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
  }
}

TEST_F(TransactionsTest, DisconnectingRollsBackAnOpenTransaction) {
  {
    // The connection is destroyed when this block closes, while its transaction is still open.
    auto connection = Connect();
    connection->Exec("BEGIN TRANSACTION");
    connection->Exec("UPDATE Flags SET available = 1 WHERE id = 1");
  }
  auto other = Connect();
  // If the update's lock were still held, this read would fail after 5000 ms instead of hanging.
  // Reading 0 shows the disconnect undid the update.
  other->Exec("SET LOCK_TIMEOUT 5000");
  EXPECT_EQ(other->Scalar("SELECT available FROM Flags WHERE id = 1"), "0");
}

}  // namespace
}  // namespace standin_test
