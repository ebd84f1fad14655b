// What a synchronization pass tells whoever started it, besides what it
// showed on the view.
#pragma once

#include "sync/flag_drift.h"

struct TPassOutcome {
  // Whether the pass walked every location and showed its completion
  // message; false when it stopped on an error and said so.
  bool Completed = false;
  // What its pass reports of the flags (see each pass).
  TFlagDrift Drift;
};
