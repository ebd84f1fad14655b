// The main window's controls by their Win32 identifiers (the layout's
// TMainFormControlId): the window finds them by these, and so does anything
// that drives the window from outside (GetDlgItem on the window
// "TfrmSynchPropertyLocationsMain").
#pragma once

#include "app/main_form_layout.h"

// The main window's class name.
inline constexpr wchar_t kMainFormClassName[] = L"TfrmSynchPropertyLocationsMain";
