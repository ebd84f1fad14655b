// Memo1 on the system's multi-line edit control: the conflicts log as the
// pass appends to it and the operator reads, scrolls and types in it. The
// pass's lines are held until the window paints and go in together: every
// replacement makes the control walk all its lines, so one a line would
// make a pass's log take time in the square of its length.
#pragma once

#include <windows.h>

#include <string>

class TLogView {
 public:
  // Takes over `AEdit` (a multi-line edit, destroyed with its parent): lifts
  // the edit's 32K text limit and makes Tab move the focus on rather than type.
  explicit TLogView(HWND AEdit);

  // The whole text, the held lines shown first, UTF-8, line breaks as the
  // control holds them (CR LF).
  std::string Text();

  // Holds `ALine` for ShowHeldLines.
  void AppendLine(const std::string& ALine);

  // Appends the held lines in order, each with CR LF after it, or before it
  // when the text does not end in a line break (the operator typed after the
  // last line). While the caret and the view are at the end, the new lines
  // are scrolled into view; otherwise the operator's selection and scroll
  // position stay. Nothing held, nothing changes.
  void ShowHeldLines();

 private:
  bool EndsInBreak() const;
  bool EndIsVisible() const;

  HWND FEdit;
  // The held lines with a CR LF between each two.
  std::wstring FHeld;
  bool FHolding = false;
};
