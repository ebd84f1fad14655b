// The steps of a synchronization pass that do not depend on where its facts
// come from, kept in one place so that both passes show the operator the
// same things in the same order.
#pragma once

#include "db/access/dataset.h"
#include "sync/pass_facts.h"
#include "sync/synch_view.h"

// Refreshes `ADataSet` when it is open; otherwise opens it.
void OpenOrRefresh(TDataSet& ADataSet);

// Walks `ALocations` (open) from its first record to its end: for each
// location decides, from `AFacts`, whether it and each of its containers is
// available, hands `AFacts` every flag decided, gives `ALog` the log blocks,
// and drives the progress bar and the two captions on `AView`. Throws when a
// key does not fit 32 bits or `AFacts` throws; what was done stays done.
void DecideLocations(ISynchView& AView, TDataSet& ALocations, IPassFacts& AFacts,
                     const TLogSink& ALog);

// Closes `AQuery`, sets the progress to 0 and shows
// "Property Locations Synchronization Completed".
void ShowPassCompleted(ISynchView& AView, TCustomDADataSet& AQuery);
