#include "sync/set_based_statements.h"

#include "db/errors/client_errors.h"
#include "db/values/variant_convert.h"
#include "sync/synch_log_lines.h"

namespace {

// A booking is held while NAMERELEAS is 0 (NULL is not 0), and an item is
// still kept while RELEASE is 0, exactly as the per-container statements ask.
const std::string kHeldBookings = "SELECT BOOKNO FROM WARDERLY WHERE NAMERELEAS = 0";

// The locations that hold property, as the location count statement finds
// them. A NULL key holds no property.
const std::string kPropertyHeldIn = "FROM WRIPROP p WHERE p.BOOKNO IN (" + kHeldBookings + ")";

// Containers whose location is not in CFGPROPL belong to no location the
// pass walks: it neither decides nor writes their flags.
const std::string kOfALocation = "LOCKEY IN (SELECT LOCKEY FROM CFGPROPL)";

// A container is available unless its location holds property and it holds
// items. The containers that are not come as one set `f`, which a server
// builds once and joins, rather than from a search of WRPITEMS for each
// container in both the SET and the WHERE: the write transaction, and so the
// time bookings wait for it, is that much shorter. An item with a NULL key is
// in no container.
const std::string kContainerFlag = "CASE WHEN f.LOCKEY IS NULL THEN 1 ELSE 0 END";
const std::string kWriteContainerFlags =
    "UPDATE CFGPROPC SET AVAILABLE = " + kContainerFlag +
    " FROM CFGPROPC LEFT JOIN (SELECT DISTINCT i.LOCKEY, i.CONTAINERID FROM WRPITEMS i WHERE "
    "i.RELEASE = 0 AND i.BOOKNO IN (" +
    kHeldBookings + ") AND i.LOCKEY IN (SELECT p.LOCKEY " + kPropertyHeldIn +
    ")) f ON f.LOCKEY = CFGPROPC.LOCKEY AND f.CONTAINERID = CFGPROPC.CONTAINERID WHERE CFGPROPC." +
    kOfALocation + " AND (CFGPROPC.AVAILABLE IS NULL OR CFGPROPC.AVAILABLE <> " + kContainerFlag +
    ")";

// A location is available unless it holds property (the set `h`) and has no
// container without items (none at all included). Its containers' flags,
// written just before in this transaction from the same facts, say which have
// items: asking WRPITEMS again would double the work.
const std::string kLocationFlag =
    "CASE WHEN h.LOCKEY IS NOT NULL AND NOT EXISTS (SELECT * FROM CFGPROPC c WHERE c.LOCKEY = "
    "CFGPROPL.LOCKEY AND (c.AVAILABLE IS NULL OR c.AVAILABLE <> 0)) THEN 0 ELSE 1 END";
const std::string kWriteLocationFlags =
    "UPDATE CFGPROPL SET AVAILABLE = " + kLocationFlag +
    " FROM CFGPROPL LEFT JOIN (SELECT DISTINCT p.LOCKEY " + kPropertyHeldIn +
    ") h ON h.LOCKEY = CFGPROPL.LOCKEY WHERE CFGPROPL.AVAILABLE IS NULL OR CFGPROPL.AVAILABLE <> " +
    kLocationFlag;

void SetText(TCustomDADataSet& AQuery, const std::string& AText) {
  AQuery.Close();
  AQuery.SQL().Clear();
  AQuery.SQL().Add(AText);
}

void Run(TCustomDADataSet& AQuery, const std::string& AText) {
  SetText(AQuery, AText);
  AQuery.Execute();
}

// Runs `AText` and hands every row to `ARow` while the query stands on it.
template <class ARowHandler>
void ReadRows(TCustomDADataSet& AQuery, const std::string& AText, ARowHandler ARow) {
  SetText(AQuery, AText);
  AQuery.Open();
  for (AQuery.First(); !AQuery.Eof(); AQuery.Next()) ARow();
  AQuery.Close();
}

std::int64_t Int64Of(const TCustomDADataSet& AQuery, const char* AColumn) {
  return VariantToInt64(AQuery.FieldByName(AColumn).Value());
}

TContainerRef ContainerOf(const TCustomDADataSet& AQuery) {
  return {Int64Of(AQuery, "LOCKEY"), Int64Of(AQuery, "CONTAINERID")};
}

// A NULL key matches no location or container of the pass.
bool HasKeys(const TCustomDADataSet& AQuery, bool AContainer) {
  return !AQuery.FieldByName("LOCKEY").IsNull() &&
         !(AContainer && AQuery.FieldByName("CONTAINERID").IsNull());
}

// Passes on one jail database, whichever machine runs them, queue for this
// lock rather than deadlock on converting their locks to write the flags.
const std::string kTakePassLock =
    "DECLARE @resource nvarchar(255)\r\n"
    "SET @resource = 'synch-property-locations flags of ' + DB_NAME()\r\n"
    "DECLARE @lock int\r\n"
    "EXEC @lock = sp_getapplock @Resource = @resource, @LockMode = 'Exclusive', "
    "@LockOwner = 'Transaction'\r\n";

// The tables the flags are decided from, shared-locked to the end of the
// transaction before any flag is written: both updates decide from the same
// facts, and a booking that changes them in this order (the booking, its
// property, its items, then the containers) waits for the pass or the pass
// for it, but the two never deadlock.
const std::string kHoldFacts =
    "DECLARE @facts int\r\n"
    "SET @facts = (SELECT TOP 1 1 FROM WARDERLY WITH (TABLOCK, HOLDLOCK))\r\n"
    "SET @facts = (SELECT TOP 1 1 FROM WRIPROP WITH (TABLOCK, HOLDLOCK))\r\n"
    "SET @facts = (SELECT TOP 1 1 FROM WRPITEMS WITH (TABLOCK, HOLDLOCK))\r\n";

bool AvailableOf(const TCustomDADataSet& AQuery) {
  return AQuery.FieldByName("AVAILABLE").AsBoolean();
}

}  // namespace

