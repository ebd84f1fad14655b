// Sessions blocking each other as SQL Server's lock manager makes them:
// readers and writers under each isolation level, LOCK_TIMEOUT, deadlock
// victims, application locks, and what ends a wait.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "odbc_test_connection.h"
#include "standin_server.h"

namespace standin_test {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Each test gets a fresh fixture and so its own server_. A and B each start as the single row (1,
// 0), unlocked. Loops inside a test reuse one server and reset what they change themselves.
class LockingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OdbcTestConnection connection(server_.port());
    connection.Exec("CREATE DATABASE Locks");
    connection.Exec("USE Locks");
    connection.Exec("CREATE TABLE A (id int NOT NULL PRIMARY KEY, v int NOT NULL)");
    connection.Exec("CREATE TABLE B (id int NOT NULL PRIMARY KEY, v int NOT NULL)");
    connection.Exec("INSERT INTO A VALUES (1, 0)");
    connection.Exec("INSERT INTO B VALUES (1, 0)");
  }

  // Each call opens a separate session in database Locks, and blocking here is always between such
  // sessions. The connection must outlive any future started on it.
  std::unique_ptr<OdbcTestConnection> Connect() {
    return std::make_unique<OdbcTestConnection>(server_.port(), Login{"sa", "", "Locks"});
  }

  // Runs `sql` on `connection` in another thread. The future holds the first
  // column of its first row ("" when it returns none), or "error N: text".
  static std::future<std::string> Start(OdbcTestConnection& connection, std::string sql) {
    // The lambda holds connection by reference, so the caller must keep it alive until the future
    // is read. sql is copied, so a temporary string may be passed.
    return std::async(std::launch::async, [&connection, sql] { return Answer(connection, sql); });
  }

  // Errors come back as text instead of exceptions. A thread running this never throws out of its
  // future, and a test can match the error number and message with HasSubstr. A NULL first cell
  // reads as "NULL".
  static std::string Answer(OdbcTestConnection& connection, const std::string& sql) {
    try {
      OdbcStatement statement = connection.Statement();
      statement.ExecDirect(sql);
      std::vector<ResultSet> results = statement.AllResults();
      if (results.empty() || results[0].rows.empty()) return std::string();
      return results[0].rows[0][0].value_or("NULL");
    } catch (const OdbcError& error) {
      return "error " + std::to_string(error.native()) + ": " + error.message();
    }
  }

  // True while the request behind `outcome` is still waiting after a while.
  static bool StillWaiting(std::future<std::string>& outcome) {
    // 400 ms is only the time a request is given to finish on its own. A request that does finish
    // makes this false, and the callers then print its answer through get().
    return outcome.wait_for(400ms) == std::future_status::timeout;
  }

  // Waits for the request; a request that never ends stops the server so
  // that the test fails instead of hanging.
  std::string Outcome(std::future<std::string>& outcome) {
    // Stopping the server is what lets a blocked request return, so get() below ends with whatever
    // the request answers then instead of hanging the run.
    if (outcome.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "the request was still waiting after 30 s";
      server_.stop();
    }
    return outcome.get();
  }

  StandinServer server_;
};

