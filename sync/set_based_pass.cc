#include "sync/set_based_pass.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/exception.h"
#include "db/access/connection.h"
#include "db/values/variant_convert.h"
#include "sync/key_range.h"
#include "sync/pass_abort.h"
#include "sync/set_based_statements.h"
#include "sync/synch_log_lines.h"

namespace {

// How many times the pass reads and decides, when the jail changes under it
// or the server picks its write as a deadlock victim, before it gives up.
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

void OpenOrRefresh(TDataSet& ADataSet) {
  if (ADataSet.Active()) {
    ADataSet.Refresh();
  } else {
    ADataSet.Open();
  }
}

void ShowRemaining(ISynchView& AView, std::int32_t ARemaining) {
  AView.SetPassesCaption(std::to_string(ARemaining) + " Property Locations To Process Remaining");
  AView.RepaintPasses();
}

template <class AKey, class AValue>
AValue ValueAt(const std::map<AKey, AValue>& AMap, const AKey& AAt) {
  const auto found = AMap.find(AAt);
  return found == AMap.end() ? AValue{} : found->second;
}

class SetBasedPass {
 public:
  SetBasedPass(ISynchView& AView, TCustomDADataSet& ALocations, TCustomDADataSet& AContainers,
               TCustomDADataSet& AQuery, TFlagWrites AWrites)
      : FView(AView),
        FLocations(ALocations),
        FContainers(AContainers),
        FQuery(AQuery),
        FWrites(AWrites) {}

  // What the pass changed; in a dry run, what the locations decided so far
  // would change.
  const TFlagDrift& Drift() const { return FDrift; }

  // Reads and decides, outside any transaction, then writes in one short
  // transaction what it decided; when the jail no longer gives those flags,
  // reads and decides again. The log waits for the commit: the one shown is
  // that of the decisions written.
  void Run() {
    for (int attempt = 1;; ++attempt) {
      ReadAndDecide();
      if (FWrites == TFlagWrites::DryRun || WriteDecidedFlags()) break;
      if (attempt == kAttempts) {
        throw Exception("The property tables changed while the pass wrote the flags, " +
                        std::to_string(kAttempts) + " times in a row; no flag was changed.");
      }
    }
    ShowLog();
    FQuery.Close();
    FView.SetProgressPosition(0);
    FView.ShowMessage("Property Locations Synchronization Completed");
  }

  // Appends the log held back so far to the view.
  void ShowLog() {
    for (const std::string& line : FLog) FView.AppendLogLine(line);
    FLog.clear();
  }

 private:
  // Each read is a statement of its own at the session's READ COMMITTED, and
  // holds its locks only while it runs. Progress and captions are shown as
  // the decisions are made, the log lines held back.
  void ReadAndDecide() {
    FLog.clear();
    FDecided = {};
    FDrift = {};
    FContainersByLocation.clear();
    OpenOrRefresh(FLocations);
    OpenOrRefresh(FContainers);
    ReadContainers();
    FHeldProperty = ReadHeldProperty(FQuery);
    FHeldItems = ReadHeldItems(FQuery);
    FContainerInmates = ReadContainerInmates(FQuery);
    FLocationInmates = ReadLocationInmates(FQuery);

    FView.SetProgressPosition(0);
    std::int32_t remaining = FLocations.RecordCount();
    ShowRemaining(FView, remaining);
    FLocations.First();
    while (!FLocations.Eof()) {
      const std::int64_t key = VariantToInt64(FLocations.FieldByName("LOCKEY").Value());
      const std::vector<ContainerRow>& containers = FContainersByLocation[key];
      FView.SetProgressMax(remaining + static_cast<std::int32_t>(containers.size()));
      FView.SetProgressStep(1);
      SynchLocation(key, containers);
      FLocations.Next();
      --remaining;
      ShowRemaining(FView, remaining);
      FView.StepProgress();
    }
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
      if (ReadFlags(FQuery) != FDecided) return false;
      transaction.Commit();
      FDrift = changed;
      return true;
    } catch (const Exception& error) {
      if (!IsDeadlockVictim(error)) throw;
      return false;
    }
  }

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

