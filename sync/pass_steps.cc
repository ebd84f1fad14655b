/*
 * Runs a synchronization pass over the location dataset, one record at a time. For each location
 * it asks IPassFacts whether property is held, decides each container's flag and then the
 * location's flag, and writes log lines and view progress as it goes. The facts are asked in a
 * fixed order: EnterLocation, HeldProperty, then each container with its items and inmates, then
 * LocationInmates when every container is in use, and last SetLocationFlag. LocationWalk keeps the
 * references for one pass, and DecideLocations runs it.
 */
#include "sync/pass_steps.h"

#include <cstdint>
#include <string>
#include <vector>

#include "db/values/variant_convert.h"
#include "sync/key_range.h"
#include "sync/synch_log_lines.h"

namespace {

void ShowRemaining(ISynchView& AView, std::int32_t ARemaining) {
  AView.SetPassesCaption(std::to_string(ARemaining) + " Property Locations To Process Remaining");
  AView.RepaintPasses();
}

class LocationWalk {
 public:
  LocationWalk(ISynchView& AView, TDataSet& ALocations, IPassFacts& AFacts, const TLogSink& ALog)
      : FView(AView), FLocations(ALocations), FFacts(AFacts), FLog(ALog) {}

  // The progress maximum is set again for each location as remaining plus its containers, and each
  // container and each location steps it once. Example: 3 locations left and 4 containers give a
  // maximum of 7.
  void Run() {
    FView.SetProgressPosition(0);
    std::int32_t remaining = FLocations.RecordCount();
    ShowRemaining(FView, remaining);
    FLocations.First();
    while (!FLocations.Eof()) {
      const std::int32_t containerCount = FFacts.EnterLocation();
      FView.SetProgressMax(remaining + containerCount);
      FView.SetProgressStep(1);
      DecideLocation(containerCount);
      FLocations.Next();
      --remaining;
      ShowRemaining(FView, remaining);
      FView.StepProgress();
    }
  }

 private:
  void DecideLocation(std::int32_t AContainerCount) {
    // The key is checked to fit 32 bits before any question is asked about the location.
    const TLogLocation location{
        FLocations.FieldByName("LOCATION").AsString(),
        FLocations.FieldByName("LOCATIONCODE").AsString(),
        Int32Key(VariantToInt64(FLocations.FieldByName("LOCKEY").Value()), "CFGPROPL")};
    // A location with no held property is released at once: its containers are not walked and
    // SetLocationFlag is not called.
    if (FFacts.HeldProperty(location.Key) <= 0) {
      FFacts.SetLocationReleased(location.Key);
      FLog(BlockRule());
      FLog(LocationReleasedLine(location));
      FLog(BlockRule());
      return;
    }
    // The location is available while any container is free. Example: 5 containers with 5 in use
    // is not available. With no containers, 0 < 0 makes it unavailable, and the over-use check is
    // skipped.
    const bool available = DecideContainers(location) < AContainerCount;
    if (available) {
      FLog(BlockRule());
      FLog(SomeAvailableLine(location));
      FLog(BlockRule());
    } else {
      const bool overUsed = AContainerCount > 0 && ReportOverUse(location, AContainerCount);
      FLog(BlockRule());
      FLog(overUsed ? OverUsedLine(location) : AllInUseLine(location));
      FLog(BlockRule());
    }
    FFacts.SetLocationFlag(location.Key, available);
  }

  // Decides every container's flag; returns how many are in use.
  std::int32_t DecideContainers(const TLogLocation& ALocation) {
    std::int32_t inUse = 0;
    for (bool more = FFacts.FirstContainer(); more;) {
      const TPassContainer container = FFacts.Container();
      FView.SetWhatHappenCaption("Synching Location :" + ALocation.Name +
                                 " Container : " + container.Name +
                                 " Container ID : " + std::to_string(container.Key));
      FView.RepaintWhatHappen();
      const bool used = FFacts.HeldItems(ALocation.Key, container.Key) > 0;
      FFacts.SetContainerFlag(ALocation.Key, container.Key, !used);
      FLog(BlockRule());
      FLog(ContainerLine(ALocation, container.Name, container.Key));
      if (used) {
        FLog(ContainerInUseLine());
        FLog(ContainerInmatesLine());
        FFacts.ListContainerInmates(ALocation.Key, container.Key, FLog);
        ++inUse;
      } else {
        FLog(ContainerAvailableLine());
      }
      FLog(BlockRule());
      // NextContainer comes only after this container's flag and log lines, since Container()
      // reads the position it moves.
      more = FFacts.NextContainer();
      FView.StepProgress();
      FView.RepaintWindow();
    }
    return inUse;
  }

  // Every container is in use: when more held inmates have items at the
  // location than it has containers, lists them and returns true.
  bool ReportOverUse(const TLogLocation& ALocation, std::int32_t AContainerCount) {
    const std::vector<std::string> inmates = FFacts.LocationInmates(ALocation.Key);
    // Example: 4 containers and 6 inmate lines report over use; 4 or fewer lines do not.
    if (static_cast<std::int64_t>(inmates.size()) <= AContainerCount) return false;
    FLog(BlockRule());
    FLog(OverUseLine(ALocation));
    FLog("");
    FLog(OverUseInmatesLine());
    for (const std::string& line : inmates) FLog(line);
    return true;
  }

  ISynchView& FView;
  TDataSet& FLocations;
  IPassFacts& FFacts;
  // The sink is held by reference; DecideLocations builds and runs the walk within one call, so
  // the sink outlives it.
  const TLogSink& FLog;
};

}  // namespace

// An open dataset is re-read in place, so the same query serves pass after pass.
void OpenOrRefresh(TDataSet& ADataSet) {
  if (ADataSet.Active()) {
    ADataSet.Refresh();
  } else {
    ADataSet.Open();
  }
}

void DecideLocations(ISynchView& AView, TDataSet& ALocations, IPassFacts& AFacts,
                     const TLogSink& ALog) {
  LocationWalk(AView, ALocations, AFacts, ALog).Run();
}

void ShowPassCompleted(ISynchView& AView, TCustomDADataSet& AQuery) {
  // The query is closed before the completion message is shown.
  AQuery.Close();
  AView.SetProgressPosition(0);
  AView.ShowMessage("Property Locations Synchronization Completed");
}
