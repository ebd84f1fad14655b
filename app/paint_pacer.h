// When the pass's repaints paint. The pass runs on the thread that paints,
// so every paint is time the pass waits for, and a screen shows no more than
// one picture a frame: paints closer together than that are never seen.
#pragma once

#include <chrono>

class TPaintPacer {
 public:
  // Whether a frame's time has passed since the last paint; true before the first.
  bool Due() const;
  // A paint has just ended.
  void Painted();

 private:
  std::chrono::steady_clock::time_point FLastPaint{};
};
