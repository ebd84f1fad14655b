// The set-based synchronization pass: the same flags and the same conflicts
// log as the per-container pass (sync/synch_pass.h), from a fixed number of
// requests whatever the jail's size.
#pragma once

#include "db/access/dataset.h"
#include "sync/flag_drift.h"
#include "sync/pass_outcome.h"
#include "sync/synch_view.h"

// Reads `ALocations` (CFGPROPL) and `AContainers` (the whole of CFGPROPC, no
// master), opening them or refreshing them when open and leaving them open,
// and the property tables in four grouped statements through `AQuery`, each
// read at READ COMMITTED outside any transaction; then decides every flag and
// every log line in memory by the per-container rules, showing progress and
// captions through `AView` as that pass does and holding the log back.
// With TFlagWrites::Write it then writes the flags in one short transaction
// (BeginAndWriteFlags) and reads them back in it: when they are not the flags
// decided (the jail changed since the reads) or the server chose a read or
// the write as a deadlock victim, it rolls back, reads and decides again, at
// most three times in all. After the commit it appends the log, which is always that of
// the flags written, and shows the outcome.
// Never lets an Exception escape: an error (a key outside the 32-bit range
// included) rolls back, so that no flag changes, closes `AQuery`, appends
// the log decided so far and shows the two messages of ShowPassAborted.
// Returns whether it completed, and the flags the commit changed (in a dry
// run, would change against the AVAILABLE values read); after an error
// nothing changed, and a dry run counts the locations decided before it.
TPassOutcome GoSynchPropertyLocationsSetBased(ISynchView& AView, TCustomDADataSet& ALocations,
                                              TCustomDADataSet& AContainers,
                                              TCustomDADataSet& AQuery,
                                              TFlagWrites AWrites = TFlagWrites::Write);
