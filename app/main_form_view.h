// What the two main windows share of ISynchView: the progress bar's
// arithmetic, and the pass's repaints, which paint what changed when a paint
// is due (TPaintPacer), and always before a message box.
#pragma once

#include <string>

#include "app/paint_pacer.h"
#include "sync/progress_model.h"
#include "sync/synch_view.h"

class TMainFormView : public ISynchView {
 public:
  void SetProgressPosition(int APosition) final;
  void SetProgressMax(int AMax) final;
  void SetProgressStep(int AStep) final;
  void StepProgress() final;
  // Each paints what changed since the last paint, when a paint is due.
  void RepaintPasses() final;
  void RepaintWhatHappen() final;
  void RepaintWindow() final;
  // Paints what changed, then shows the box (ShowMessageBox).
  void ShowMessage(const std::string& AText) final;

 protected:
  const TProgressModel& Bar() const { return FBar; }
  // Paints what changed now, due or not: the pass has ended.
  void PaintNow();

  // Shows Bar()'s range and position on the progress bar.
  virtual void ShowProgress() = 0;
  // Paints the window's changed areas at once and lets nothing else run:
  // the pass keeps the message loop waiting, and no input, timer or posted
  // message may be delivered in its middle.
  virtual void PaintChanges() = 0;
  // The modal box of ShowMessage; returns when the operator closes it.
  virtual void ShowMessageBox(const std::string& AText) = 0;

 private:
  void PaintWhenDue();

  TProgressModel FBar;
  TPaintPacer FPacer;
};
