// When the pass's repaints paint. The pass runs on the thread that paints,
// so every paint is time the pass waits for. A screen shows no more than one
// picture a frame, so paints closer together than that are never seen; and
// a display that takes long to paint (a remote or emulated one) is shown
// less often, so that painting keeps to a twentieth of the pass.
#pragma once

#include <chrono>

class TPaintPacer {
 public:
  using TClock = std::chrono::steady_clock;

  // Whether a paint is due: a frame's time, and nineteen times what the
  // last paint took, have passed since it ended. True before the first.
  bool Due() const;
  // A paint that began at `AStart` has just ended.
  void Painted(TClock::time_point AStart);

 private:
  TClock::time_point FLastEnd{};
  TClock::duration FLastLength{};
};