TEST_F(LockingTest, ReadCommittedReaderWaitsForTheWritersOutcome) {
  struct Case {
    const char* end;
    const char* seen;
  };
  for (const Case& c : {Case{"COMMIT", "1"}, Case{"ROLLBACK", "0"}}) {
    SCOPED_TRACE(c.end);
    auto writer = Connect();
    auto reader = Connect();
    // The writer first sets v back to 0 outside any transaction, because the COMMIT case leaves 1
    // behind for the next case.
    writer->Exec("UPDATE A SET v = 0");
    writer->Exec("BEGIN TRANSACTION");
    writer->Exec("UPDATE A SET v = 1");

    std::future<std::string> read = Start(*reader, "SELECT v FROM A");
    // If the read has already finished, get() returns at once, and its answer explains the
    // failure.
    ASSERT_TRUE(StillWaiting(read)) << read.get();
    // Reading uncommitted data takes no lock: the last committed value, at once.
    auto dirty = Connect();
    // The table hint, NOLOCK and the session's isolation level must each answer 0 at once while
    // the writer's 1 is still uncommitted.
    EXPECT_EQ(dirty->Scalar("SELECT v FROM A (readuncommitted)"), "0");
    EXPECT_EQ(dirty->Scalar("SELECT v FROM A WITH (NOLOCK)"), "0");
    dirty->Exec("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
    EXPECT_EQ(dirty->Scalar("SELECT v FROM A"), "0");

    // Ending the writer's transaction releases its lock. After COMMIT the reader sees 1; after
    // ROLLBACK it sees the restored 0.
    writer->Exec(c.end);
    EXPECT_EQ(Outcome(read), c.seen);
  }
}

// A READ COMMITTED reader on SQL Server keeps a row's lock only while it
// reads the row: waiting for a writer on one table, it holds nothing of the
// other, so that writer goes on to change it and no deadlock forms.
TEST_F(LockingTest, AReaderWaitingForOneTableHoldsNoneOfTheOthers) {
  auto writer = Connect();
  auto reader = Connect();
  writer->Exec("BEGIN TRANSACTION");
  writer->Exec("UPDATE B SET v = 1");

  // The reader blocks on the writer's uncommitted lock on B.
  std::future<std::string> read = Start(*reader, "SELECT A.v + B.v FROM A JOIN B ON A.id = B.id");
  ASSERT_TRUE(StillWaiting(read)) << read.get();
  // If the reader kept a lock on A's row while waiting for B, this update would wait for the
  // reader while the reader waits for it. Outcome would then report a hang or a deadlock error
  // instead of "".
  std::future<std::string> write = Start(*writer, "UPDATE A SET v = 1");
  EXPECT_EQ(Outcome(write), "");
  writer->Exec("COMMIT");
  // The reader sees both committed values: A.v 1 plus B.v 1 gives 2.
  EXPECT_EQ(Outcome(read), "2");
}

TEST_F(LockingTest, RepeatableReadsKeepWritersWaitingUntilTheReaderEnds) {
  struct Case {
    const char* level;
    bool writer_waits;
  };
  // Under READ COMMITTED the reader's shared lock ends with its SELECT, so the update runs at
  // once. The other two levels keep the lock until COMMIT.
  for (const Case& c :
       {Case{"READ COMMITTED", false}, Case{"REPEATABLE READ", true}, Case{"SERIALIZABLE", true}}) {
    SCOPED_TRACE(c.level);
    auto reader = Connect();
    auto writer = Connect();
    reader->Exec(std::string("SET TRANSACTION ISOLATION LEVEL ") + c.level);
    reader->Exec("BEGIN TRANSACTION");
    EXPECT_EQ(reader->Scalar("SELECT COUNT(*) FROM A"), "1");

    // v = v + 1 changes the row in every case, and no case depends on the value of v.
    std::future<std::string> write = Start(*writer, "UPDATE A SET v = v + 1");
    EXPECT_EQ(StillWaiting(write), c.writer_waits);
    // Committing releases what the reader held. The update then finishes with no result set, hence
    // "".
    reader->Exec("COMMIT");
    EXPECT_EQ(Outcome(write), "");
  }
}

TEST_F(LockingTest, LockTimeoutEndsTheStatementAndKeepsTheTransaction) {
  struct Case {
    int timeout_ms;
    std::chrono::milliseconds at_least;
    std::chrono::milliseconds less_than;
  };
  // With LOCK_TIMEOUT 0 the request must fail at once, well under 190 ms. With 200 it must wait at
  // least 190 ms, leaving 10 ms of timing slack, and fail within 5 s.
  for (const Case& c : {Case{0, 0ms, 190ms}, Case{200, 190ms, 5s}}) {
    SCOPED_TRACE(c.timeout_ms);
    auto holder = Connect();
    auto waiter = Connect();
    holder->Exec("BEGIN TRANSACTION");
    holder->Exec("UPDATE A SET v = 7");
    waiter->Exec("BEGIN TRANSACTION");
    // The holder locked only A, so this read of B succeeds inside the waiter's open transaction.
    EXPECT_EQ(waiter->Scalar("SELECT v FROM B"), "0");
    waiter->Exec("SET LOCK_TIMEOUT " + std::to_string(c.timeout_ms));

    auto started = std::chrono::steady_clock::now();
    // Answer runs on this thread, so the time measured around it is the lock wait bounded by
    // LOCK_TIMEOUT.
    std::string outcome = Answer(*waiter, "SELECT v FROM A");
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_THAT(outcome, HasSubstr("error 1222: "));
    EXPECT_THAT(outcome, HasSubstr("Lock request time out period exceeded."));
    EXPECT_GE(waited, c.at_least);
    EXPECT_LT(waited, c.less_than);
    // Error 1222 ends only the statement; the transaction begun above is still open.
    EXPECT_EQ(waiter->Scalar("SELECT @@TRANCOUNT"), "1");
    // Both rollbacks leave A and B as SetUp made them for the next case.
    holder->Exec("ROLLBACK");
    waiter->Exec("ROLLBACK");
  }
}

TEST_F(LockingTest, OppositeOrdersDeadlockAndTheLowerPriorityIsRolledBack) {
  struct Case {
    const char* first_priority;
    const char* second_priority;
    int victim;  // 1 or 2; 0 when either may be chosen
  };
  // Victim 0 accepts either session when priorities are equal. With "10" against "-10" the higher
  // number survives, so the second session is the victim.
  for (const Case& c : {Case{"NORMAL", "NORMAL", 0}, Case{"LOW", "NORMAL", 1},
                        Case{"NORMAL", "LOW", 2}, Case{"10", "-10", 2}}) {
    SCOPED_TRACE(std::string(c.first_priority) + " against " + c.second_priority);
    // A throwaway session resets both tables, so each case starts from 0/0 whatever the last case
    // committed.
    Connect()->Exec("UPDATE A SET v = 0; UPDATE B SET v = 0");
    auto first = Connect();
    auto second = Connect();
    // Each batch locks one table with its first UPDATE, pauses 300 ms, then asks for the other
    // table. The first session starts 100 ms earlier, so both hold their first lock before either
    // asks for its second, and each then waits on the other.
    auto batch = [](const char* priority, const char* one, const char* other) {
      return std::string("SET DEADLOCK_PRIORITY ") + priority + "; BEGIN TRANSACTION; UPDATE " +
             one +
             " SET v = v + 1; WAITFOR DELAY '00:00:00.300'; "
             "UPDATE " +
             other + " SET v = v + 1; COMMIT; SELECT 'done'";
    };
    std::future<std::string> one = Start(*first, batch(c.first_priority, "A", "B"));
    std::this_thread::sleep_for(100ms);
    std::future<std::string> two = Start(*second, batch(c.second_priority, "B", "A"));
    // Both futures are read, first then second. The victim's batch ends with error 1205 and the
    // survivor's with 'done'.
    std::string outcomes[] = {Outcome(one), Outcome(two)};

    int victims = 0;
    for (int i = 0; i < 2; ++i) {
      OdbcTestConnection& session = i == 0 ? *first : *second;
      if (outcomes[i] == "done") continue;
      ++victims;
      EXPECT_THAT(outcomes[i], HasSubstr("error 1205: "));
      EXPECT_THAT(outcomes[i], HasSubstr("was deadlocked on lock resources with another process "
                                         "and has been chosen as the deadlock victim. Rerun the "
                                         "transaction."));
      // A deadlock victim's whole transaction is rolled back, not just the failing statement.
      EXPECT_EQ(session.Scalar("SELECT @@TRANCOUNT"), "0");
      if (c.victim != 0) {
        EXPECT_EQ(i + 1, c.victim);
      }
    }
    // Exactly one session must be chosen; the streamed outcomes show both answers when not.
    EXPECT_EQ(victims, 1) << outcomes[0] << " / " << outcomes[1];
    // The victim's change is undone, the survivor's committed.
    EXPECT_EQ(first->Scalar("SELECT CAST(a.v AS varchar) + '/' + CAST(b.v AS varchar) "
                            "FROM A a CROSS JOIN B b"),
              "1/1");
  }
}

TEST_F(LockingTest, ApplicationLocksWaitTimeOutAndGoWithTheirOwner) {
  auto holder = Connect();
  auto other = Connect();
  // Without @LockTimeout the call waits as long as it must. Without @LockOwner the lock belongs to
  // the current transaction, so each use of this string needs an open transaction.
  const std::string exclusive =
      "DECLARE @r int; EXEC @r = sp_getapplock @Resource = 'pass', @LockMode = 'Exclusive'";
  holder->Exec("BEGIN TRANSACTION");
  // 0 means the lock was granted at once.
  EXPECT_EQ(Answer(*holder, exclusive + "; SELECT @r"), "0");

  other->Exec("BEGIN TRANSACTION");
  // The other session waits 100 ms for the holder's exclusive lock and gets -1, a timeout, as a
  // return code rather than an error.
  EXPECT_EQ(Answer(*other, exclusive + ", @LockTimeout = 100; SELECT @r"), "-1");
  // Names compare as written: another letter case is another lock.
  EXPECT_EQ(Answer(*other,
                   "DECLARE @r int; EXEC @r = sp_getapplock 'PASS', 'Exclusive', 'Transaction', 0; "
                   "SELECT @r"),
            "0");
  // This waits with no timeout. The holder's COMMIT releases its transaction lock, and 1 means
  // granted after waiting.
  std::future<std::string> waiting = Start(*other, exclusive + "; SELECT @r");
  ASSERT_TRUE(StillWaiting(waiting)) << waiting.get();
  holder->Exec("COMMIT");
  EXPECT_EQ(Outcome(waiting), "1");
  other->Exec("COMMIT");

  // A transaction's lock needs a transaction; a session's lock outlives them.
  EXPECT_EQ(Answer(*holder, exclusive + "; SELECT @r"), "-999");
  EXPECT_EQ(Answer(*holder,
                   "DECLARE @r int; EXEC @r = sp_getapplock 'night', 'Exclusive', 'Session'; "
                   "SELECT @r"),
            "0");
  const std::string try_night =
      "DECLARE @r int; EXEC @r = sp_getapplock 'night', 'Shared', 'Session', 0; SELECT @r";
  // Shared conflicts with the holder's exclusive session lock, and timeout 0 makes the request
  // fail at once.
  EXPECT_EQ(Answer(*other, try_night), "-1");
  // The holder's session ends without any release call; only that can free the session lock.
  holder->Disconnect();
  std::string answer;
  // The server may end the session after Disconnect returns, so the try repeats every 20 ms for up
  // to 10 s. The sleep sits in the increment, so it runs only between attempts.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       answer != "0" && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(20ms))
    answer = Answer(*other, try_night);
  EXPECT_EQ(answer, "0") << "the session's lock outlived the session";
  // The other session now holds 'night' in Shared mode, and releasing it once answers 0.
  EXPECT_EQ(Answer(*other,
                   "DECLARE @r int; EXEC @r = sp_releaseapplock 'night', 'Session'; "
                   "SELECT @r"),
            "0");
  // Nothing is left to release, so the second call raises error 1223 instead of returning a code.
  std::string released_twice = Answer(*other, "EXEC sp_releaseapplock 'night', 'Session'");
  EXPECT_THAT(released_twice, HasSubstr("error 1223: "));
  EXPECT_THAT(released_twice,
              HasSubstr("Cannot release the application lock (Database Principal: 'public', "
                        "Resource: 'night') because it is not currently held."));
}

TEST_F(LockingTest, CancelEndsAWaitAndAnEndedSessionReleasesItsLocks) {
  auto holder = Connect();
  auto waiter = Connect();
  holder->Exec("BEGIN TRANSACTION");
  holder->Exec("UPDATE A SET v = 9");

  // The statement is made here so Cancel can be called on the same object while ExecDirect blocks
  // in the other thread, which holds it by reference.
  OdbcStatement statement = waiter->Statement();
  std::future<std::string> cancelled = std::async(std::launch::async, [&statement] {
    try {
      statement.ExecDirect("SELECT v FROM A");
      statement.AllResults();
      return std::string("finished");
    } catch (const OdbcError& error) {
      // what() carries the SQLSTATE, and a cancelled operation is reported as HY008 in ODBC.
      return std::string(error.what());
    }
  });
  ASSERT_TRUE(StillWaiting(cancelled)) << cancelled.get();
  statement.Cancel();
  EXPECT_THAT(Outcome(cancelled), HasSubstr("HY008"));
  // After the cancel the session is still usable, and B is not locked.
  EXPECT_EQ(waiter->Scalar("SELECT v FROM B"), "0");

  std::future<std::string> read = Start(*waiter, "SELECT v FROM A");
  ASSERT_TRUE(StillWaiting(read)) << read.get();
  // KILL ends the holder's session from a third session. Its uncommitted v = 9 is rolled back, so
  // the waiting reader gets 0.
  Connect()->Exec("KILL " + std::to_string(holder->Spid()));
  EXPECT_EQ(Outcome(read), "0");
}

TEST_F(LockingTest, GlobalTempTableStaysWhileAnotherSessionHoldsItLocked) {
  auto creator = Connect();
  auto user = Connect();
  // A ## table is visible to every session, so user can read the table that creator made.
  creator->Exec("CREATE TABLE ##shared (n int)");
  creator->Exec("INSERT INTO ##shared VALUES (1)");
  user->Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
  user->Exec("BEGIN TRANSACTION");
  // Under REPEATABLE READ the shared lock from this read lasts until COMMIT.
  EXPECT_EQ(user->Scalar("SELECT COUNT(*) FROM ##shared"), "1");

  creator->Disconnect();
  // This gives the server time to end the creator's session. The table must still be there while
  // user holds its lock.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(user->Scalar("SELECT COUNT(*) FROM ##shared"), "1");
  user->Exec("COMMIT");
  std::string answer;
  // After the lock goes, the table may be dropped later, so the read is retried until its answer
  // begins with error 208; rfind with position 0 tests that prefix.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       answer.rfind("error 208", 0) != 0 && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(20ms))
    answer = Answer(*user, "SELECT COUNT(*) FROM ##shared");
  EXPECT_THAT(answer, HasSubstr("error 208: "));
}

}  // namespace
}  // namespace standin_test
