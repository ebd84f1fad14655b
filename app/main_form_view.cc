/*
 * Updates the shared progress model and then the concrete window's bar, and sends every repaint
 * through the pacer, so a paint happens only when one is due.
 */
#include "app/main_form_view.h"

void TMainFormView::SetProgressPosition(int APosition) {
  FBar.SetPosition(APosition);
  ShowProgress();
}

void TMainFormView::SetProgressMax(int AMax) {
  FBar.SetMax(AMax);
  ShowProgress();
}

void TMainFormView::SetProgressStep(int AStep) {
  // Only the step changes, not the range or position, so there is nothing to show.
  FBar.SetStep(AStep);
}

void TMainFormView::StepProgress() {
  FBar.StepIt();
  ShowProgress();
}

void TMainFormView::RepaintPasses() {
  PaintWhenDue();
}

void TMainFormView::RepaintWhatHappen() {
  PaintWhenDue();
}

void TMainFormView::RepaintWindow() {
  PaintWhenDue();
}

void TMainFormView::ShowMessage(const std::string& AText) {
  PaintNow();
  ShowMessageBox(AText);
}

void TMainFormView::PaintNow() {
  // The start is taken before painting so the pacer learns how long the paint took.
  const TPaintPacer::TClock::time_point start = TPaintPacer::TClock::now();
  PaintChanges();
  FPacer.Painted(start);
}

void TMainFormView::PaintWhenDue() {
  if (FPacer.Due()) PaintNow();
}
