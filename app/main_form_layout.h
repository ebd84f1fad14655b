// The main window's layout as it was drawn, at 96 dpi: its caption, client
// size and font, and every control with its name, Win32 identifier, text,
// place and anchors. Both windows lay themselves out from it, and their
// tests check them against it.
#pragma once

#include <span>

enum TMainFormControlId : int {
  kProgressBar1Id = 101,
  kLblWhatHappenId = 102,
  kLblPassesId = 103,
  kBtnStartId = 104,
  kBtnSaveId = 105,
  kLabel1Id = 106,
  kMemo1Id = 107,
};

// The edges a control keeps its distance to when the window grows. Anchored
// at neither side of a direction, a control keeps its centre at the same
// fraction of the window's size.
enum TAnchor : unsigned {
  akLeft = 1,
  akTop = 2,
  akRight = 4,
  akBottom = 8,
};

struct TControlPlace {
  int Left;
  int Top;
  int Width;
  int Height;
};

struct TControlLayout {
  const char* Name;
  TMainFormControlId Id;
  const char* Text;
  // A label sized to its text takes its width from the text (at least
  // Place.Width) and is Place.Height high.
  TControlPlace Place;
  unsigned Anchors;
  bool SizedToText;
  bool Bold;
};

struct TMainFormLayout {
  const char* Caption;
  int ClientWidth;
  int ClientHeight;
  // The font the window was drawn with, and its height in pixels.
  const char* FontName;
  int FontPixels;
  // In the order the operator's Tab visits those that take the focus: the
  // start button, Memo1, btnSave.
  std::span<const TControlLayout> Controls;
};

extern const TMainFormLayout kMainFormLayout;

// The control `AId` of kMainFormLayout.
const TControlLayout& ControlLayout(TMainFormControlId AId);

// `APlace`, a place in a client area `ANormalWidth` x `ANormalHeight`, moved
// and sized by `AAnchors` for a client area `AWidth` x `AHeight`.
TControlPlace AnchoredPlace(TControlPlace APlace, unsigned AAnchors, int ANormalWidth,
                            int ANormalHeight, int AWidth, int AHeight);