TFlagDrift BeginAndWriteFlags(TCustomDADataSet& AQuery) {
  // A booking that waits for the pass waits for no more than these updates;
  // one that deadlocks with it goes on, and the pass tries again.
  SetText(AQuery,
          "SET DEADLOCK_PRIORITY LOW\r\nBEGIN TRANSACTION\r\n" + kTakePassLock +
              "IF @lock < 0 RAISERROR('The pass could not take its lock on the jail database.', "
              "16, 1)\r\nELSE\r\nBEGIN\r\n" +
              kHoldFacts + kWriteContainerFlags +
              "\r\nDECLARE @containers int\r\nSET @containers = @@ROWCOUNT\r\n" +
              kWriteLocationFlags +
              "\r\nSELECT @@ROWCOUNT AS LOCATIONS, @containers AS CONTAINERS\r\nEND");
  AQuery.Execute();
  if (!AQuery.Active() || AQuery.Eof()) {
    throw Exception("The flags were not written: the server reported no count of them.");
  }
  const TFlagDrift changed{static_cast<int>(Int64Of(AQuery, "LOCATIONS")),
                           static_cast<int>(Int64Of(AQuery, "CONTAINERS"))};
  AQuery.Close();
  return changed;
}

TJailFlags ReadFlags(TCustomDADataSet& AQuery) {
  TJailFlags flags;
  ReadRows(AQuery,
           "SELECT 1 AS LOCATION, LOCKEY AS ID, AVAILABLE FROM CFGPROPL UNION ALL SELECT 0, "
           "CONTAINERID, AVAILABLE FROM CFGPROPC WHERE " +
               kOfALocation,
           [&] {
             if (AQuery.FieldByName("ID").IsNull() || AQuery.FieldByName("AVAILABLE").IsNull()) {
               return;
             }
             auto& table = Int64Of(AQuery, "LOCATION") == 1 ? flags.Locations : flags.Containers;
             table[Int64Of(AQuery, "ID")] = AvailableOf(AQuery);
           });
  return flags;
}

