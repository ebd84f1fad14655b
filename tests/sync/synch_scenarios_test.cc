// The synchronization pass, and the set-based pass, on small property rooms,
// one scenario per edge case: the flags each leaves in the database, the
// exact log, the message boxes, the captions, the progress bar and whether it
// says it completed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recording_view.h"
#include "synch_fixture.h"

namespace sync_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Separator line that opens and closes each block of the expected logs below.
const std::string kRule = "===========================";
// A scenario counts as completing when its last expected message is this one, as RunAndCheck
// decides; each entry in the table below lists at least one message, which that use of back()
// needs.
const std::string kDone = "Property Locations Synchronization Completed";
// Suffix of each error message the pass shows, appended to the error text in the aborting
// scenarios.
const std::string kOn = " On: TfrmSynchPropertyLocationsMain.GoSynchPropertyLocations";

// The rows of a scenario, one INSERT each; AVAILABLE starts NULL so that a
// flag the pass does not write shows as "-".
std::string Location(std::int64_t AKey, const std::string& ACode, const std::string& AName) {
  // AKey is 64-bit so that a scenario can insert a key above 32 bits, such as 4294967301 in
  // LocationKeyAbove32Bits; ALLOW and ONLOC are the same for every location, and ACode and AName
  // go in quoted, so they must not contain a quote.
  return "INSERT INTO CFGPROPL (LOCATIONCODE, LOCATION, ALLOW, ONLOC, AVAILABLE, LOCKEY) VALUES "
         "('" +
         ACode + "', '" + AName + "', 5, 0, NULL, " + std::to_string(AKey) + ")";
}
// AKey is 64-bit for ContainerKeyAbove32Bits, which uses 2147483648, one above the largest signed
// 32-bit value; LOCATIONCODE is always 'X', since only LOCKEY ties a container to its location
// here.
std::string Container(int ALocKey, std::int64_t AKey, const std::string& AName) {
  return "INSERT INTO CFGPROPC (LOCKEY, LOCATIONCODE, CONTAINER, AVAILABLE, CONTAINERID) VALUES (" +
         std::to_string(ALocKey) + ", 'X', '" + AName + "', NULL, " + std::to_string(AKey) + ")";
}
// `AReleased` and `AMiddleName` are SQL literals ("0", "1", "NULL", "'Q'").
std::string Booking(const std::string& ABookNo, const std::string& ALast, const std::string& AFirst,
                    const std::string& AMiddleName, const std::string& AReleased) {
  // KORAID is derived from the booking number ("B1" gives 'KB1'), and the two literals are spliced
  // in unquoted, which is why "'Q'", "''" and "NULL" all work for the middle name.
  return "INSERT INTO WARDERLY (BOOKNO, KORAID, LNAME, FNAME, MNAME, NAMERELEAS) VALUES ('" +
         ABookNo + "', 'K" + ABookNo + "', '" + ALast + "', '" + AFirst + "', " + AMiddleName +
         ", " + AReleased + ")";
}
// One property header per booking, numbered 'P' plus the booking number; the location key is what
// decides whether a held booking's property lies at a location.
std::string Header(const std::string& ABookNo, int ALocKey) {
  return "INSERT INTO WRIPROP (PROPERTYNO, BOOKNO, LOCKEY) VALUES ('P" + ABookNo + "', '" +
         ABookNo + "', " + std::to_string(ALocKey) + ")";
}
// `ARelease` is a SQL literal.
std::string Item(const std::string& ABookNo, int ALocKey, int AContainerKey,
                 const std::string& ARelease) {
  // The item number depends only on the booking, so several items of one booking share it, as the
  // two items of B1 in container 10 do in OneInmateInSeveralContainers.
  return "INSERT INTO WRPITEMS (PROPITEMNO, BOOKNO, LOCKEY, CONTAINERID, [RELEASE]) VALUES ('I" +
         ABookNo + "', '" + ABookNo + "', " + std::to_string(ALocKey) + ", " +
         std::to_string(AContainerKey) + ", " + ARelease + ")";
}

// Every line, the last included, ends in CRLF, so {"a", "b"} gives "a\r\nb\r\n" and an empty list
// gives "", matching a view that logged nothing.
std::string Lines(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) text += line + "\r\n";
  return text;
}

