/*
 * The main window on Win32: the constructor registers the class, scales the layout to the primary
 * monitor's DPI, centres the window on that monitor's work area, creates the controls in layout
 * order and only then runs FormCreate. WindowProc hands each message to the form stored in the
 * window's user data; button clicks go through HandleClick, which turns any escaping error into
 * the default handler's box. While a pass runs, caption, progress and log changes are only
 * recorded, and PaintChanges applies them together and paints at once.
 */
#include "app/win32/main_form.h"

#include <commctrl.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/application_title.h"
#include "app/save_log.h"
#include "app/win32/control_ids.h"
#include "app/win32/error_boxes.h"
#include "core/exception.h"
#include "platform/win32_file.h"
#include "platform/win32_text.h"

namespace {

// A single fixed border: no sizing frame, yet the window minimizes and maximizes.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
// Marks the window as one whose child controls take part in dialog-style keyboard navigation.
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

[[noreturn]] void ThrowLastError(const char* AWhat) {
  // The message names the failed step, followed by the system's reason for the last error code,
  // which is read here before another call can replace it.
  throw Exception(std::string(AWhat) + ": " + platform::SystemReason(GetLastError()));
}

TOwnedFont WindowFont(int APixels, LONG AWeight) {
  LOGFONTW description{};
  // A negative height asks for the character height rather than the cell height, in pixels: 12
  // scaled pixels give -12.
  description.lfHeight = -APixels;
  description.lfWeight = AWeight;
  description.lfCharSet = DEFAULT_CHARSET;
  const std::wstring name = platform::WideFromUtf8(kMainFormLayout.FontName);
  // At most LF_FACESIZE - 1 characters are copied, so the zeroed structure keeps its terminator; a
  // longer name is cut.
  name.copy(description.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&description);
  if (font == nullptr) ThrowLastError("Cannot create the window's font");
  return TOwnedFont(font);
}

// The monitor the window is centred on, which it is scaled for.
HMONITOR PrimaryMonitor() {
  // The primary monitor's top-left corner is at (0, 0); the flag still yields the primary monitor
  // if no monitor holds that point.
  return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

UINT MonitorDpi(HMONITOR AMonitor) {
  UINT dpiX = USER_DEFAULT_SCREEN_DPI;
  UINT dpiY = USER_DEFAULT_SCREEN_DPI;
  // A failed query gives 96, so Scaled leaves every size as the layout gives it.
  if (FAILED(GetDpiForMonitor(AMonitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) {
    return USER_DEFAULT_SCREEN_DPI;
  }
  return dpiY;
}

void RegisterWindowClass(WNDPROC AWindowProc) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // A class already registered in this module is kept, so constructing the form again does not
  // fail on registration.
  if (GetClassInfoExW(instance, kMainFormClassName, &windowClass)) return;
  windowClass.lpfnWndProc = AWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The system's convention for a system colour as a class brush is its index plus one.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMainFormClassName;
  if (RegisterClassExW(&windowClass) == 0) ThrowLastError("Cannot register the main window");
}

// The system's class of each control, and its styles past WS_CHILD and WS_VISIBLE.
struct TControlKind {
  const wchar_t* Class;
  DWORD Style;
  DWORD ExStyle;
};

TControlKind KindOf(TMainFormControlId AId) {
  constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
  switch (AId) {
    case kBtnStartId:
    case kBtnSaveId:
      return {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0};
    case kMemo1Id:
      // ES_WANTRETURN makes Enter type a line break; ES_AUTOVSCROLL scrolls the edit as typing
      // reaches its last line.
      return {WC_EDITW, WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
              WS_EX_CLIENTEDGE};
    case kProgressBar1Id:
      return {PROGRESS_CLASSW, 0, 0};
    case kLblWhatHappenId:
    case kLblPassesId:
    case kLabel1Id:
      return {WC_STATICW, kLabel, 0};
  }
  // Reached only by a value outside the enumeration, which is made a plain label.
  return {WC_STATICW, kLabel, 0};
}

RECT ChildRect(HWND AChild) {
  RECT area{};
  GetWindowRect(AChild, &area);
  // Maps both corners, top-left and bottom-right, from screen coordinates to the parent's client
  // coordinates, which SetWindowPos and RedrawWindow take.
  MapWindowPoints(HWND_DESKTOP, GetParent(AChild), reinterpret_cast<POINT*>(&area), 2);
  return area;
}

}  // namespace

TfrmSynchPropertyLocationsMain::TfrmSynchPropertyLocationsMain(const platform::Disk& ADisk)
    : FComponents(std::make_unique<TMainFormComponents>(ADisk)) {
  // The order matters: FDpi is set before any Scaled call, the fonts exist before CreateControl
  // applies FFont, the window exists before its children, and FormCreate runs only once every
  // control exists.
  RegisterWindowClass(&TfrmSynchPropertyLocationsMain::WindowProc);
  const INITCOMMONCONTROLSEX progressClass{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  // Registers the progress bar's class before ProgressBar1 is created.
  InitCommonControlsEx(&progressClass);
  const HMONITOR monitor = PrimaryMonitor();
  FDpi = MonitorDpi(monitor);
  FNormalClient = SIZE{Scaled(kMainFormLayout.ClientWidth), Scaled(kMainFormLayout.ClientHeight)};
  FFont = WindowFont(Scaled(kMainFormLayout.FontPixels), FW_NORMAL);
  FBoldFont = WindowFont(Scaled(kMainFormLayout.FontPixels), FW_BOLD);

  RECT frame{0, 0, FNormalClient.cx, FNormalClient.cy};
  // Adds the caption and border for this DPI, so that the client area is exactly the scaled layout
  // size.
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, FDpi);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const RECT& work = info.rcWork;
  // Centres within the work area: a work area from 0 to 1920 and a 800-pixel frame give a left
  // edge of 560.
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;

  HWND window = CreateWindowExW(
      kWindowExStyle, kMainFormClassName, platform::WideFromUtf8(kMainFormLayout.Caption).c_str(),
      kWindowStyle, left, top, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) ThrowLastError("Cannot create the main window");
  // FWindow is set only after creation returns, so WindowProc sends messages that arrive during
  // creation to the default procedure.
  FWindow.reset(window);
  CreateControls();
  FComponents->FormCreate();
}

TfrmSynchPropertyLocationsMain::~TfrmSynchPropertyLocationsMain() = default;

int TfrmSynchPropertyLocationsMain::Scaled(int APixels) const {
  // Scales from 96 DPI and rounds: at 144 DPI, 100 pixels become 150; at 120 DPI, 75 pixels become
  // 93.75, rounded to 94.
  return static_cast<int>(std::lround(APixels * static_cast<double>(FDpi) / 96.0));
}

HWND TfrmSynchPropertyLocationsMain::CreateControl(const wchar_t* AClass, const std::string& AText,
                                                   DWORD AStyle, int AId, int ALeft, int ATop,
                                                   int AWidth, int AHeight, DWORD AExStyle) {
  HWND control = CreateWindowExW(AExStyle, AClass, platform::WideFromUtf8(AText).c_str(),
                                 WS_CHILD | WS_VISIBLE | AStyle, ALeft, ATop, AWidth, AHeight,
                                 FWindow.get(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(AId)),
                                 GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) ThrowLastError("Cannot create a control of the main window");
  // FALSE asks the control not to redraw now; the window is not shown yet.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), FALSE);
  return control;
}

// Created in the layout's order, which is the tab order (start button,
// Memo1, btnSave): the dialog manager moves the focus along the creation
// order. The progress bar and the labels never take the focus. A label
// sized to its text is at least as wide as the layout says, since a
// substitute font may be wider than the one its width was chosen for.
void TfrmSynchPropertyLocationsMain::CreateControls() {
  for (const TControlLayout& layout : kMainFormLayout.Controls) {
    const TControlKind kind = KindOf(layout.Id);
    const TControlPlace& place = layout.Place;
    // A text-sized label with no layout width is created with zero size and takes its size from
    // its text alone; one with a width is then widened to its text if needed and keeps the
    // layout's height.
    const bool measured = layout.SizedToText && place.Width == 0;
    HWND control = CreateControl(kind.Class, layout.Text, kind.Style, layout.Id, Scaled(place.Left),
                                 Scaled(place.Top), measured ? 0 : Scaled(place.Width),
                                 measured ? 0 : Scaled(place.Height), kind.ExStyle);
    // Control returns a reference to the member, so this stores the handle in the field, such as
    // btnStart.
    Control(layout.Id) = control;
    if (layout.Bold) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont.get()), FALSE);
    }
    if (!layout.SizedToText) continue;
    SizeToText(control);
    if (measured) continue;
    const RECT text = ChildRect(control);
    SetWindowPos(control, nullptr, 0, 0,
                 std::max<LONG>(Scaled(place.Width), text.right - text.left), Scaled(place.Height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The log view takes over Memo1 only once Memo1 exists; the bar gets the model's range and
  // position; btnStart is the first control to get the focus.
  FLog = std::make_unique<TLogView>(Memo1);
  SendProgress();
  FFocused = btnStart;
}

// kMemo1Id, and any value outside the enumeration, give Memo1.
HWND& TfrmSynchPropertyLocationsMain::Control(TMainFormControlId AId) {
  switch (AId) {
    case kProgressBar1Id:
      return ProgressBar1;
    case kLblWhatHappenId:
      return lblWhatHappen;
    case kLblPassesId:
      return lblPasses;
    case kBtnStartId:
      return btnStart;
    case kBtnSaveId:
      return btnSave;
    case kLabel1Id:
      return Label1;
    case kMemo1Id:
      break;
  }
  return Memo1;
}

void TfrmSynchPropertyLocationsMain::Show(int AShowCommand) {
  ShowWindow(FWindow.get(), AShowCommand);
  SetFocus(FFocused);
  UpdateWindow(FWindow.get());
}

LRESULT CALLBACK TfrmSynchPropertyLocationsMain::WindowProc(HWND AWindow, UINT AMessage,
                                                            WPARAM AWParam, LPARAM ALParam) {
  // WM_NCCREATE is the first message that carries the creation parameter, the form passed to
  // CreateWindowExW; storing it there lets every later message find the form.
  if (AMessage == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(ALParam);
    SetWindowLongPtrW(AWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* form =
      reinterpret_cast<TfrmSynchPropertyLocationsMain*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  // Messages before FWindow is set, or after TWindowDestroyer has cleared the user data, take the
  // default path and never reach a half-built or half-destroyed form.
  if (form == nullptr || form->FWindow.get() != AWindow) {
    return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  }
  return form->HandleMessage(AMessage, AWParam, ALParam);
}

LRESULT TfrmSynchPropertyLocationsMain::HandleMessage(UINT AMessage, WPARAM AWParam,
                                                      LPARAM ALParam) {
  HWND window = FWindow.get();
  switch (AMessage) {
    case WM_COMMAND:
      // Only clicks of the two buttons run handlers; any other command, such as an edit
      // notification from Memo1, goes to the default procedure.
      if (HIWORD(AWParam) == BN_CLICKED && LOWORD(AWParam) == kBtnStartId) {
        HandleClick(&TfrmSynchPropertyLocationsMain::GoSynchPropertyLocations);
        return 0;
      }
      if (HIWORD(AWParam) == BN_CLICKED && LOWORD(AWParam) == kBtnSaveId) {
        HandleClick(&TfrmSynchPropertyLocationsMain::btnSaveClick);
        return 0;
      }
      break;
    case WM_SIZE:
      // A minimized window reports a zero client size, so the layout is skipped; Memo1 is null for
      // the WM_SIZE that arrives before the controls exist.
      if (AWParam != SIZE_MINIMIZED && Memo1 != nullptr) {
        LayOut(LOWORD(ALParam), HIWORD(ALParam));
      }
      return 0;
    // The focus comes back to the control that had it when the window
    // is activated again.
    case WM_ACTIVATE:
      // On deactivation, the focused control is remembered only if it belongs to this window, so
      // activation never refocuses another window's control.
      if (LOWORD(AWParam) == WA_INACTIVE) {
        HWND focused = GetFocus();
        if (focused != nullptr && IsChild(window, focused)) FFocused = focused;
      } else if (FFocused != nullptr) {
        SetFocus(FFocused);
      }
      return 0;
    case WM_CLOSE:
      // WM_DESTROY follows and posts WM_QUIT with exit code 0.
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // The system destroyed the window; nothing is left to destroy.
      static_cast<void>(FWindow.release());
      return DefWindowProcW(window, AMessage, AWParam, ALParam);
  }
  return DefWindowProcW(window, AMessage, AWParam, ALParam);
}

// The controls anchored otherwise than at the top left follow the client
// area's size; the others stay where they were laid out.
void TfrmSynchPropertyLocationsMain::LayOut(int AClientWidth, int AClientHeight) {
  for (const TControlLayout& layout : kMainFormLayout.Controls) {
    // Controls anchored at the left and top keep the place they were created at.
    if (layout.Anchors == (akLeft | akTop)) continue;
    const TControlPlace& place = layout.Place;
    // The place is computed from the scaled layout place and anchors, comparing the scaled
    // layout's client size with the current one.
    const TControlPlace anchored = AnchoredPlace(
        {Scaled(place.Left), Scaled(place.Top), Scaled(place.Width), Scaled(place.Height)},
        layout.Anchors, FNormalClient.cx, FNormalClient.cy, AClientWidth, AClientHeight);
    SetWindowPos(Control(layout.Id), nullptr, anchored.Left, anchored.Top, anchored.Width,
                 anchored.Height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TfrmSynchPropertyLocationsMain::HandleClick(
    void (TfrmSynchPropertyLocationsMain::*AHandler)()) {
  try {
    (this->*AHandler)();
  } catch (...) {
    ShowDefaultHandlerBox(FWindow.get(), std::current_exception());
  }
}

std::string TfrmSynchPropertyLocationsMain::LogText() const {
  return FLog->Text();
}

void TfrmSynchPropertyLocationsMain::GoSynchPropertyLocations() {
  FComponents->GoSynchPropertyLocations(*this);
  // PaintNow is called once the pass has returned.
  PaintNow();
}

void TfrmSynchPropertyLocationsMain::btnSaveClick() {
  // LogText goes through TLogView::Text, which first shows the held lines, so the saved log holds
  // every appended line.
  SaveLog(LogText());
}

void TfrmSynchPropertyLocationsMain::ShowProgress() {
  // Only marks the bar as stale; the next PaintChanges sends the position to the control.
  FProgressShown = false;
}

// The control would step and wrap by itself too; the window keeps the
// model's arithmetic, which the Qt window and the tests share, and shows
// its position.
void TfrmSynchPropertyLocationsMain::SendProgress() {
  // PBM_SETRANGE32 takes full int bounds, where PBM_SETRANGE packs two 16-bit values.
  SendMessageW(ProgressBar1, PBM_SETRANGE32, Bar().Min(), Bar().Max());
  SendMessageW(ProgressBar1, PBM_SETPOS, Bar().Position(), 0);
  FProgressShown = true;
}

void TfrmSynchPropertyLocationsMain::SizeToText(HWND ALabel) {
  const int length = GetWindowTextLengthW(ALabel);
  std::wstring text(length + 1, L'\0');
  // GetWindowTextW returns the characters copied without the terminator; the resize drops the
  // spare character.
  text.resize(GetWindowTextW(ALabel, text.data(), length + 1));
  HDC dc = GetDC(ALabel);
  HGDIOBJ previous = SelectObject(dc, FFont.get());
  RECT extent{0, 0, 0, 0};
  // DT_CALCRECT measures without drawing, growing the zero rectangle to the text. Empty text is
  // measured as a space so the label keeps one line's height, while its width is set to 0.
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &extent,
            DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
  SelectObject(dc, previous);
  ReleaseDC(ALabel, dc);
  SetWindowPos(ALabel, nullptr, 0, 0, text.empty() ? 0 : extent.right, extent.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The area the label covered before and covers now is marked for painting,
// the window and every control in it: the two labels may overlap, and a
// control paints over its siblings, so both must paint there again, in their
// order, for the later one to stay on top; a label that shrank leaves its old
// area to the window.
void TfrmSynchPropertyLocationsMain::SetCaption(HWND ALabel, const std::string& ACaption) {
  const RECT before = ChildRect(ALabel);
  SetWindowTextW(ALabel, platform::WideFromUtf8(ACaption).c_str());
  SizeToText(ALabel);
  const RECT after = ChildRect(ALabel);
  RECT both{};
  // The union covers both places: a label that shrank from 200 to 120 pixels wide has all 200
  // repainted.
  UnionRect(&both, &before, &after);
  RedrawWindow(FWindow.get(), &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Only recorded here; PaintChanges applies the caption.
void TfrmSynchPropertyLocationsMain::SetPassesCaption(const std::string& ACaption) {
  FPassesCaption = ACaption;
}

void TfrmSynchPropertyLocationsMain::SetWhatHappenCaption(const std::string& ACaption) {
  FWhatHappenCaption = ACaption;
}

void TfrmSynchPropertyLocationsMain::AppendLogLine(const std::string& ALine) {
  FLog->AppendLine(ALine);
}

void TfrmSynchPropertyLocationsMain::PaintChanges() {
  // std::exchange takes the caption and empties the slot, so each recorded caption is set once.
  if (FWhatHappenCaption) SetCaption(lblWhatHappen, *std::exchange(FWhatHappenCaption, {}));
  if (FPassesCaption) SetCaption(lblPasses, *std::exchange(FPassesCaption, {}));
  if (!FProgressShown) SendProgress();
  FLog->ShowHeldLines();
  // RDW_UPDATENOW paints every invalid area of the window and its children at once, rather than
  // waiting for the message loop's WM_PAINT.
  RedrawWindow(FWindow.get(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TfrmSynchPropertyLocationsMain::ShowMessageBox(const std::string& AText) {
  // Owned by the window and captioned with the application's title, with only an OK button and no
  // icon.
  MessageBoxW(FWindow.get(), platform::WideFromUtf8(AText).c_str(),
              platform::WideFromUtf8(kApplicationTitle).c_str(), MB_OK);
}
