// The main window on the system's own controls: the start button, the
// progress bar and two labels the pass drives, the conflicts log Memo1 and
// the Save Log button, at their places at 96 dpi scaled to the monitor's
// resolution. It owns the window's components and shows the synchronization
// pass through TMainFormView. Its controls carry the identifiers of
// app/main_form_layout.h.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/main_form_components.h"
#include "app/main_form_layout.h"
#include "app/main_form_view.h"
#include "app/win32/handles.h"
#include "app/win32/log_view.h"

class TfrmSynchPropertyLocationsMain : public TMainFormView {
 public:
  // Restores the components (TMainFormComponents on `ADisk`), creates the
  // window hidden, centred on the primary monitor's work area, and runs
  // FormCreate. Errors propagate: start-up ends. The process should be
  // per-monitor DPI aware.
  explicit TfrmSynchPropertyLocationsMain(const platform::Disk& ADisk);
  ~TfrmSynchPropertyLocationsMain() override;

  TfrmSynchPropertyLocationsMain(const TfrmSynchPropertyLocationsMain&) = delete;
  TfrmSynchPropertyLocationsMain& operator=(const TfrmSynchPropertyLocationsMain&) = delete;

  HWND Handle() const { return FWindow.get(); }
  TMainFormComponents& Components() const { return *FComponents; }

  // Shows the window with the start button focused.
  void Show(int AShowCommand);

  // Memo1's whole text, UTF-8, each line break as CR LF.
  std::string LogText() const;

  // The start button's click: the synchronization pass, and nothing else;
  // what it changed is painted once it ends.
  void GoSynchPropertyLocations();
  // btnSave's click: SaveLog(LogText()); throws Exception when the file
  // cannot be created.
  void btnSaveClick();

  // The labels, the progress bar and the log take what the pass gives them
  // when the window paints: under wine each change to a control is a round
  // trip to the window server, and nobody sees a control between paints.
  void SetPassesCaption(const std::string& ACaption) override;
  void SetWhatHappenCaption(const std::string& ACaption) override;
  // Appends `ALine` by TLogView's rule.
  void AppendLogLine(const std::string& ALine) override;

 protected:
  void ShowProgress() override;
  // Brings the labels, the progress bar and the log up to date, then paints.
  void PaintChanges() override;
  void ShowMessageBox(const std::string& AText) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  LRESULT HandleMessage(UINT AMessage, WPARAM AWParam, LPARAM ALParam);

  // `APixels` at 96 dpi in the monitor's pixels.
  int Scaled(int APixels) const;
  void CreateControls();
  HWND& Control(TMainFormControlId AId);
  HWND CreateControl(const wchar_t* AClass, const std::string& AText, DWORD AStyle, int AId,
                     int ALeft, int ATop, int AWidth, int AHeight, DWORD AExStyle = 0);
  // Sets a label's text, sizes it to the text and marks its area for painting.
  void SetCaption(HWND ALabel, const std::string& ACaption);
  void SendProgress();
  void SizeToText(HWND ALabel);
  void LayOut(int AClientWidth, int AClientHeight);
  // Runs a click handler as the application's default handler would: an
  // error that escapes it is shown in an error box, and the program goes on.
  void HandleClick(void (TfrmSynchPropertyLocationsMain::*AHandler)());

  std::unique_ptr<TMainFormComponents> FComponents;
  UINT FDpi = USER_DEFAULT_SCREEN_DPI;
  SIZE FNormalClient{};
  TOwnedFont FFont;
  TOwnedFont FBoldFont;
  TOwnedWindow FWindow;
  HWND FFocused = nullptr;
  std::optional<std::string> FPassesCaption;
  std::optional<std::string> FWhatHappenCaption;
  bool FProgressShown = true;
  HWND ProgressBar1 = nullptr;
  HWND lblWhatHappen = nullptr;
  HWND lblPasses = nullptr;
  HWND btnStart = nullptr;
  HWND btnSave = nullptr;
  HWND Label1 = nullptr;
  HWND Memo1 = nullptr;
  std::unique_ptr<TLogView> FLog;
};
