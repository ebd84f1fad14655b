#include "sync/synch_pass.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/exception.h"
#include "db/values/variant_convert.h"
#include "sync/key_range.h"
#include "sync/pass_abort.h"
#include "sync/pass_steps.h"
#include "sync/synch_log_lines.h"
#include "sync/synch_statements.h"

namespace {

// Whether writing `AAvailable` to the AVAILABLE flag of the current record of
// `ADataSet` changes it.
bool FlagChanges(const TDataSet& ADataSet, bool AAvailable) {
  return ::FlagChanges(ADataSet.FieldByName("AVAILABLE").Value(), AAvailable);
}

// One statement per question, asked when the walk needs the answer, and each
// flag written as soon as it is decided: the window's containers dataset is
// the detail of its locations, so it holds the current location's containers.
class StatementFacts : public IPassFacts {
 public:
  StatementFacts(TCustomDADataSet& ALocations, TCustomDADataSet& AContainers,
                 TCustomDADataSet& AQuery, TFlagWrites AWrites)
      : FLocations(ALocations), FContainers(AContainers), FQuery(AQuery), FWrites(AWrites) {}

  // The flags changed so far, or in a dry run those that would have been.
  const TFlagDrift& Drift() const { return FDrift; }

  std::int32_t EnterLocation() override { return FContainers.RecordCount(); }

  std::int64_t HeldProperty(std::int32_t ALocKey) override {
    return CountHeldProperty(FQuery, ALocKey);
  }

  void SetLocationReleased(std::int32_t ALocKey) override {
    const int containersHeldBack = ContainersNotAvailable();
    WriteFlags(FDrift.Locations, FlagChanges(FLocations, true) ? 1 : 0,
               [&] { ReleaseLocation(FQuery, ALocKey); });
    WriteFlags(FDrift.Containers, containersHeldBack,
               [&] { ReleaseContainersOf(FQuery, ALocKey); });
  }

  bool FirstContainer() override {
    FContainers.First();
    return !FContainers.Eof();
  }

  bool NextContainer() override {
    FContainers.Next();
    return !FContainers.Eof();
  }

  TPassContainer Container() override {
    const std::int32_t key =
        Int32Key(VariantToInt64(FContainers.FieldByName("CONTAINERID").Value()), "CFGPROPC");
    return {key, FContainers.FieldByName("CONTAINER").AsString()};
  }

  std::int64_t HeldItems(std::int32_t ALocKey, std::int32_t AContainerKey) override {
    return CountHeldItems(FQuery, ALocKey, AContainerKey);
  }

  void SetContainerFlag(std::int32_t ALocKey, std::int32_t AContainerKey,
                        bool AAvailable) override {
    WriteFlags(FDrift.Containers, FlagChanges(FContainers, AAvailable) ? 1 : 0,
               [&] { UpdateContainer(FQuery, ALocKey, AContainerKey, AAvailable); });
  }

  void ListContainerInmates(std::int32_t ALocKey, std::int32_t AContainerKey,
                            const TLogSink& ALog) override {
    OpenContainerInmates(FQuery, ALocKey, AContainerKey);
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) ALog(InmateLine(FQuery));
    FQuery.Close();
  }

  std::vector<std::string> LocationInmates(std::int32_t ALocKey) override {
    OpenLocationInmates(FQuery, ALocKey);
    std::vector<std::string> lines;
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) lines.push_back(InmateLine(FQuery));
    FQuery.Close();
    return lines;
  }

  void SetLocationFlag(std::int32_t ALocKey, bool AAvailable) override {
    WriteFlags(FDrift.Locations, FlagChanges(FLocations, AAvailable) ? 1 : 0,
               [&] { UpdateLocation(FQuery, ALocKey, AAvailable); });
  }

 private:
  // The containers of the current location whose flag is not set.
  int ContainersNotAvailable() {
    int count = 0;
    for (FContainers.First(); !FContainers.Eof(); FContainers.Next()) {
      if (FlagChanges(FContainers, true)) ++count;
    }
    return count;
  }

  // Runs `AStatement` unless this is a dry run, then adds `AChanges` to
  // `ACount`: after an error, the count holds only what took effect.
  template <class Statement>
  void WriteFlags(int& ACount, int AChanges, Statement AStatement) {
    if (FWrites == TFlagWrites::Write) AStatement();
    ACount += AChanges;
  }

  TCustomDADataSet& FLocations;
  TCustomDADataSet& FContainers;
  TCustomDADataSet& FQuery;
  const TFlagWrites FWrites;
  TFlagDrift FDrift;
};

}  // namespace

TPassOutcome GoSynchPropertyLocations(ISynchView& AView, TCustomDADataSet& ALocations,
                                      TCustomDADataSet& AContainers, TCustomDADataSet& AQuery,
                                      TFlagWrites AWrites) {
  StatementFacts facts(ALocations, AContainers, AQuery, AWrites);
  try {
    OpenOrRefresh(ALocations);
    OpenOrRefresh(AContainers);
    DecideLocations(AView, ALocations, facts,
                    [&](const std::string& ALine) { AView.AppendLogLine(ALine); });
    ShowPassCompleted(AView, AQuery);
    return {true, facts.Drift()};
  } catch (const Exception& error) {
    AQuery.Close();
    ShowPassAborted(AView, error);
    return {false, facts.Drift()};
  }
}
