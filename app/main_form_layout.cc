/*
 * Holds the main window's drawn layout as a constant table and answers two questions about it:
 * which entry a control identifier has, and where an anchored control goes when the client area
 * changes size. AnchoredPlace runs Anchor once across and once down.
 */
#include "app/main_form_layout.h"

#include <cmath>
#include <string>

#include "core/exception.h"

namespace {

const TControlLayout kControls[] = {
    {"btnStart",
     kBtnStartId,
     "Start Synchronization Of Property Locations",
     {116, 70, 277, 25},
     akTop,
     false,
     true},
    {"Memo1", kMemo1Id, "", {8, 136, 657, 361}, akLeft | akTop | akRight | akBottom, false, false},
    {"btnSave", kBtnSaveId, "Save Log", {592, 107, 75, 25}, akTop | akRight, false, false},
    {"ProgressBar1", kProgressBar1Id, "", {22, 20, 497, 16}, akLeft | akTop, false, false},
    {"lblWhatHappen", kLblWhatHappenId, "[XXXXXX]", {30, 40, 0, 13}, akLeft | akTop, true, false},
    {"lblPasses", kLblPassesId, "[XXX]", {407, 40, 0, 13}, akLeft | akTop, true, false},
    {"Label1", kLabel1Id, "Conflicts Log:", {8, 120, 64, 13}, akLeft | akTop, true, false},
};

// One direction of AnchoredPlace: the start and length of a control along it.
void Anchor(int& AStart, int& ALength, bool ANear, bool AFar, int ANormal, int ASize) {
  const int grow = ASize - ANormal;
  if (ANear && AFar) {
    // At both edges, the length takes the whole growth, which is negative when the window shrank.
    ALength += grow;
  } else if (AFar) {
    AStart += grow;
  } else if (!ANear) {
    // At neither edge, the centre is scaled. For example, start 100, length 50, normal 600 and
    // size 900 give centre 187.5 and start lround(162.5) = 163. At the near edge only, nothing
    // changes.
    const double centre = (AStart + ALength / 2.0) * ASize / ANormal;
    AStart = static_cast<int>(std::lround(centre - ALength / 2.0));
  }
}

}  // namespace

const TMainFormLayout kMainFormLayout{
    "Synch Property Locations (Compatible with Warderly 5.0.3.x or higher)",
    675,
    505,
    "MS Sans Serif",
    11,  // 8 points at 96 dpi
    kControls};

const TControlLayout& ControlLayout(TMainFormControlId AId) {
  for (const TControlLayout& control : kControls) {
    if (control.Id == AId) return control;
  }
  // Each of the enum's seven identifiers has an entry, so only a value outside the enum gets here.
  throw Exception("No control " + std::to_string(AId) + " in the main window's layout");
}

TControlPlace AnchoredPlace(TControlPlace APlace, unsigned AAnchors, int ANormalWidth,
                            int ANormalHeight, int AWidth, int AHeight) {
  Anchor(APlace.Left, APlace.Width, AAnchors & akLeft, AAnchors & akRight, ANormalWidth, AWidth);
  Anchor(APlace.Top, APlace.Height, AAnchors & akTop, AAnchors & akBottom, ANormalHeight, AHeight);
  return APlace;
}
