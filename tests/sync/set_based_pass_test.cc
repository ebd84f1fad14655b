// The set-based pass against the per-container pass on generated jails, each
// pass on a fresh copy of the same jail; the set-based pass ended at each of
// its requests; its requests, as many over a large jail as over a small; and
// the pass beside booking desks, other passes and a jail that changes under it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/exception.h"
#include "odbc_error.h"
#include "random_jail.h"
#include "recording_view.h"
#include "script_loader.h"
#include "sync/set_based_statements.h"
#include "synch_fixture.h"

namespace sync_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kDone = "Property Locations Synchronization Completed";
const std::string kOn = " On: TfrmSynchPropertyLocationsMain.GoSynchPropertyLocations";

struct JailFlags {
  std::string locations;
  std::string containers;
  bool operator==(const JailFlags&) const = default;
};

void PrintTo(const JailFlags& AFlags, std::ostream* AOut) {
  *AOut << "locations " << AFlags.locations << "\ncontainers " << AFlags.containers;
}

// Entries "KEY:FLAG" of two flag listings whose flag differs.
int Changed(const std::string& ABefore, const std::string& AAfter) {
  auto read = [](const std::string& AFlags) {
    std::map<std::string, std::string> flags;
    std::istringstream in(AFlags);
    for (std::string entry; in >> entry;) {
      const auto colon = entry.rfind(':');
      flags[entry.substr(0, colon)] = entry.substr(colon + 1);
    }
    return flags;
  };
  const auto before = read(ABefore);
  int changed = 0;
  for (const auto& [key, flag] : read(AAfter)) changed += before.at(key) != flag;
  return changed;
}

class SetBasedFixture : protected SynchFixture {
 protected:
  // Empties the five tables and fills them with `AJail`'s rows, as generated.
  void Load(const RandomJailOptions& AJail) {
    for (const char* table : {"CFGPROPL", "CFGPROPC", "WARDERLY", "WRIPROP", "WRPITEMS"}) {
      FSetup.Exec(std::string("DELETE FROM ") + table);
    }
    for (const std::string& insert : RandomJailInserts(AJail)) FSetup.Exec(insert);
  }

  JailFlags Flags() { return {LocationFlags(), ContainerFlags()}; }
};

struct JailCase {
  const char* name;
  RandomJailOptions jail;
  bool aborts = false;  // a key past 32 bits stops the per-container pass
};

