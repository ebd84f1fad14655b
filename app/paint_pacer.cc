#include "app/paint_pacer.h"

namespace {

// One frame of a 60 Hz display.
constexpr std::chrono::microseconds kFrame{16'667};

}  // namespace

bool TPaintPacer::Due() const {
  return std::chrono::steady_clock::now() - FLastPaint >= kFrame;
}

void TPaintPacer::Painted() {
  FLastPaint = std::chrono::steady_clock::now();
}