// What the set-based pass shows where it differs from the per-container
// pass: it decides every location before it writes a flag.
struct SetBasedShows {
  // Replaces Scenario::log for the set-based run; like it, it holds one pass's lines.
  std::vector<std::string> log = {};
  // Replaces Scenario::passesCaptions for the set-based run.
  std::string passesCaptions = {};
  // Replaces Scenario::progress for the set-based run.
  std::string progress = {};
};

// One edge case: the rows to insert and everything the per-container pass must leave and show;
// every field but name has a default, so a scenario sets only what it expects to see.
struct Scenario {
  std::string name = {};
  std::vector<std::string> rows = {};
  // How many times the pass runs on the same database and view; messages, passesCaptions,
  // whatHappen and progress hold all runs together, while log holds one run.
  int passes = 1;
  // A statement the test's own session runs when lblWhatHappen shows `interruptAt`.
  std::string interruptAt = "";
  // Run on the test's own session, not the pass's, so the pass meets the change on its next
  // statement.
  std::string interruptSql = "";
  // Expected CFGPROPL flags as "key:flag" pairs separated by spaces, "-" where AVAILABLE is still
  // NULL; compared with LocationFlags() as a whole string.
  std::string locationFlags = {};
  // Expected CFGPROPC flags in the same form; empty when the scenario inserts no container.
  std::string containerFlags = {};
  std::vector<std::string> log = {};  // of one pass; repeated for each pass
  // Every message box shown, in order, across all passes.
  std::vector<std::string> messages = {};
  // Each value the passes caption showed, separated by spaces; in these scenarios it counts down
  // from the number of locations and reaches 0 only when a pass completes.
  std::string passesCaptions = {};
  // Each caption lblWhatHappen showed, one per container visited, in order across all passes.
  std::vector<std::string> whatHappen = {};
  // Compared verbatim with RecordingView::Progress().
  std::string progress = {};
  // Set only where the set-based pass shows something different; otherwise both runs are checked
  // against the fields above.
  std::optional<SetBasedShows> setBased = {};
};

// Name, code and key are fixed to Shelf A, A1 and 1, so this fits only containers at location 1;
// callers pass the container id as ALocation, which fills the CONTAINER_ID slot.
std::string ContainerLine(const std::string& ALocation, const std::string& AContainer) {
  return " LOCATION : [ Shelf A ] - CODE : [ A1 ] - KEY : [ 1 ] / CONTAINER: [ " + AContainer +
         " ] / CONTAINER_ID: [ " + ALocation + " ]";
}