void PrintTo(const JailCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

const JailCase kJails[] = {
    {"Empty", {.locations = 0, .seed = 1}},
    {"OneLocation", {.locations = 1, .seed = 2}},
    {"OneLocationAgain", {.locations = 1, .seed = 3}},
    {"Five", {.locations = 5, .seed = 4}},
    {"Twelve", {.locations = 12, .seed = 5}},
    {"Forty", {.locations = 40, .seed = 6}},
    {"FortyAgain", {.locations = 40, .seed = 7}},
    {"OneHundredFifty", {.locations = 150, .seed = 8}},
    {"ThreeHundred", {.locations = 300, .seed = 9}},
    {"AtTheLimits", {.locations = 20, .seed = 10, .keys = JailKeys::kAtLimits}},
    {"AtTheLimitsLarger", {.locations = 120, .seed = 11, .keys = JailKeys::kAtLimits}},
    {"LocationPast32Bits", {.locations = 20, .seed = 12, .keys = JailKeys::kLocationBeyond}, true},
    {"LocationPast32BitsAgain",
     {.locations = 30, .seed = 13, .keys = JailKeys::kLocationBeyond},
     true},
    {"LocationPast32BitsLarger",
     {.locations = 80, .seed = 14, .keys = JailKeys::kLocationBeyond},
     true},
    {"ContainerPast32BitsHeld",
     {.locations = 20, .seed = 15, .keys = JailKeys::kContainerBeyondHeld},
     true},
    {"ContainerPast32BitsFree",
     {.locations = 20, .seed = 16, .keys = JailKeys::kContainerBeyondFree}},
};

class SetBasedDifferentialTest : public SetBasedFixture,
                                 public ::testing::TestWithParam<JailCase> {};

TEST_P(SetBasedDifferentialTest, SameFlagsLogAndProgressAsThePerContainerPass) {
  const JailCase& jail = GetParam();
  Load(jail.jail);
  const JailFlags generated = Flags();
  RecordingView reference;
  RunPass(reference);
  const JailFlags settled = Flags();

  Load(jail.jail);
  RestoreComponents();
  RecordingView view;
  const TFlagDrift drift = RunSetBasedPass(view).Drift;

  EXPECT_EQ(view.Log(), reference.Log());
  EXPECT_EQ(view.Messages(), reference.Messages());
  EXPECT_EQ(view.Progress(), reference.Progress());
  EXPECT_EQ(view.Passes(), reference.Passes());
  EXPECT_EQ(view.WhatHappen(), reference.WhatHappen());
  EXPECT_THAT(view.UnpaintedCaptions(), ::testing::IsEmpty());
  if (jail.aborts) {
    ASSERT_THAT(view.Messages(),
                ElementsAre(EndsWith(" does not fit a 32-bit integer" + kOn), "Process Aborted"));
    EXPECT_EQ(Flags(), generated) << "an aborted set-based pass changes no flag";
    EXPECT_EQ(drift.Locations, 0);
    EXPECT_EQ(drift.Containers, 0);
  } else {
    ASSERT_THAT(view.Messages(), ElementsAre(kDone));
    EXPECT_EQ(Flags(), settled);
    EXPECT_EQ(drift.Locations, Changed(generated.locations, settled.locations));
    EXPECT_EQ(drift.Containers, Changed(generated.containers, settled.containers));
  }

  Load(jail.jail);
  RestoreComponents();
  RecordingView dryRun;
  const TFlagDrift wouldChange = RunSetBasedPass(dryRun, TFlagWrites::DryRun).Drift;
  EXPECT_EQ(dryRun.Log(), reference.Log());
  EXPECT_EQ(dryRun.Messages(), reference.Messages());
  EXPECT_EQ(Flags(), generated) << "a dry run writes nothing";
  // The per-container pass wrote the flags of the locations it finished,
  // and of the containers it reached at the one it stopped at.
  EXPECT_EQ(wouldChange.Locations, Changed(generated.locations, settled.locations));
  if (jail.aborts) {
    EXPECT_LE(wouldChange.Containers, Changed(generated.containers, settled.containers));
  } else {
    EXPECT_EQ(wouldChange.Containers, drift.Containers);
  }
}

INSTANTIATE_TEST_SUITE_P(Jails, SetBasedDifferentialTest, ::testing::ValuesIn(kJails),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// Across the generated jails every decision occurs, so the comparison above
// covers each of them.
TEST(SetBasedJailsTest, TheJailsMakeEveryDecision) {
  struct Probe : SetBasedFixture {
    std::string Logs() {
      std::string logs;
      for (const JailCase& jail : kJails) {
        if (jail.aborts) continue;
        Load(jail.jail);
        RestoreComponents();
        RecordingView view;
        RunSetBasedPass(view, TFlagWrites::DryRun);
        logs += view.Log();
      }
      return logs;
    }
  };
  const std::string logs = Probe().Logs();
  for (const char* decision :
       {"STATUS : All Containers Available", "STATUS : Some Containers Available",
        "STATUS : All Containers In Use / ", "STATUS : Over Use of Container / ",
        " Container Status: In Use", " Container Status : Available", " --> O'Brien, "}) {
    EXPECT_THAT(logs, HasSubstr(decision));
  }
}

const RandomJailOptions kFaultJail{.locations = 25, .seed = 21};

class SetBasedFaultsTest : public SetBasedFixture, public ::testing::Test {};

TEST_F(SetBasedFaultsTest, EndedAtEachRequestItChangesNoFlag) {
  Load(kFaultJail);
  const JailFlags generated = Flags();
  RestoreComponents();
  RecordingView reference;
  RunSetBasedPass(reference);
  ASSERT_THAT(reference.Messages(), ElementsAre(kDone));
  const std::vector<std::string> requests = PassRequests();
  ASSERT_NE(Flags(), generated) << "the jail must have flags to correct";

  for (std::size_t k = 1; k <= requests.size(); ++k) {
    SCOPED_TRACE("request " + std::to_string(k) + ": " + requests[k - 1].substr(0, 120));
    Load(kFaultJail);
    RestoreComponents();
    // Connecting, the window's connection first looks its connect string up
    // in the site registry: one request before the pass's own.
    FServer.killAtRequest(static_cast<int>(k) + 1);
    RecordingView view;
    const TFlagDrift drift = RunSetBasedPass(view).Drift;
    ASSERT_THAT(view.Messages(), ElementsAre(EndsWith(kOn), "Process Aborted"));
    EXPECT_GT(view.Messages()[0].size(), kOn.size());
    EXPECT_EQ(Flags(), generated);
    EXPECT_EQ(drift.Locations + drift.Containers, 0);
    const std::vector<std::string> sent = PassRequests();
    EXPECT_THAT(sent, ElementsAreArray(requests.begin(), requests.begin() + k - 1));
  }
}

// The write transaction is the pass's session's own: open there after the
// writes, gone after the rollback, which leaves every flag as it was.
TEST_F(SetBasedFaultsTest, TheWriteTransactionRollsBackOnThePassesOwnSession) {
  Load(kFaultJail);
  const JailFlags generated = Flags();
  TCustomDADataSet& query = *FComponents.qryGeneric;
  auto openTransactions = [&] {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("SELECT @@TRANCOUNT AS OPEN_TRANSACTIONS");
    query.Open();
    const std::string count = query.FieldByName("OPEN_TRANSACTIONS").AsString();
    query.Close();
    return count;
  };
  const TFlagDrift written = BeginAndWriteFlags(query);
  EXPECT_GT(written.Locations + written.Containers, 0);
  EXPECT_EQ(openTransactions(), "1");
  RollBackPassTransaction(query);
  EXPECT_EQ(openTransactions(), "0");
  EXPECT_EQ(Flags(), generated);
}

class SetBasedRequestsTest : public SetBasedFixture, public ::testing::Test {
 protected:
  std::vector<std::string> RequestsOver(int ALocations) {
    Load({.locations = ALocations, .seed = 31});
    RestoreComponents();
    RecordingView view;
    RunSetBasedPass(view);
    EXPECT_THAT(view.Messages(), ElementsAre(kDone));
    return PassRequests();
  }
};

TEST_F(SetBasedRequestsTest, AsManyOverAThousandLocationsAsOverTen) {
  const std::vector<std::string> small = RequestsOver(10);
  const std::vector<std::string> large = RequestsOver(1000);
  EXPECT_EQ(small.size(), large.size());
  for (const std::string& request : large) std::cout << request.substr(0, 200) << "\n";
}

// Runs an action once, at the first container the pass reaches: by then the
// pass has read everything it decides from and writes nothing yet.
class FirstContainerView : public RecordingView {
 public:
  explicit FirstContainerView(std::function<void()> AAction) : FAction(std::move(AAction)) {}
  void SetWhatHappenCaption(const std::string& ACaption) override {
    RecordingView::SetWhatHappenCaption(ACaption);
    if (FAction) std::exchange(FAction, nullptr)();
  }

 private:
  std::function<void()> FAction;
};

// Runs an action at the start of each of the pass's first `ATimes`
// decisions, when it has read the jail and writes nothing yet: the first
// lblPasses caption after the progress bar was set to 0.
class AfterReadsView : public RecordingView {
 public:
  AfterReadsView(std::function<void()> AAction, int ATimes)
      : FAction(std::move(AAction)), FTimes(ATimes) {}
  void SetProgressPosition(int APosition) override {
    RecordingView::SetProgressPosition(APosition);
    FRestarted = APosition == 0;
  }
  void SetPassesCaption(const std::string& ACaption) override {
    RecordingView::SetPassesCaption(ACaption);
    if (std::exchange(FRestarted, false) && FTimes > 0) {
      --FTimes;
      FAction();
    }
  }

 private:
  std::function<void()> FAction;
  int FTimes;
  bool FRestarted = false;
};

// A booking desk's transaction on the tables the pass decides from and
// writes, changing them in the order a booking does; every value stays.
const char kBookingWrite[] =
    "BEGIN TRANSACTION\r\n"
    "UPDATE WARDERLY SET NAMERELEAS = NAMERELEAS WHERE BOOKNO = (SELECT MIN(BOOKNO) FROM "
    "WARDERLY)\r\n"
    "UPDATE WRPITEMS SET RELEASE = RELEASE WHERE BOOKNO = (SELECT MIN(BOOKNO) FROM WRPITEMS)\r\n"
    "UPDATE CFGPROPC SET AVAILABLE = AVAILABLE WHERE CONTAINERID = (SELECT MIN(CONTAINERID) "
    "FROM CFGPROPC)\r\n"
    "COMMIT TRANSACTION";

// A booking desk writing kBookingWrite over and over on a session of its
// own, from its construction until Stop().
class BookingDesk {
 public:
  explicit BookingDesk(int APort)
      : FConnection(APort, {"sa", "", "JAIL"}),
        FLoop(std::async(std::launch::async, [this] { Loop(); })) {}
  ~BookingDesk() {
    FStop = true;
    if (FLoop.valid()) FLoop.wait();
  }
  BookingDesk(const BookingDesk&) = delete;
  BookingDesk& operator=(const BookingDesk&) = delete;

  // Ends the loop; a write that failed fails here.
  void Stop() {
    FStop = true;
    FLoop.get();
  }
  // Whether `ARounds` more transactions commit, waiting at most `ABound`
  // (a bound that only shows the desk is not stuck for ever).
  bool Commits(int ARounds, std::chrono::seconds ABound) {
    const int target = FRounds + ARounds;
    const auto deadline = std::chrono::steady_clock::now() + ABound;
    while (FRounds < target && std::chrono::steady_clock::now() < deadline &&
           FLoop.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout) {
    }
    return FRounds >= target;
  }

 private:
  void Loop() {
    while (!FStop) {
      FConnection.Exec(kBookingWrite);
      ++FRounds;
    }
  }

  standin_test::OdbcTestConnection FConnection;
  std::atomic<bool> FStop = false;
  std::atomic<int> FRounds = 0;
  std::future<void> FLoop;
};

// The requests among `ARequests` that hold `AText`: "SET DEADLOCK_PRIORITY
// LOW" counts the pass's writes, one per attempt.
int Count(const std::vector<std::string>& ARequests, const std::string& AText) {
  return static_cast<int>(std::count_if(ARequests.begin(), ARequests.end(), [&](const auto& r) {
    return r.find(AText) != std::string::npos;
  }));
}

class SetBasedLockingTest : public SetBasedFixture, public ::testing::Test {};

// The pass holds no lock between its reads and its writes: a booking desk
// writing all through a pass over a jail of 1,000 containers and more keeps
// committing while the pass decides, and the pass writes at its first try.
TEST_F(SetBasedLockingTest, ABookingDeskKeepsWritingWhileThePassDecides) {
  Load({.locations = 700, .seed = 41});
  ASSERT_GE(std::stoi(*FSetup.Scalar("SELECT COUNT(*) FROM CFGPROPC")), 1000);
  RestoreComponents();
  BookingDesk desk(FServer.port());
  bool committedWhileDeciding = false;
  FirstContainerView view(
      [&] { committedWhileDeciding = desk.Commits(5, std::chrono::seconds(20)); });
  RunSetBasedPass(view);
  desk.Stop();
  ASSERT_THAT(view.Messages(), ElementsAre(kDone));
  EXPECT_TRUE(committedWhileDeciding) << "the booking desk waited while the pass decided";
  EXPECT_EQ(Count(PassRequests(), "SET DEADLOCK_PRIORITY LOW"), 1);
}

// Passes started together on one jail each complete, and leave the flags an
// administrator's recomputation does not change.
TEST_F(SetBasedLockingTest, TwoSetBasedPassesAndAPerContainerPassTogetherAllComplete) {
  Load({.locations = 150, .seed = 42});
  const JailFlags generated = Flags();
  std::vector<std::unique_ptr<TComponent>> windows;
  std::vector<TMainFormNonVisual> components;
  for (int i = 0; i < 3; ++i) {
    windows.push_back(std::make_unique<TComponent>(nullptr));
    components.push_back(RestoreWindow(*windows.back()));
  }
  RecordingView views[3];
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::vector<std::future<void>> passes;
  for (int i = 0; i < 3; ++i) {
    passes.push_back(std::async(std::launch::async, [&, i] {
      started.wait();
      if (i == 2) {
        RunPassOn(components[i], views[i]);
      } else {
        RunSetBasedPassOn(components[i], views[i]);
      }
    }));
  }
  go.set_value();
  for (auto& pass : passes) pass.get();
  for (const RecordingView& view : views) EXPECT_THAT(view.Messages(), ElementsAre(kDone));
  const JailFlags settled = Flags();
  EXPECT_NE(settled, generated);
  standin_test::LoadScript(FSetup, standin_test::ReadFile(ADMIN_RECOMPUTE_FLAGS_SQL));
  EXPECT_EQ(Flags(), settled) << "the passes left flags that a recomputation changes";
}

// A pass that read the jail before another pass wrote it finds the flags
// already right when it writes: it completes, having changed none.
TEST_F(SetBasedLockingTest, APassThatFindsTheFlagsAlreadyWrittenCompletesHavingChangedNone) {
  Load({.locations = 40, .seed = 43});
  const JailFlags generated = Flags();
  RestoreComponents();
  TComponent otherWindow(nullptr);
  TMainFormNonVisual other = RestoreWindow(otherWindow);
  RecordingView meanwhile;
  TFlagDrift meanwhileDrift;
  FirstContainerView paused([&] { meanwhileDrift = RunSetBasedPassOn(other, meanwhile).Drift; });
  const TFlagDrift pausedDrift = RunSetBasedPass(paused).Drift;
  ASSERT_THAT(meanwhile.Messages(), ElementsAre(kDone));
  ASSERT_THAT(paused.Messages(), ElementsAre(kDone));
  const JailFlags settled = Flags();
  EXPECT_EQ(meanwhileDrift.Locations, Changed(generated.locations, settled.locations));
  EXPECT_EQ(meanwhileDrift.Containers, Changed(generated.containers, settled.containers));
  EXPECT_GT(meanwhileDrift.Locations + meanwhileDrift.Containers, 0);
  EXPECT_EQ(pausedDrift.Locations, 0);
  EXPECT_EQ(pausedDrift.Containers, 0);
  EXPECT_EQ(paused.Log(), meanwhile.Log());
}

// Every held inmate released between the reads and the writes: the pass
// reads again, and its log and flags are those of the jail as it now is.
TEST_F(SetBasedLockingTest, AJailThatMovesBeforeTheWritesIsReadAgain) {
  Load({.locations = 40, .seed = 44});
  const JailFlags generated = Flags();
  RestoreComponents();
  AfterReadsView view([&] { FSetup.Exec("UPDATE WARDERLY SET NAMERELEAS = 1"); }, 1);
  const TFlagDrift drift = RunSetBasedPass(view).Drift;
  ASSERT_THAT(view.Messages(), ElementsAre(kDone));
  EXPECT_EQ(Count(PassRequests(), "SET DEADLOCK_PRIORITY LOW"), 2);
  const JailFlags written = Flags();
  EXPECT_EQ(drift.Locations, Changed(generated.locations, written.locations));
  EXPECT_EQ(drift.Containers, Changed(generated.containers, written.containers));

  RestoreComponents();
  RecordingView reference;
  RunPass(reference);
  EXPECT_EQ(Flags(), written) << "the per-container pass over the same jail changed flags";
  EXPECT_EQ(view.Log(), reference.Log());
  EXPECT_THAT(view.Log(), Not(HasSubstr("In Use")));
}

// Whether a session holds a lock on `ATable`: `AProbe`, never waiting, asks
// for the table exclusively and lets it go at once. Gives up after a while,
// which only shows nobody took the lock.
bool SomeoneLocks(standin_test::OdbcTestConnection& AProbe, const std::string& ATable) {
  AProbe.Exec("SET LOCK_TIMEOUT 0");
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < giveUp) {
    AProbe.Exec("BEGIN TRANSACTION");
    bool locked = false;
    try {
      AProbe.Scalar("SELECT TOP 1 1 FROM " + ATable + " WITH (TABLOCKX)");
    } catch (const standin_test::OdbcError& error) {
      if (error.Find(1222) == nullptr) throw;
      locked = true;
    }
    AProbe.Exec("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
    if (locked) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A booking desk that holds CFGPROPC when the pass comes to write it, and
// then asks for WARDERLY, which the pass holds for the facts its updates
// decide from: a deadlock, whose victim is the pass at its low priority. The
// pass reads and decides again, and completes with the log and flags of the
// jail.
TEST_F(SetBasedLockingTest, AWriteChosenAsDeadlockVictimIsReadAndDecidedAgain) {
  Load({.locations = 40, .seed = 46});
  const JailFlags generated = Flags();
  RestoreComponents();
  standin_test::OdbcTestConnection desk(FServer.port(), {"sa", "", "JAIL"});
  standin_test::OdbcTestConnection probe(FServer.port(), {"sa", "", "JAIL"});
  std::future<bool> closesTheCycle;
  AfterReadsView view(
      [&] {
        desk.Exec(
            "BEGIN TRANSACTION\r\nUPDATE CFGPROPC SET AVAILABLE = AVAILABLE WHERE CONTAINERID = "
            "(SELECT MIN(CONTAINERID) FROM CFGPROPC)");
        closesTheCycle = std::async(std::launch::async, [&] {
          // The pass locks WRPITEMS, as WARDERLY, once it writes.
          const bool passWrites = SomeoneLocks(probe, "WRPITEMS");
          desk.Exec(
              "UPDATE WARDERLY SET NAMERELEAS = NAMERELEAS WHERE BOOKNO = (SELECT MIN(BOOKNO) "
              "FROM WARDERLY)\r\nCOMMIT TRANSACTION");
          return passWrites;
        });
      },
      1);
  const TFlagDrift drift = RunSetBasedPass(view).Drift;
  ASSERT_TRUE(closesTheCycle.get()) << "the pass never came to write";
  ASSERT_THAT(view.Messages(), ElementsAre(kDone));
  EXPECT_EQ(Count(PassRequests(), "SET DEADLOCK_PRIORITY LOW"), 2);
  const JailFlags written = Flags();
  EXPECT_EQ(drift.Locations, Changed(generated.locations, written.locations));
  EXPECT_EQ(drift.Containers, Changed(generated.containers, written.containers));
  EXPECT_GT(drift.Locations + drift.Containers, 0);

  Load({.locations = 40, .seed = 46});
  RestoreComponents();
  RecordingView reference;
  RunPass(reference);
  EXPECT_EQ(Flags(), written) << "the per-container pass over the same jail left other flags";
  EXPECT_EQ(view.Log(), reference.Log());
}

// A jail that moves again before each write: the pass gives up, saying why,
// with no flag changed.
TEST_F(SetBasedLockingTest, AJailThatKeepsMovingEndsThePassWithNoFlagChanged) {
  Load({.locations = 40, .seed = 45});
  const JailFlags generated = Flags();
  RestoreComponents();
  AfterReadsView view(
      [&] {
        FSetup.Exec(
            "UPDATE WARDERLY SET NAMERELEAS = CASE WHEN NAMERELEAS = 0 THEN 1 ELSE 0 END WHERE "
            "NAMERELEAS IS NOT NULL");
      },
      3);
  const TFlagDrift drift = RunSetBasedPass(view).Drift;
  EXPECT_THAT(
      view.Messages(),
      ElementsAre(HasSubstr("changed while the pass wrote the flags, 3 times"), "Process Aborted"));
  EXPECT_EQ(Flags(), generated);
  EXPECT_EQ(drift.Locations + drift.Containers, 0);
  EXPECT_EQ(Count(PassRequests(), "ROLLBACK"), 3);
}

}  // namespace
}  // namespace sync_test
