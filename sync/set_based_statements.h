// The statements of the set-based synchronization pass, each run through the
// one reusable query: a fixed number of them whatever the jail's size. Every
// read is a whole table's worth, grouped or joined on the server; no data
// value is pasted into a text. Server errors propagate.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "db/access/dataset.h"
#include "sync/flag_drift.h"

// (LOCKEY, CONTAINERID) of a container.
using TContainerRef = std::pair<std::int64_t, std::int64_t>;

// The AVAILABLE flags of a jail by key: those a pass decided, or those a
// session reads.
struct TJailFlags {
  std::map<std::int64_t, bool> Locations;
  std::map<std::int64_t, bool> Containers;
  bool operator==(const TJailFlags&) const = default;
};

// Begins the transaction the flags are written in, at low deadlock priority,
// and waits there for the jail's pass lock (an exclusive application lock
// owned by the transaction), so that passes write one after another; then
// writes the AVAILABLE flag of every container of a location, then of every
// location, by the rules the pass decides them with, touching only the rows
// whose flag differs. Returns how many rows each update changed and leaves
// the transaction open.
TFlagDrift BeginAndWriteFlags(TCustomDADataSet& AQuery);
// The flags of every location and of every container of a location, as this
// session sees them; a NULL flag is left out.
TJailFlags ReadFlags(TCustomDADataSet& AQuery);
// Commits the transaction; then the session's deadlock priority is normal again.
void CommitPassTransaction(TCustomDADataSet& AQuery);
// Rolls back whatever transaction is open; then the session's deadlock
// priority is normal again.
void RollBackPassTransaction(TCustomDADataSet& AQuery);
// Whether `AError` says the server chose this session as a deadlock victim
// (1205), which rolled its transaction back.
bool IsDeadlockVictim(const Exception& AError);

// Property headers of held bookings by LOCKEY (the location count statement
// for every location at once); locations without any are left out.
std::map<std::int64_t, std::int64_t> ReadHeldProperty(TCustomDADataSet& AQuery);
// Unreleased items of held bookings by container (the container count
// statement for every container at once); containers without any are left out.
std::map<TContainerRef, std::int64_t> ReadHeldItems(TCustomDADataSet& AQuery);
// The inmate lines (InmateLine) of the held bookings with unreleased items,
// by container and by location: what the container inmates and location
// inmates statements list for each, in the order they list them.
std::map<TContainerRef, std::vector<std::string>> ReadContainerInmates(TCustomDADataSet& AQuery);
std::map<std::int64_t, std::vector<std::string>> ReadLocationInmates(TCustomDADataSet& AQuery);
