#include "app/paint_pacer.h"

#include <algorithm>

namespace {

// One frame of a 60 Hz display.
constexpr std::chrono::microseconds kFrame{16'667};
// Quiet time after a paint, in lengths of that paint.
constexpr int kQuietPerPaint = 19;

}  // namespace

bool TPaintPacer::Due() const {
  return TClock::now() - FLastEnd >=
         std::max<TClock::duration>(kFrame, kQuietPerPaint * FLastLength);
}

void TPaintPacer::Painted(TClock::time_point AStart) {
  FLastEnd = TClock::now();
  FLastLength = FLastEnd - AStart;
}
