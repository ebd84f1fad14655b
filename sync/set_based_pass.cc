#include "sync/set_based_pass.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/exception.h"
#include "db/access/connection.h"
#include "db/values/variant_convert.h"
#include "sync/key_range.h"
#include "sync/pass_abort.h"
#include "sync/pass_steps.h"
#include "sync/set_based_statements.h"

namespace {

// How many times the pass reads and decides, when the jail changes under it
// or the server picks one of its statements as a deadlock victim, before it
// gives up.
constexpr int kAttempts = 3;

// The transaction the flags are written in. Left without Commit() (the jail
// moved, or an error unwinding the pass), it rolls back at once, before the
// operator is shown anything, so that no lock outlives the write.
class PassTransaction {
 public:
  explicit PassTransaction(TCustomDADataSet& AQuery) : FQuery(AQuery) {}
  ~PassTransaction() {
    if (FCommitted || !FQuery.Connection()->Connected()) return;
    try {
      RollBackPassTransaction(FQuery);
    } catch (const Exception&) {
      // The session is gone with the error, and a server rolls back the
      // transaction of a session that ends.
    }
  }
  PassTransaction(const PassTransaction&) = delete;
  PassTransaction& operator=(const PassTransaction&) = delete;

  TFlagDrift Write() { return BeginAndWriteFlags(FQuery); }
  void Commit() {
    CommitPassTransaction(FQuery);
    FCommitted = true;
  }

 private:
  TCustomDADataSet& FQuery;
  bool FCommitted = false;
};

struct ContainerRow {
  std::int64_t Key;
  std::string Name;
  TVariant Available;  // as read
};

template <class AKey, class AValue>
AValue ValueAt(const std::map<AKey, AValue>& AMap, const AKey& AAt) {
  const auto found = AMap.find(AAt);
  return found == AMap.end() ? AValue{} : found->second;
}

// Every answer looked up in what the grouped statements read, and every flag
// kept as decided, for one write when all are decided.
class ReadFacts : public IPassFacts {
 public:
  ReadFacts(TCustomDADataSet& ALocations, TCustomDADataSet& AContainers, TCustomDADataSet& AQuery)
      : FLocations(ALocations), FContainers(AContainers), FQuery(AQuery) {}

  // Forgets what was read and decided, and reads the open containers table
  // and, each a statement of its own, the property tables.
  void Read() {
    FDecided = {};
    FDrift = {};
    FContainersByLocation.clear();
    ReadContainers();
    FHeldProperty = ReadHeldProperty(FQuery);
    FHeldItems = ReadHeldItems(FQuery);
    FContainerInmates = ReadContainerInmates(FQuery);
    FLocationInmates = ReadLocationInmates(FQuery);
  }

  const TJailFlags& Decided() const { return FDecided; }
  // What the flags decided change against those read, over the locations
  // decided to the end.
  const TFlagDrift& Drift() const { return FDrift; }

  std::int32_t EnterLocation() override {
    FLocationKey = VariantToInt64(FLocations.FieldByName("LOCKEY").Value());
    FLocationContainers = &FContainersByLocation[FLocationKey];
    FLocationDrift = {};
    return static_cast<std::int32_t>(FLocationContainers->size());
  }

  std::int64_t HeldProperty(std::int32_t ALocKey) override {
    return ValueAt(FHeldProperty, std::int64_t{ALocKey});
  }

  void SetLocationReleased(std::int32_t ALocKey) override {
    for (const ContainerRow& container : *FLocationContainers) {
      Decide(FDecided.Containers, container.Key, container.Available, true,
             FLocationDrift.Containers);
    }
    SetLocationFlag(ALocKey, true);
  }

  bool FirstContainer() override {
    FContainerAt = 0;
    return FContainerAt < FLocationContainers->size();
  }

  bool NextContainer() override {
    ++FContainerAt;
    return FContainerAt < FLocationContainers->size();
  }

  TPassContainer Container() override {
    const ContainerRow& container = CurrentContainer();
    return {Int32Key(container.Key, "CFGPROPC"), container.Name};
  }

  std::int64_t HeldItems(std::int32_t ALocKey, std::int32_t AContainerKey) override {
    return ValueAt(FHeldItems, TContainerRef{ALocKey, AContainerKey});
  }

  void SetContainerFlag(std::int32_t, std::int32_t, bool AAvailable) override {
    const ContainerRow& container = CurrentContainer();
    Decide(FDecided.Containers, container.Key, container.Available, AAvailable,
           FLocationDrift.Containers);
  }

  void ListContainerInmates(std::int32_t ALocKey, std::int32_t AContainerKey,
                            const TLogSink& ALog) override {
    for (const std::string& line :
         ValueAt(FContainerInmates, TContainerRef{ALocKey, AContainerKey})) {
      ALog(line);
    }
  }

  std::vector<std::string> LocationInmates(std::int32_t ALocKey) override {
    return ValueAt(FLocationInmates, std::int64_t{ALocKey});
  }

  // A location's drift counts once the location is decided to the end.
  void SetLocationFlag(std::int32_t, bool AAvailable) override {
    Decide(FDecided.Locations, FLocationKey, FLocations.FieldByName("AVAILABLE").Value(),
           AAvailable, FLocationDrift.Locations);
    FDrift.Locations += FLocationDrift.Locations;
    FDrift.Containers += FLocationDrift.Containers;
  }