// Built once and returned by reference for ValuesIn to copy. In NullFlagsDoNotCount, B1's
// NAMERELEAS is NULL, so it is not held and Shelf A gets the one-line "All Containers Available";
// B2 is held at Shelf B, but its item's RELEASE is NULL, so Bin 2 is not in use and Shelf B has
// "Some Containers Available". In NoHeldHeaderReleasesEverything, the only held booking's header
// lies at location 99, so location 1 is released even though B2 has an item there.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {.name = "EmptyTable", .messages = {kDone}, .passesCaptions = "0", .progress = "=0 =0"},
      {.name = "NoHeldHeaderReleasesEverything",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"), Container(1, 11, "Bin 2"),
                Booking("B1", "Doe", "John", "'Q'", "1"), Header("B1", 1), Item("B1", 1, 10, "0"),
                // held, with an item here, but its header is elsewhere
                Booking("B2", "Roe", "Jane", "'M'", "0"), Header("B2", 99), Item("B2", 1, 11, "0")},
       .locationFlags = "1:1",
       .containerFlags = "10:1 11:1",
       .log = {kRule,
               "  LOCATION : [ Shelf A ] / CODE : [ A1 ] / KEY : [ 1 ] - STATUS : All Containers "
               "Available",
               kRule},
       .messages = {kDone},
       .passesCaptions = "1 0",
       .progress = "=0 max3 step1 +1 =0"},
      {.name = "HeldHeaderWithoutUsedContainer",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"), Container(1, 11, "Bin 2"),
                Booking("B1", "Doe", "John", "'Q'", "0"), Header("B1", 1), Item("B1", 1, 10, "1"),
                Booking("B2", "Roe", "Jane", "'M'", "1"), Header("B2", 1), Item("B2", 1, 11, "0")},
       .locationFlags = "1:1",
       .containerFlags = "10:1 11:1",
       .log = {kRule, ContainerLine("10", "Bin 1"), " Container Status : Available", kRule, kRule,
               ContainerLine("11", "Bin 2"), " Container Status : Available", kRule, kRule,
               "  LOCATION : [ Shelf A ] - CODE : [ A1 ] - ID : [ 1 ] - STATUS : Some Containers "
               "Available",
               kRule},
       .messages = {kDone},
       .passesCaptions = "1 0",
       .whatHappen = {"Synching Location :Shelf A Container : Bin 1 Container ID : 10",
                      "Synching Location :Shelf A Container : Bin 2 Container ID : 11"},
       .progress = "=0 max3 step1 +1 W +2 W +3 =0"},
      {.name = "HeldHeaderWithoutContainers",
       .rows = {Location(1, "A1", "Shelf A"), Booking("B1", "Doe", "John", "'Q'", "0"),
                Header("B1", 1)},
       .locationFlags = "1:0",
       .log = {kRule,
               "  LOCATION : [ Shelf A ] - CODE : [ A1 ] - ID : [ 1 ] - STATUS : All Containers In "
               "Use / ",
               kRule},
       .messages = {kDone},
       .passesCaptions = "1 0",
       .progress = "=0 max1 step1 +1 =0"},
      {.name = "AllContainersUsed",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"), Container(1, 11, "Bin 2"),
                Booking("B1", "Doe", "John", "'Q'", "0"), Header("B1", 1), Item("B1", 1, 10, "0"),
                Booking("B2", "Roe", "Jane", "'M'", "0"), Header("B2", 1), Item("B2", 1, 11, "0")},
       .locationFlags = "1:0",
       .containerFlags = "10:0 11:0",
       .log = {kRule, ContainerLine("10", "Bin 1"), " Container Status: In Use",
               " Inmates using this location:", " --> Doe, John Q - BookNo: B1", kRule, kRule,
               ContainerLine("11", "Bin 2"), " Container Status: In Use",
               " Inmates using this location:", " --> Roe, Jane M - BookNo: B2", kRule, kRule,
               "  LOCATION : [ Shelf A ] - CODE : [ A1 ] - ID : [ 1 ] - STATUS : All Containers In "
               "Use / ",
               kRule},
       .messages = {kDone},
       .passesCaptions = "1 0",
       .whatHappen = {"Synching Location :Shelf A Container : Bin 1 Container ID : 10",
                      "Synching Location :Shelf A Container : Bin 2 Container ID : 11"},
       .progress = "=0 max3 step1 +1 W +2 W +3 =0"},
      {.name = "MoreInmatesThanContainers",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"),
                Booking("B1", "Doe", "John", "'Q'", "0"), Header("B1", 1), Item("B1", 1, 10, "0"),
                Booking("B2", "Roe", "Jane", "'M'", "0"), Header("B2", 1), Item("B2", 1, 10, "0")},
       .locationFlags = "1:0",
       .containerFlags = "10:0",
       .log = {kRule, ContainerLine("10", "Bin 1"), " Container Status: In Use",
               " Inmates using this location:", " --> Doe, John Q - BookNo: B1",
               " --> Roe, Jane M - BookNo: B2", kRule, kRule,
               " LOCATION : [ Shelf A ] - CODE : [ A1 ] - KEY : [ 1 ] / You had more inmates "
               "assing to containers on thsi location than containers available, to fix this "
               "problem you need to copy the following inmates list and manually correct the "
               "discrepancy ",
               "", "Inmates using this containers on this Location:",
               " --> Doe, John Q - BookNo: B1", " --> Roe, Jane M - BookNo: B2", kRule,
               "  LOCATION : [ Shelf A ] - CODE : [ A1 ] - ID : [ 1 ] - STATUS : Over Use of "
               "Container / ",
               kRule},
       .messages = {kDone},
       .passesCaptions = "1 0",
       .whatHappen = {"Synching Location :Shelf A Container : Bin 1 Container ID : 10"},
       .progress = "=0 max2 step1 +1 W +2 =0"},
      {.name = "NullFlagsDoNotCount",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"),
                Location(2, "B2", "Shelf B"), Container(2, 20, "Bin 2"),
                Booking("B1", "Doe", "John", "'Q'", "NULL"), Header("B1", 1),
                Item("B1", 1, 10, "0"), Booking("B2", "Roe", "Jane", "'M'", "0"), Header("B2", 2),
                Item("B2", 2, 20, "NULL")},
       .locationFlags = "1:1 2:1",
       .containerFlags = "10:1 20:1",
       .log = {kRule,
               "  LOCATION : [ Shelf A ] / CODE : [ A1 ] / KEY : [ 1 ] - STATUS : All Containers "
               "Available",
               kRule, kRule,
               " LOCATION : [ Shelf B ] - CODE : [ B2 ] - KEY : [ 2 ] / CONTAINER: [ Bin 2 ] / "
               "CONTAINER_ID: [ 20 ]",
               " Container Status : Available", kRule, kRule,
               "  LOCATION : [ Shelf B ] - CODE : [ B2 ] - ID : [ 2 ] - STATUS : Some Containers "
               "Available",
               kRule},
       .messages = {kDone},
       .passesCaptions = "2 1 0",
       .whatHappen = {"Synching Location :Shelf B Container : Bin 2 Container ID : 20"},
       .progress = "=0 max3 step1 +1 max2 step1 +2 W +0 =0"},
      {.name = "OneInmateInSeveralContainers",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"), Container(1, 11, "Bin 2"),
                Container(1, 12, "Bin 3"), Booking("B1", "Doe", "John", "'Q'", "0"),
                Header("B1", 1), Item("B1", 1, 10, "0"), Item("B1", 1, 10, "0"),
                Item("B1", 1, 11, "0")},
       .locationFlags = "1:1",
       .containerFlags = "10:0 11:0 12:1",
       .log = {kRule, ContainerLine("10", "Bin 1"), " Container Status: In Use",
               " Inmates using this location:", " --> Doe, John Q - BookNo: B1", kRule, kRule,
               ContainerLine("11", "Bin 2"), " Container Status: In Use",
               " Inmates using this location:", " --> Doe, John Q - BookNo: B1", kRule, kRule,
               ContainerLine("12", "Bin 3"), " Container Status : Available", kRule, kRule,
               "  LOCATION : [ Shelf A ] - CODE : [ A1 ] - ID : [ 1 ] - STATUS : Some Containers "
               "Available",
               kRule},
       .messages = {kDone},
       .passesCaptions = "1 0",
       .whatHappen = {"Synching Location :Shelf A Container : Bin 1 Container ID : 10",
                      "Synching Location :Shelf A Container : Bin 2 Container ID : 11",
                      "Synching Location :Shelf A Container : Bin 3 Container ID : 12"},
       .progress = "=0 max4 step1 +1 W +2 W +3 W +4 =0"},
      {.name = "EmptyOrNullMiddleName",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"), Container(1, 11, "Bin 2"),
                Container(1, 12, "Bin 3"), Booking("B1", "Doe", "John", "''", "0"), Header("B1", 1),
                Item("B1", 1, 10, "0"), Booking("B2", "Roe", "Jane", "NULL", "0"), Header("B2", 1),
                Item("B2", 1, 11, "0")},
       .locationFlags = "1:1",
       .containerFlags = "10:0 11:0 12:1",
       .log = {kRule, ContainerLine("10", "Bin 1"), " Container Status: In Use",
               " Inmates using this location:", " --> Doe, John  - BookNo: B1", kRule, kRule,
               ContainerLine("11", "Bin 2"), " Container Status: In Use",
               " Inmates using this location:", " --> Roe, Jane  - BookNo: B2", kRule, kRule,
               ContainerLine("12", "Bin 3"), " Container Status : Available", kRule, kRule,
               "  LOCATION : [ Shelf A ] - CODE : [ A1 ] - ID : [ 1 ] - STATUS : Some Containers "
               "Available",
               kRule},
       .messages = {kDone},
       .passesCaptions = "1 0",
       .whatHappen = {"Synching Location :Shelf A Container : Bin 1 Container ID : 10",
                      "Synching Location :Shelf A Container : Bin 2 Container ID : 11",
                      "Synching Location :Shelf A Container : Bin 3 Container ID : 12"},
       .progress = "=0 max4 step1 +1 W +2 W +3 W +4 =0"},
      {.name = "TableDroppedAtTheThirdLocation",
       .rows = {Location(1, "A1", "Shelf A"), Location(2, "B2", "Shelf B"),
                Container(2, 20, "Bin 20"), Location(3, "C3", "Cage C"), Container(3, 30, "Bin 30"),
                Container(3, 31, "Bin 31"), Booking("B1", "Doe", "John", "'Q'", "0"),
                Header("B1", 2), Item("B1", 2, 20, "0"), Booking("B2", "Roe", "Jane", "'M'", "0"),
                Header("B2", 3), Item("B2", 3, 30, "0")},
       .interruptAt = "Synching Location :Cage C Container : Bin 31 Container ID : 31",
       .interruptSql = "DROP TABLE WRPITEMS",
       .locationFlags = "1:1 2:0 3:-",
       .containerFlags = "20:0 30:0 31:-",
       .log = {kRule,
               "  LOCATION : [ Shelf A ] / CODE : [ A1 ] / KEY : [ 1 ] - STATUS : All Containers "
               "Available",
               kRule, kRule,
               " LOCATION : [ Shelf B ] - CODE : [ B2 ] - KEY : [ 2 ] / CONTAINER: [ Bin 20 ] / "
               "CONTAINER_ID: [ 20 ]",
               " Container Status: In Use",
               " Inmates using this location:", " --> Doe, John Q - BookNo: B1", kRule, kRule,
               "  LOCATION : [ Shelf B ] - CODE : [ B2 ] - ID : [ 2 ] - STATUS : All Containers In "
               "Use / ",
               kRule, kRule,
               " LOCATION : [ Cage C ] - CODE : [ C3 ] - KEY : [ 3 ] / CONTAINER: [ Bin 30 ] / "
               "CONTAINER_ID: [ 30 ]",
               " Container Status: In Use",
               " Inmates using this location:", " --> Roe, Jane M - BookNo: B2", kRule},
       .messages = {"qryGeneric: Invalid object name 'WRPITEMS'." + kOn, "Process Aborted"},
       .passesCaptions = "3 2 1",
       .whatHappen = {"Synching Location :Shelf B Container : Bin 20 Container ID : 20",
                      "Synching Location :Cage C Container : Bin 30 Container ID : 30",
                      "Synching Location :Cage C Container : Bin 31 Container ID : 31"},
       .progress = "=0 max3 step1 +1 max3 step1 +2 W +3 max3 step1 +0 W =0",
       // it read the jail before the table went, and fails at its write
       .setBased =
           SetBasedShows{
               .log = {kRule,
                       "  LOCATION : [ Shelf A ] / CODE : [ A1 ] / KEY : [ 1 ] - STATUS : All "
                       "Containers Available",
                       kRule,
                       kRule,
                       " LOCATION : [ Shelf B ] - CODE : [ B2 ] - KEY : [ 2 ] / CONTAINER: [ Bin "
                       "20 ] / CONTAINER_ID: [ 20 ]",
                       " Container Status: In Use",
                       " Inmates using this location:",
                       " --> Doe, John Q - BookNo: B1",
                       kRule,
                       kRule,
                       "  LOCATION : [ Shelf B ] - CODE : [ B2 ] - ID : [ 2 ] - STATUS : All "
                       "Containers In Use / ",
                       kRule,
                       kRule,
                       " LOCATION : [ Cage C ] - CODE : [ C3 ] - KEY : [ 3 ] / CONTAINER: [ Bin "
                       "30 ] / CONTAINER_ID: [ 30 ]",
                       " Container Status: In Use",
                       " Inmates using this location:",
                       " --> Roe, Jane M - BookNo: B2",
                       kRule,
                       kRule,
                       " LOCATION : [ Cage C ] - CODE : [ C3 ] - KEY : [ 3 ] / CONTAINER: [ Bin "
                       "31 ] / CONTAINER_ID: [ 31 ]",
                       " Container Status : Available",
                       kRule,
                       kRule,
                       "  LOCATION : [ Cage C ] - CODE : [ C3 ] - ID : [ 3 ] - STATUS : Some "
                       "Containers Available",
                       kRule},
               .passesCaptions = "3 2 1 0",
               .progress = "=0 max3 step1 +1 max3 step1 +2 W +3 max3 step1 +0 W +1 W +2 =0"}},
      {.name = "TwoPassesAppend",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"),
                Location(2, "B2", "Shelf B"), Booking("B1", "Doe", "John", "'Q'", "0"),
                Header("B1", 1), Item("B1", 1, 10, "0")},
       .passes = 2,
       .locationFlags = "1:0 2:1",
       .containerFlags = "10:0",
       .log = {kRule, ContainerLine("10", "Bin 1"), " Container Status: In Use",
               " Inmates using this location:", " --> Doe, John Q - BookNo: B1", kRule, kRule,
               "  LOCATION : [ Shelf A ] - CODE : [ A1 ] - ID : [ 1 ] - STATUS : All Containers In "
               "Use / ",
               kRule, kRule,
               "  LOCATION : [ Shelf B ] / CODE : [ B2 ] / KEY : [ 2 ] - STATUS : All Containers "
               "Available",
               kRule},
       .messages = {kDone, kDone},
       .passesCaptions = "2 1 0 2 1 0",
       .whatHappen = {"Synching Location :Shelf A Container : Bin 1 Container ID : 10",
                      "Synching Location :Shelf A Container : Bin 1 Container ID : 10"},
       .progress = "=0 max3 step1 +1 W +2 max1 step1 +0 =0 =0 max3 step1 +1 W +2 max1 step1 +0 =0"},
      {.name = "LocationKeyAbove32Bits",
       .rows = {Location(1, "A1", "Shelf A"), Location(5, "E5", "Shelf E"),
                // its low 32 bits are 5: read that way, it would release Shelf E
                Location(4294967301, "X9", "Shelf X"), Booking("B1", "Doe", "John", "'Q'", "0"),
                Header("B1", 5)},
       .locationFlags = "1:1 5:0 4294967301:-",
       .log = {kRule,
               "  LOCATION : [ Shelf A ] / CODE : [ A1 ] / KEY : [ 1 ] - STATUS : All Containers "
               "Available",
               kRule, kRule,
               "  LOCATION : [ Shelf E ] - CODE : [ E5 ] - ID : [ 5 ] - STATUS : All Containers In "
               "Use / ",
               kRule},
       .messages = {"Key 4294967301 of CFGPROPL does not fit a 32-bit integer" + kOn,
                    "Process Aborted"},
       .passesCaptions = "3 2 1",
       .progress = "=0 max3 step1 +1 max2 step1 +2 max1 step1 =0"},
      {.name = "ContainerKeyAbove32Bits",
       .rows = {Location(1, "A1", "Shelf A"), Container(1, 10, "Bin 1"),
                Container(1, 2147483648, "Bin 2"), Booking("B1", "Doe", "John", "'Q'", "0"),
                Header("B1", 1)},
       .locationFlags = "1:-",
       .containerFlags = "10:1 2147483648:-",
       .log = {kRule, ContainerLine("10", "Bin 1"), " Container Status : Available", kRule},
       .messages = {"Key 2147483648 of CFGPROPC does not fit a 32-bit integer" + kOn,
                    "Process Aborted"},
       .passesCaptions = "1",
       .whatHappen = {"Synching Location :Shelf A Container : Bin 1 Container ID : 10"},
       .progress = "=0 max3 step1 +1 W =0"},
  };
  // A function-local static is initialised on first use, so the table exists before
  // INSTANTIATE_TEST_SUITE_P reads it.
  return scenarios;
}