void CommitPassTransaction(TCustomDADataSet& AQuery) {
  Run(AQuery, "COMMIT TRANSACTION\r\nSET DEADLOCK_PRIORITY NORMAL");
}

void RollBackPassTransaction(TCustomDADataSet& AQuery) {
  Run(AQuery, "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION\r\nSET DEADLOCK_PRIORITY NORMAL");
}

bool IsDeadlockVictim(const Exception& AError) {
  const auto* error = dynamic_cast<const EOLEDBError*>(&AError);
  if (error == nullptr) return false;
  for (const TErrorRecord& record : error->Records()) {
    if (record.FromServer && record.NativeError == 1205) return true;
  }
  return false;
}

std::map<std::int64_t, std::int64_t> ReadHeldProperty(TCustomDADataSet& AQuery) {
  std::map<std::int64_t, std::int64_t> counts;
  ReadRows(AQuery,
           "SELECT LOCKEY, Count(LOCKEY) AS HELD FROM WRIPROP WHERE BOOKNO IN (" + kHeldBookings +
               ") GROUP BY LOCKEY",
           [&] {
             if (HasKeys(AQuery, false))
               counts[Int64Of(AQuery, "LOCKEY")] = Int64Of(AQuery, "HELD");
           });
  return counts;
}

std::map<TContainerRef, std::int64_t> ReadHeldItems(TCustomDADataSet& AQuery) {
  std::map<TContainerRef, std::int64_t> counts;
  ReadRows(AQuery,
           "SELECT LOCKEY, CONTAINERID, Count(CONTAINERID) AS ITEMS FROM WRPITEMS WHERE RELEASE = "
           "0 AND BOOKNO IN (" +
               kHeldBookings + ") GROUP BY LOCKEY, CONTAINERID",
           [&] {
             if (HasKeys(AQuery, true)) counts[ContainerOf(AQuery)] = Int64Of(AQuery, "ITEMS");
           });
  return counts;
}

// The per-container statements list WARDERLY's rows without ORDER BY, which
// a server returns along WARDERLY's primary key (BOOKNO, its clustered
// index); here each container's and location's rows are ordered by it.
// DISTINCT keeps an inmate with several items in one place listed once.
std::map<TContainerRef, std::vector<std::string>> ReadContainerInmates(TCustomDADataSet& AQuery) {
  std::map<TContainerRef, std::vector<std::string>> lines;
  ReadRows(AQuery,
           "SELECT i.LOCKEY, i.CONTAINERID, w.BOOKNO, w.KORAID, w.LNAME, w.FNAME, w.MNAME FROM "
           "WARDERLY w JOIN (SELECT DISTINCT LOCKEY, CONTAINERID, BOOKNO FROM WRPITEMS WHERE "
           "RELEASE = 0) i ON i.BOOKNO = w.BOOKNO WHERE w.NAMERELEAS = 0 ORDER BY i.LOCKEY, "
           "i.CONTAINERID, w.BOOKNO",
           [&] {
             if (HasKeys(AQuery, true)) lines[ContainerOf(AQuery)].push_back(InmateLine(AQuery));
           });
  return lines;
}

std::map<std::int64_t, std::vector<std::string>> ReadLocationInmates(TCustomDADataSet& AQuery) {
  std::map<std::int64_t, std::vector<std::string>> lines;
  ReadRows(AQuery,
           "SELECT i.LOCKEY, w.BOOKNO, w.KORAID, w.LNAME, w.FNAME, w.MNAME FROM WARDERLY w JOIN "
           "(SELECT DISTINCT LOCKEY, BOOKNO FROM WRPITEMS WHERE RELEASE = 0) i ON i.BOOKNO = "
           "w.BOOKNO WHERE w.NAMERELEAS = 0 ORDER BY i.LOCKEY, w.BOOKNO",
           [&] {
             if (HasKeys(AQuery, false)) {
               lines[Int64Of(AQuery, "LOCKEY")].push_back(InmateLine(AQuery));
             }
           });
  return lines;
}