  void SynchLocation(std::int64_t AKey, const std::vector<ContainerRow>& AContainers) {
    const TLogLocation location{FLocations.FieldByName("LOCATION").AsString(),
                                FLocations.FieldByName("LOCATIONCODE").AsString(),
                                Int32Key(AKey, "CFGPROPL")};
    TFlagDrift drift;
    bool available = true;
    if (ValueAt(FHeldProperty, AKey) <= 0) {
      for (const ContainerRow& container : AContainers) {
        Decide(FDecided.Containers, container.Key, container.Available, true, drift.Containers);
      }
      Log(BlockRule());
      Log(LocationReleasedLine(location));
      Log(BlockRule());
    } else {
      const std::int32_t containerCount = static_cast<std::int32_t>(AContainers.size());
      const std::int32_t inUse = SynchContainers(location, AContainers, drift);
      if (inUse < containerCount) {
        Log(BlockRule());
        Log(SomeAvailableLine(location));
        Log(BlockRule());
      } else {
        available = false;
        const std::string status = containerCount > 0 && ReportOverUse(location, containerCount)
                                       ? "Over Use of Container / "
                                       : "All Containers In Use / ";
        Log(BlockRule());
        Log(StatusLine(location, status));
        Log(BlockRule());
      }
    }
    Decide(FDecided.Locations, AKey, FLocations.FieldByName("AVAILABLE").Value(), available,
           drift.Locations);
    FDrift.Locations += drift.Locations;
    FDrift.Containers += drift.Containers;
  }

  // Decides every container's flag into `ADrift`; returns how many are in use.
  std::int32_t SynchContainers(const TLogLocation& ALocation,
                               const std::vector<ContainerRow>& AContainers, TFlagDrift& ADrift) {
    std::int32_t inUse = 0;
    for (const ContainerRow& container : AContainers) {
      const std::int32_t key = Int32Key(container.Key, "CFGPROPC");
      FView.SetWhatHappenCaption("Synching Location :" + ALocation.Name + " Container : " +
                                 container.Name + " Container ID : " + std::to_string(key));
      FView.RepaintWhatHappen();
      const bool used = ValueAt(FHeldItems, TContainerRef{ALocation.Key, key}) > 0;
      Decide(FDecided.Containers, container.Key, container.Available, !used, ADrift.Containers);
      Log(BlockRule());
      Log(ContainerLine(ALocation, container.Name, key));
      if (used) {
        Log(" Container Status: In Use");
        Log(" Inmates using this location:");
        for (const std::string& line :
             ValueAt(FContainerInmates, TContainerRef{ALocation.Key, key})) {
          Log(line);
        }
        ++inUse;
      } else {
        Log(" Container Status : Available");
      }
      Log(BlockRule());
      FView.StepProgress();
      FView.RepaintWindow();
    }
    return inUse;
  }

  // Every container is in use: when more held inmates have items at the
  // location than it has containers, lists them and returns true.
  bool ReportOverUse(const TLogLocation& ALocation, std::int32_t AContainerCount) {
    const std::vector<std::string> inmates = ValueAt(FLocationInmates, std::int64_t{ALocation.Key});
    if (static_cast<std::int64_t>(inmates.size()) <= AContainerCount) return false;
    Log(BlockRule());
    Log(OverUseLine(ALocation));
    Log("");
    Log("Inmates using this containers on this Location:");
    for (const std::string& line : inmates) Log(line);
    return true;
  }

  // Keeps `AAvailable` as the flag decided for `AKey`, counting it in
  // `AChanges` when it changes the flag read.
  static void Decide(std::map<std::int64_t, bool>& ADecided, std::int64_t AKey,
                     const TVariant& ARead, bool AAvailable, int& AChanges) {
    ADecided[AKey] = AAvailable;
    AChanges += FlagChanges(ARead, AAvailable) ? 1 : 0;
  }

  void Log(const std::string& ALine) { FLog.push_back(ALine); }

  ISynchView& FView;
  TCustomDADataSet& FLocations;
  TCustomDADataSet& FContainers;
  TCustomDADataSet& FQuery;
  const TFlagWrites FWrites;
  std::map<std::int64_t, std::vector<ContainerRow>> FContainersByLocation;
  std::map<std::int64_t, std::int64_t> FHeldProperty;
  std::map<TContainerRef, std::int64_t> FHeldItems;
  std::map<TContainerRef, std::vector<std::string>> FContainerInmates;
  std::map<std::int64_t, std::vector<std::string>> FLocationInmates;
  TJailFlags FDecided;
  std::vector<std::string> FLog;
  TFlagDrift FDrift;
};

}  // namespace

TFlagDrift GoSynchPropertyLocationsSetBased(ISynchView& AView, TCustomDADataSet& ALocations,
                                            TCustomDADataSet& AContainers, TCustomDADataSet& AQuery,
                                            TFlagWrites AWrites) {
  SetBasedPass pass(AView, ALocations, AContainers, AQuery, AWrites);
  try {
    pass.Run();
    return pass.Drift();
  } catch (const Exception& error) {
    AQuery.Close();
    pass.ShowLog();
    ShowPassAborted(AView, error);
    return AWrites == TFlagWrites::DryRun ? pass.Drift() : TFlagDrift{};
  }
}
