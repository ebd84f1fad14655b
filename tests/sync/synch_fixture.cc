/*
 * Creates the JAIL database with the five property tables, restores the window's components
 * through the installed site, and runs either pass on them or on another window's components. Flag
 * readings go through the setup connection, and PassRequests reads the server's trace, keeping
 * only what followed the last registry lookup.
 */
#include "synch_fixture.h"

#include "jail_schema.h"
#include "sync/set_based_pass.h"
#include "sync/synch_pass.h"
#include "sync/whole_table.h"

namespace sync_test {

namespace {

// Joins the rows as "KEY:FLAG", space-separated in query order, with a NULL flag written as "-"
// (rows (7,1) and (9,NULL) give "7:1 9:-"); the key is dereferenced unchecked, so it must not be
// NULL.
std::string Flags(standin_test::OdbcTestConnection& AConnection, const std::string& ASql) {
  std::string flags;
  for (const standin_test::Row& row : AConnection.Query(ASql).rows) {
    if (!flags.empty()) flags += ' ';
    flags += *row[0] + ":" + row[1].value_or("-");
  }
  return flags;
}

}  // namespace

SynchFixture::SynchFixture() {
  FSetup.Exec("CREATE DATABASE JAIL");
  FSetup.Exec("USE JAIL");
  // Selecting JAIL first makes these tables and the three below land in that database.
  FSetup.Exec(
      "CREATE TABLE CFGPROPL (LOCATIONCODE varchar(5), LOCATION varchar(30), ALLOW int, "
      "ONLOC int, AVAILABLE bit, LOCKEY bigint NOT NULL PRIMARY KEY)");
  FSetup.Exec(
      "CREATE TABLE CFGPROPC (LOCKEY int, LOCATIONCODE varchar(5), CONTAINER varchar(30), "
      "AVAILABLE bit, CONTAINERID bigint NOT NULL PRIMARY KEY)");
  for (const char* table : {"WARDERLY", "WRIPROP", "WRPITEMS"}) {
    FSetup.Exec(jailgen::CreateTableSql(jailgen::Table(table)));
  }
  // The site database is created before RestoreMainForm, which is given FSite.
  standin_test::CreateSiteDatabase(FServer.port());
  FComponents = RestoreMainForm(&FWindow, FSite);
}

TPassOutcome SynchFixture::RunPass(RecordingView& AView) {
  return RunPassOn(FComponents, AView);
}

TPassOutcome SynchFixture::RunSetBasedPass(RecordingView& AView, TFlagWrites AWrites) {
  return RunSetBasedPassOn(FComponents, AView, AWrites);
}

TPassOutcome SynchFixture::RunPassOn(TMainFormNonVisual& AComponents, RecordingView& AView) {
  return GoSynchPropertyLocations(AView, *AComponents.tblCFGPropertyLocation,
                                  *AComponents.tblCFGPropertyContainers, *AComponents.qryGeneric);
}

TPassOutcome SynchFixture::RunSetBasedPassOn(TMainFormNonVisual& AComponents, RecordingView& AView,
                                             TFlagWrites AWrites) {
  // Each call makes its own whole-table dataset, alive only for this pass.
  const auto containers =
      MakeWholeTable(*AComponents.dbJail, PropertyTableDeclaration("tblCFGPropertyContainers"));
  return GoSynchPropertyLocationsSetBased(AView, *AComponents.tblCFGPropertyLocation, *containers,
                                          *AComponents.qryGeneric, AWrites);
}

TMainFormNonVisual SynchFixture::RestoreWindow(TComponent& AWindow) {
  return RestoreMainForm(&AWindow, FSite);
}

void SynchFixture::RestoreComponents() {
  // The old components are freed before new ones are restored under the same owner.
  FWindow.DestroyComponents();
  FComponents = RestoreMainForm(&FWindow, FSite);
}

std::string SynchFixture::LocationFlags() {
  return Flags(FSetup, "SELECT LOCKEY, AVAILABLE FROM CFGPROPL ORDER BY LOCKEY");
}

std::string SynchFixture::ContainerFlags() {
  return Flags(FSetup, "SELECT CONTAINERID, AVAILABLE FROM CFGPROPC ORDER BY CONTAINERID");
}

std::vector<std::string> SynchFixture::PassRequests() {
  const int setupSpid = FSetup.Spid();
  const std::string setupPrefix = "spid=" + std::to_string(setupSpid) + " ";
  std::vector<std::string> requests;
  for (const std::string& line : FServer.traceLines()) {
    // The setup session's own requests are left out.
    if (line.starts_with(setupPrefix)) continue;
    if (line.find("ConnectLib") != std::string::npos) {
      // A registry lookup line restarts the list, so only requests after the last lookup remain.
      requests.clear();
      continue;
    }
    // Drops the "spid=N " prefix, up to the first space.
    requests.push_back(line.substr(line.find(' ') + 1));
  }
  return requests;
}

}  // namespace sync_test