 private:
  // The containers of each location in the order the whole table gives
  // them. Neither this statement nor the per-location one of the window's
  // detail dataset orders its rows, and a server returns both along
  // CFGPROPC's primary key (CONTAINERID, its clustered index), so each
  // location's containers come in the same order either way.
  void ReadContainers() {
    for (FContainers.First(); !FContainers.Eof(); FContainers.Next()) {
      const TField& location = FContainers.FieldByName("LOCKEY");
      if (location.IsNull()) continue;  // no location's containers
      FContainersByLocation[VariantToInt64(location.Value())].push_back(
          {VariantToInt64(FContainers.FieldByName("CONTAINERID").Value()),
           FContainers.FieldByName("CONTAINER").AsString(),
           FContainers.FieldByName("AVAILABLE").Value()});
    }
  }

  const ContainerRow& CurrentContainer() const { return (*FLocationContainers)[FContainerAt]; }

  // Keeps `AAvailable` as the flag decided for `AKey`, counting it in
  // `AChanges` when it changes the flag read.
  static void Decide(std::map<std::int64_t, bool>& ADecided, std::int64_t AKey,
                     const TVariant& ARead, bool AAvailable, int& AChanges) {
    ADecided[AKey] = AAvailable;
    AChanges += FlagChanges(ARead, AAvailable) ? 1 : 0;
  }

  TCustomDADataSet& FLocations;
  TCustomDADataSet& FContainers;
  TCustomDADataSet& FQuery;
  std::map<std::int64_t, std::vector<ContainerRow>> FContainersByLocation;
  std::map<std::int64_t, std::int64_t> FHeldProperty;
  std::map<TContainerRef, std::int64_t> FHeldItems;
  std::map<TContainerRef, std::vector<std::string>> FContainerInmates;
  std::map<std::int64_t, std::vector<std::string>> FLocationInmates;
  std::int64_t FLocationKey = 0;
  const std::vector<ContainerRow>* FLocationContainers = nullptr;
  std::size_t FContainerAt = 0;
  TFlagDrift FLocationDrift;
  TJailFlags FDecided;
  TFlagDrift FDrift;
};

class SetBasedPass {
 public:
  SetBasedPass(ISynchView& AView, TCustomDADataSet& ALocations, TCustomDADataSet& AContainers,
               TCustomDADataSet& AQuery, TFlagWrites AWrites)
      : FView(AView),
        FLocations(ALocations),
        FContainers(AContainers),
        FQuery(AQuery),
        FWrites(AWrites),
        FFacts(ALocations, AContainers, AQuery) {}

  // What the pass changed; in a dry run, what the locations decided so far
  // would change.
  const TFlagDrift& Drift() const {
    return FWrites == TFlagWrites::DryRun ? FFacts.Drift() : FWritten;
  }

  // Reads and decides, outside any transaction, then writes in one short
  // transaction what it decided; when the jail no longer gives those flags,
  // reads and decides again. The log waits for the commit: the one shown is
  // that of the decisions written.
  void Run() {
    for (int attempt = 1;; ++attempt) {
      if (ReadAndDecide() && (FWrites == TFlagWrites::DryRun || WriteDecidedFlags())) break;
      if (attempt == kAttempts) {
        throw Exception("The property tables changed while the pass wrote the flags, " +
                        std::to_string(kAttempts) + " times in a row; no flag was changed.");
      }
    }
    ShowLog();
    ShowPassCompleted(FView, FQuery);
  }

  // Appends the log held back so far to the view.
  void ShowLog() {
    for (const std::string& line : FLog) FView.AppendLogLine(line);
    FLog.clear();
  }

 private:
  // Each read is a statement of its own at the session's READ COMMITTED, and
  // holds its locks only while it runs. Progress and captions are shown as
  // the decisions are made, the log lines held back. Returns false, having
  // decided nothing, when the server chose a read as a deadlock victim: a
  // reader can close a cycle with booking transactions too, and reading
  // again is all it takes.
  bool ReadAndDecide() {
    FLog.clear();
    try {
      OpenOrRefresh(FLocations);
      OpenOrRefresh(FContainers);
      FFacts.Read();
    } catch (const Exception& error) {
      if (!IsDeadlockVictim(error)) throw;
      return false;
    }
    DecideLocations(FView, FLocations, FFacts,
                    [this](const std::string& ALine) { FLog.push_back(ALine); });
    return true;
  }

  // Writes the decided flags; returns false, having written none, when the
  // server's current facts give other flags than those decided or the server
  // chose the write as a deadlock victim. The updates lock every row they
  // may change until the transaction ends, so the flags read back are those
  // a commit keeps.
  bool WriteDecidedFlags() {
    PassTransaction transaction(FQuery);
    try {
      const TFlagDrift changed = transaction.Write();
      if (ReadFlags(FQuery) != FFacts.Decided()) return false;
      transaction.Commit();
      FWritten = changed;
      return true;
    } catch (const Exception& error) {
      if (!IsDeadlockVictim(error)) throw;
      return false;
    }
  }

  ISynchView& FView;
  TCustomDADataSet& FLocations;
  TCustomDADataSet& FContainers;
  TCustomDADataSet& FQuery;
  const TFlagWrites FWrites;
  ReadFacts FFacts;
  std::vector<std::string> FLog;
  TFlagDrift FWritten;
};

}  // namespace

TPassOutcome GoSynchPropertyLocationsSetBased(ISynchView& AView, TCustomDADataSet& ALocations,
                                              TCustomDADataSet& AContainers,
                                              TCustomDADataSet& AQuery, TFlagWrites AWrites) {
  SetBasedPass pass(AView, ALocations, AContainers, AQuery, AWrites);
  try {
    pass.Run();
    return {true, pass.Drift()};
  } catch (const Exception& error) {
    AQuery.Close();
    pass.ShowLog();
    ShowPassAborted(AView, error);
    return {false, AWrites == TFlagWrites::DryRun ? pass.Drift() : TFlagDrift{}};
  }
}