// Test listings name a scenario instead of dumping its bytes.
void PrintTo(const Scenario& AScenario, std::ostream* AOut) {
  *AOut << AScenario.name;
}

// Selects the runner that RunAndCheck calls: RunPass or RunSetBasedPass.
enum class Pass { PerContainer, SetBased };

// SynchFixture supplies the test's session FSetup, the restored components, both runners and the
// flag readers that RunAndCheck uses.
class SynchScenarioTest : public ::testing::TestWithParam<Scenario>, protected SynchFixture {
 protected:
  // Runs the scenario's passes with `APass` and checks what they left and showed.
  void RunAndCheck(Pass APass) {
    // The same scenario drives both tests, each time on the fixture's freshly set-up database.
    const Scenario& scenario = GetParam();
    // Rows go in through the test's own session before any pass reads the tables.
    for (const std::string& row : scenario.rows) FSetup.Exec(row);
    // Snapshots taken for the aborted set-based case, which must find the flags exactly as
    // inserted.
    const std::string locationsBefore = LocationFlags();
    const std::string containersBefore = ContainerFlags();
    RecordingView view;
    // Only scenarios that name a caption register the hook; an empty interruptAt leaves the view
    // passive.
    if (!scenario.interruptAt.empty()) {
      // The statement runs inside the pass, at the moment that caption is shown; in
      // TableDroppedAtTheThirdLocation it drops WRPITEMS just before Bin 31 is checked.
      view.OnWhatHappen(scenario.interruptAt, [&] { FSetup.Exec(scenario.interruptSql); });
    }
    // With more than one pass, each pass must end the same way.
    const bool completes = scenario.messages.back() == kDone;
    for (int pass = 0; pass < scenario.passes; ++pass) {
      // Both runners share one view, so the second pass of TwoPassesAppend appends to the first
      // one's log, messages and captions.
      const TPassOutcome outcome = APass == Pass::SetBased ? RunSetBasedPass(view) : RunPass(view);
      EXPECT_EQ(outcome.Completed, completes);
    }

    const bool setBased = APass == Pass::SetBased;
    // A set-based pass that aborts must have written nothing; in TableDroppedAtTheThirdLocation
    // the per-container pass leaves "1:1 2:0 3:-", while the set-based one leaves every flag at
    // "-".
    if (setBased && !completes) {
      EXPECT_EQ(LocationFlags(), locationsBefore) << "an aborted set-based pass writes no flag";
      EXPECT_EQ(ContainerFlags(), containersBefore) << "an aborted set-based pass writes no flag";
    } else {
      EXPECT_EQ(LocationFlags(), scenario.locationFlags);
      EXPECT_EQ(ContainerFlags(), scenario.containerFlags);
    }
    // The overrides apply only to the set-based run of a scenario that defines them; whatHappen
    // and messages have no override and hold for both runs.
    const bool differs = setBased && scenario.setBased.has_value();
    std::string log;
    // The expected log repeats once per pass, since Scenario::log holds one pass.
    for (int pass = 0; pass < scenario.passes; ++pass) {
      log += Lines(differs ? scenario.setBased->log : scenario.log);
    }
    // An exact comparison, CRLFs and trailing spaces included, such as the "Use / " endings.
    EXPECT_EQ(view.Log(), log);
    EXPECT_THAT(view.Messages(), ElementsAreArray(scenario.messages));
    EXPECT_EQ(view.Passes(), differs ? scenario.setBased->passesCaptions : scenario.passesCaptions);
    EXPECT_THAT(view.WhatHappen(), ElementsAreArray(scenario.whatHappen));
    // Every caption the pass set must have been painted before the pass moved on.
    EXPECT_THAT(view.UnpaintedCaptions(), IsEmpty());
    EXPECT_EQ(view.Progress(), differs ? scenario.setBased->progress : scenario.progress);
    // Each pass, aborted or not, must leave the shared query closed.
    EXPECT_FALSE(FComponents.qryGeneric->Active());
  }
};

// The per-container pass over each scenario.
TEST_P(SynchScenarioTest, FlagsLogMessagesCaptionsAndProgress) {
  RunAndCheck(Pass::PerContainer);
}

// The set-based pass over the same scenarios, with that pass's overrides and the rule that an
// abort writes no flag.
TEST_P(SynchScenarioTest, TheSetBasedPassLikewise) {
  RunAndCheck(Pass::SetBased);
}

// Test names come from Scenario::name, so each must be unique and made only of letters, digits and
// underscores, as googletest requires for parameter names.
INSTANTIATE_TEST_SUITE_P(Pass, SynchScenarioTest, ::testing::ValuesIn(Scenarios()),
                         [](const auto& AInfo) { return AInfo.param.name; });

}  // namespace
}  // namespace sync_test
