// The main window under the offscreen platform at 96 dpi: its layout, its
// anchors when maximized, the log's append rule after the operator typed,
// the log view following the pass until the operator leaves its end, the
// start button's pass against a stand-in, and Save Log.
#include "app/qt/main_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

#include "app/main_form_layout.h"
#include "app/save_log.h"
#include "jail_server.h"
#include "modal_answerer.h"
#include "temp_dir.h"
#include "working_dir.h"

namespace app_test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The caption every message box of the window is expected to carry, whether the pass completed,
// aborted, or Save Log failed.
constexpr char kTitle[] = "Synch Property Locations";
constexpr char kCompleted[] = "Property Locations Synchronization Completed";
// The line a pass log opens and closes with, ending in the log's own CRLF break.
constexpr char kSeparator[] = "===========================\r\n";

// Throws rather than returning null, so a missing or renamed control fails the test with its name
// instead of crashing on a null pointer.
template <typename T>
T* Control(const QWidget& AWindow, const char* AName) {
  T* control = AWindow.findChild<T*>(AName);
  if (control == nullptr) throw std::runtime_error(std::string("no control ") + AName);
  return control;
}

// QTest::mouseClick with no position clicks the button's centre, so the clicked signal runs just
// as when the operator clicks.
void ClickButton(const QWidget& AWindow, const char* AName) {
  QTest::mouseClick(Control<QPushButton>(AWindow, AName), Qt::LeftButton);
}

// Turns a layout entry into a QRect so that a geometry compares as one value and a failure prints
// all four numbers.
QRect RectOf(const TControlPlace& APlace) {
  return QRect(APlace.Left, APlace.Top, APlace.Width, APlace.Height);
}

// Every control at its place in the layout; the labels that size themselves
// to their text are checked by their position only.
void ExpectLaidOut(const QWidget& AWindow) {
  // The maximize test restores the window to 675 by 505 and then calls this, so the layout's
  // client size must agree with those numbers.
  EXPECT_EQ(AWindow.size(), QSize(kMainFormLayout.ClientWidth, kMainFormLayout.ClientHeight));
  for (const TControlLayout& layout : kMainFormLayout.Controls) {
    const QWidget* control = Control<QWidget>(AWindow, layout.Name);
    if (layout.SizedToText) {
      // Only the top-left corner is fixed for these labels; their size follows the text and the
      // font.
      EXPECT_EQ(control->pos(), RectOf(layout.Place).topLeft()) << layout.Name;
    } else {
      EXPECT_EQ(control->geometry(), RectOf(layout.Place)) << layout.Name;
    }
  }
}

// Each test gets its own JailServer, constructed before SetUp runs, so every window starts from a
// fresh site.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT stops the test here, before any pixel comparison, because every place in
    // kMainFormLayout holds only at 96 logical dpi.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96)
        << "the layout is checked at 96 dpi";
  }

  // Every window starts up from a site; the pass tests use its jail.
  JailServer jail_;
};

TEST_F(MainFormTest, CaptionTextsAndPlacesAt96Dpi) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  EXPECT_EQ(window.objectName(), "frmSynchPropertyLocationsMain");
  EXPECT_EQ(window.windowTitle(),
            "Synch Property Locations (Compatible with Warderly 5.0.3.x or higher)");
  ExpectLaidOut(window);
  // The labels start with placeholder texts; the abort test expects lblPasses to still show its
  // placeholder after a failed pass.
  EXPECT_EQ(Control<QLabel>(window, "lblWhatHappen")->text(), "[XXXXXX]");
  EXPECT_EQ(Control<QLabel>(window, "lblPasses")->text(), "[XXX]");
  EXPECT_EQ(Control<QLabel>(window, "Label1")->text(), "Conflicts Log:");
  EXPECT_EQ(Control<QPushButton>(window, "btnStart")->text(),
            "Start Synchronization Of Property Locations");
  EXPECT_TRUE(Control<QPushButton>(window, "btnStart")->font().bold());
  EXPECT_EQ(Control<QPushButton>(window, "btnSave")->text(), "Save Log");
  EXPECT_EQ(window.font().pixelSize(), 11);
  EXPECT_TRUE(Control<QPlainTextEdit>(window, "Memo1")->toPlainText().isEmpty());
  const QProgressBar* bar = Control<QProgressBar>(window, "ProgressBar1");
  // Compared as one vector so that a failure shows the minimum, maximum and value together.
  EXPECT_EQ(std::vector<int>({bar->minimum(), bar->maximum(), bar->value()}),
            std::vector<int>({0, 100, 0}));
  // Sizing to their text: nothing of it is cut off.
  for (const char* name : {"lblWhatHappen", "lblPasses", "Label1"}) {
    const QLabel* label = Control<QLabel>(window, name);
    // A width at least the size hint means the label shows its whole text.
    EXPECT_GE(label->width(), label->sizeHint().width()) << name;
  }
}

TEST_F(MainFormTest, FormCreateOrdersTheClosedPropertyTableByBookingNumber) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  // The table is only ordered by construction, not opened; the other table is left with no order
  // fields.
  const TMSTable& properties = *window.Components().NonVisual().tblInmProperty;
  EXPECT_EQ(properties.OrderFields(), "BOOKNO");
  EXPECT_FALSE(properties.Active());
  EXPECT_EQ(window.Components().NonVisual().tblWarderly->OrderFields(), "");
}

TEST_F(MainFormTest, CentredOnTheScreenWithAFixedSize) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint centre = window.screen()->availableGeometry().center();
  // A Manhattan distance of at most one pixel allows for rounding when an odd difference between
  // screen and frame is halved.
  EXPECT_LE((window.frameGeometry().center() - centre).manhattanLength(), 1);
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  // The size is fixed by equal minimum and maximum sizes, yet the maximize button stays, which the
  // maximize test relies on.
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainFormTest, TabOrderStartButtonLogSaveButton) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  std::vector<std::string> order;
  // Four Tab presses starting on the focused start button record three controls and then btnStart
  // again, so the cycle has exactly three stops.
  for (int i = 0; i < 4; ++i) {
    order.push_back(QApplication::focusWidget()->objectName().toStdString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_THAT(order, ElementsAre("btnStart", "Memo1", "btnSave", "btnStart"));
  // NoFocus keeps the progress bar out of that cycle.
  EXPECT_EQ(Control<QProgressBar>(window, "ProgressBar1")->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainFormTest, MaximizingMovesTheAnchoredControlsAndRestoringPutsThemBack) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.showMaximized();
  // Maximizing goes through the window manager, so QTRY_VERIFY waits until the window is bigger
  // than its fixed 675 by 505.
  QTRY_VERIFY(window.width() > 675 && window.height() > 505);
  // growX and growY are how far the client area grew, for example 1245 wide gives a growX of 570.
  const int growX = window.width() - 675;
  const int growY = window.height() - 505;
  // The log is anchored on all four sides, so it grows by both amounts; btnSave is anchored top
  // and right, so it only moves right by growX.
  EXPECT_EQ(Control<QWidget>(window, "Memo1")->geometry(), QRect(8, 136, 657 + growX, 361 + growY));
  EXPECT_EQ(Control<QWidget>(window, "btnSave")->geometry(), QRect(592 + growX, 107, 75, 25));
  const QRect start = Control<QWidget>(window, "btnStart")->geometry();
  EXPECT_EQ(start.size(), QSize(277, 25));
  EXPECT_EQ(start.top(), 70);
  // The start button keeps its size and top, and its centre keeps its share of the width: 116 +
  // 138.5 = 254.5 of 675, within one part in 675.
  EXPECT_NEAR((start.left() + 277 / 2.0) / window.width(), (116 + 277 / 2.0) / 675, 1.0 / 675);
  // The progress bar and Label1 stay where the normal layout puts them.
  EXPECT_EQ(Control<QWidget>(window, "ProgressBar1")->geometry(), QRect(22, 20, 497, 16));
  EXPECT_EQ(Control<QWidget>(window, "Label1")->pos(), QPoint(8, 120));

  window.showNormal();
  // Restoring must give back the exact fixed size and every place of the layout, and the minimum
  // and maximum must be equal again.
  QTRY_COMPARE(window.size(), QSize(675, 505));
  ExpectLaidOut(window);
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

// One case of the append rule, named by name for the test listing.
struct AppendCase {
  const char* name;
  const char* typed;  // what the operator types first; "\n" is Enter, "\r" Shift+Enter
  std::string log;    // after appending "a" and "b"
};

// Test listings show the case by its name.
void PrintTo(const AppendCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class LogAppendTest : public MainFormTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(LogAppendTest, LineBreakBeforeTheLineWhenTheTextDoesNotEndInOne) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  QPlainTextEdit* memo = Control<QPlainTextEdit>(window, "Memo1");
  // Shift+Return in a QPlainTextEdit inserts a line separator inside the block rather than a new
  // block; the ShiftEnter cases show that LogText still writes it as CRLF.
  for (const char* key = GetParam().typed; *key != '\0'; ++key) {
    if (*key == '\n') {
      QTest::keyClick(memo, Qt::Key_Return);
    } else if (*key == '\r') {
      QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    } else {
      QTest::keyClick(memo, *key);
    }
  }
  window.AppendLogLine("a");
  window.AppendLogLine("b");
  // LogText gives the whole text with CRLF breaks, typed and appended alike.
  EXPECT_EQ(window.LogText(), GetParam().log);
}

// The rule traced: with "x" typed, the text does not end in a break, so "a" is added as "\r\na"
// with no break after it; "b" then follows the same way. After "x" and Enter, the text ends in a
// break, so each line is added as itself plus "\r\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, LogAppendTest,
    ::testing::Values(AppendCase{"Nothing", "", "a\r\nb\r\n"},
                      AppendCase{"Word", "x", "x\r\na\r\nb"},
                      AppendCase{"WordAndEnter", "x\n", "x\r\na\r\nb\r\n"},
                      AppendCase{"WordAndShiftEnter", "x\r", "x\r\na\r\nb\r\n"},
                      AppendCase{"ShiftEnterMidLine", "x\ry", "x\r\ny\r\na\r\nb"},
                      AppendCase{"EmptyLine", "\n", "\r\na\r\nb\r\n"}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// "a" leaves the log as "a\r\n"; "note" is typed at the end, so the text no longer ends in a break
// and "b" is added as "\r\nb" after the typed word.
TEST_F(MainFormTest, TypedTextBetweenAppendedLinesStaysInTheLog) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  window.AppendLogLine("a");
  QPlainTextEdit* memo = Control<QPlainTextEdit>(window, "Memo1");
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "note");
  window.AppendLogLine("b");
  EXPECT_EQ(window.LogText(), "a\r\nnote\r\nb");
}

// A no-break space (A0 in code page 1252) is a character of its own, from
// the database or typed, and is saved as one.
TEST_F(MainFormTest, NoBreakSpacesStayInTheLogText) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  // The literal is split after the escape because a hex escape followed by 4 would read the digit
  // as part of the escape.
  window.AppendLogLine(
      "Cell\xC2\xA0"
      "4");
  QPlainTextEdit* memo = Control<QPlainTextEdit>(window, "Memo1");
  memo->moveCursor(QTextCursor::End);
  // The space is typed as a QChar, yet LogText returns the same bytes as the appended line, so
  // both ways keep one no-break space.
  QTest::keyClicks(memo, QString("x") + QChar(QChar::Nbsp) + "y");
  EXPECT_EQ(window.LogText(),
            "Cell\xC2\xA0"
            "4\r\nx\xC2\xA0y");
}

TEST_F(MainFormTest, LongLinesWrapOnScreenOnly) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Each half is 60 + 6 + 300 = 366 characters, and the whole line is 733, far wider than the log
  // view, with spaces where wrapping can break it.
  const std::string line = std::string(60, 'x') + " word " + std::string(300, 'y');
  const std::string longLine = line + " " + line;
  window.AppendLogLine(longLine);
  QPlainTextEdit* memo = Control<QPlainTextEdit>(window, "Memo1");
  // The layout shows the one block on more than one screen line, while the text below still holds
  // a single CRLF, so wrapping never adds breaks.
  QTRY_VERIFY(memo->document()->firstBlock().layout()->lineCount() > 1);
  EXPECT_EQ(window.LogText(), longLine + "\r\n");
}

// Whether the whole first line of `ABlock` shows in the log view.
bool InView(const QPlainTextEdit& AMemo, const QTextBlock& ABlock) {
  // The caret rectangle at the block's start covers its first line, and the viewport must contain
  // all of it, not just part.
  return AMemo.viewport()->rect().contains(AMemo.cursorRect(QTextCursor(ABlock)));
}

bool InView(const QPlainTextEdit& AMemo, const QString& ALine) {
  // QTextDocument::find returns the first match, and NumberedLine keeps one line's text from
  // matching inside another.
  const QTextBlock block = AMemo.document()->find(ALine).block();
  // Throwing makes a line that is missing fail the test, instead of being checked through an
  // invalid block.
  if (!block.isValid()) throw std::runtime_error("no line " + ALine.toStdString());
  return InView(AMemo, block);
}

QString TopLine(const QPlainTextEdit& AMemo) {
  // The block at the viewport's top-left pixel is the first line on screen, so comparing it shows
  // whether the view moved.
  return AMemo.cursorForPosition(QPoint(0, 0)).block().text();
}

QString NumberedLine(int ANumber) {
  return QString("line %1.").arg(ANumber, 3, 10, QChar('0'));
}

// How the operator leaves the end of the log, and how they come back to it.
struct FollowCase {
  const char* name;
  std::function<void(QPlainTextEdit*)> leave;
  std::function<void(QPlainTextEdit*)> back;
};

void PrintTo(const FollowCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

void ScrollBar(QPlainTextEdit* AMemo, QAbstractSlider::SliderAction AAction) {
  // triggerAction moves the slider as a click on the scroll bar would, with no mouse coordinates
  // needed.
  AMemo->verticalScrollBar()->triggerAction(AAction);
}

// Two cases leave the end by scrolling and come back by dragging to the bottom; two move the caret
// away and come back with Ctrl+End.
const FollowCase kFollowCases[] = {
    {"ScrollsUpAPage",
     [](QPlainTextEdit* AMemo) { ScrollBar(AMemo, QScrollBar::SliderPageStepSub); },
     [](QPlainTextEdit* AMemo) { ScrollBar(AMemo, QScrollBar::SliderToMaximum); }},
    {"ScrollsUpALine",
     [](QPlainTextEdit* AMemo) { ScrollBar(AMemo, QScrollBar::SliderSingleStepSub); },
     [](QPlainTextEdit* AMemo) { ScrollBar(AMemo, QScrollBar::SliderToMaximum); }},
    // The view itself stays at the end: the operator is about to type there.
    {"MovesTheCaretUp", [](QPlainTextEdit* AMemo) { QTest::keyClick(AMemo, Qt::Key_Up); },
     [](QPlainTextEdit* AMemo) { QTest::keyClick(AMemo, Qt::Key_End, Qt::ControlModifier); }},
    {"ClicksTheTopLine",
     [](QPlainTextEdit* AMemo) {
       // The point 20 by 5 lies inside the first line shown, so the click puts the caret there,
       // away from the end.
       QTest::mouseClick(AMemo->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
     },
     [](QPlainTextEdit* AMemo) { QTest::keyClick(AMemo, Qt::Key_End, Qt::ControlModifier); }},
};

class LogFollowTest : public MainFormTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(LogFollowTest, AppendsMoveTheViewOnlyWhileItIsAtTheEnd) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QPlainTextEdit* memo = Control<QPlainTextEdit>(window, "Memo1");
  std::string log;
  // Every line is mirrored into `log` with CRLF; because every append here finds the text ending
  // in a break, the whole log must equal `log`.
  auto append = [&](int AFrom, int ATo) {
    for (int i = AFrom; i < ATo; ++i) {
      window.AppendLogLine(NumberedLine(i).toStdString());
      log += NumberedLine(i).toStdString() + "\r\n";
    }
  };
  append(0, 60);
  // These assertions set up the premise: 60 lines overflow the view, and the last one shows.
  ASSERT_FALSE(InView(*memo, NumberedLine(0))) << "the log is longer than the view";
  ASSERT_TRUE(InView(*memo, NumberedLine(59)));

  GetParam().leave(memo);
  const QString top = TopLine(*memo);
  append(60, 90);
  EXPECT_EQ(TopLine(*memo), top);
  EXPECT_FALSE(InView(*memo, NumberedLine(89)));

  GetParam().back(memo);
  append(90, 100);
  EXPECT_TRUE(InView(*memo, NumberedLine(99)));
  EXPECT_EQ(window.LogText(), log);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFollowTest, ::testing::ValuesIn(kFollowCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

// QProgressBar stops at its maximum; the window's bar starts over instead.
TEST_F(MainFormTest, TheProgressBarStartsOverPastItsMaximum) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  const QProgressBar* bar = Control<QProgressBar>(window, "ProgressBar1");
  // With a maximum of 3 and a step of 1, the steps give 1, 2 and 3, then 0 instead of staying at
  // 3, then 1; the maximum itself is untouched.
  window.SetProgressMax(3);
  window.SetProgressStep(1);
  std::vector<int> values;
  for (int i = 0; i < 5; ++i) {
    window.StepProgress();
    values.push_back(bar->value());
  }
  EXPECT_THAT(values, ElementsAre(1, 2, 3, 0, 1));
  EXPECT_EQ(bar->maximum(), 3);
}

// The tests that run a pass get an answerer, and read the message boxes from Boxes() in the order
// they were shown.
class WindowPassTest : public MainFormTest {
 protected:
  ModalAnswerer answerer_;
};

TEST_F(WindowPassTest, StartButtonRunsThePassAndLogsEveryPassAfterThePrevious) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  ClickButton(window, "btnStart");
  EXPECT_THAT(answerer_.Boxes(), ElementsAre(Box{kTitle, kCompleted}));
  // After a completed pass, the remaining count reads 0 and the progress bar is back at 0.
  EXPECT_EQ(Control<QLabel>(window, "lblPasses")->text(),
            "0 Property Locations To Process Remaining");
  EXPECT_THAT(Control<QLabel>(window, "lblWhatHappen")->text().toStdString(),
              StartsWith("Synching Location :"));
  EXPECT_EQ(Control<QProgressBar>(window, "ProgressBar1")->value(), 0);
  const std::string first = window.LogText();
  EXPECT_THAT(first, StartsWith(kSeparator));
  EXPECT_THAT(first, EndsWith(kSeparator));
  // A sample of the lines the pass writes for a location, each starting with a space and ending in
  // CRLF.
  EXPECT_THAT(first, HasSubstr(" Container Status: In Use\r\n Inmates using this location:\r\n"));

  // The flags are settled now, the log lines are not about flags: the second
  // pass logs the same lines after the first's.
  ClickButton(window, "btnStart");
  EXPECT_EQ(answerer_.Boxes().size(), 2u);
  // The log is not cleared between passes, and the second pass writes exactly the first one's
  // lines after them.
  EXPECT_EQ(window.LogText(), first + first);
}

TEST_F(WindowPassTest, APassLongerThanTheViewEndsWithItsLastLineInView) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ClickButton(window, "btnStart");
  const QPlainTextEdit* memo = Control<QPlainTextEdit>(window, "Memo1");
  const QTextDocument* log = memo->document();
  // The premise: the sample jail's log is longer than the view, so following it must scroll.
  ASSERT_FALSE(InView(*memo, log->firstBlock())) << "the sample jail's log fits the view";
  // The log ends in CRLF, so the last block is empty and the one before it is the pass's last
  // written line, which must show.
  EXPECT_FALSE(log->lastBlock().previous().text().isEmpty());
  EXPECT_TRUE(InView(*memo, log->lastBlock().previous()));
}

TEST_F(WindowPassTest, AnUnreachableServerAbortsThePassWithTwoBoxes) {
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  // Stopping the server after the window started means the failure comes from the pass, not from
  // start-up.
  jail_.Stop();
  ClickButton(window, "btnStart");
  ASSERT_EQ(answerer_.Boxes().size(), 2u);
  EXPECT_EQ(answerer_.Boxes()[0].caption, kTitle);
  EXPECT_THAT(answerer_.Boxes()[0].text,
              EndsWith(" On: TfrmSynchPropertyLocationsMain.GoSynchPropertyLocations"));
  EXPECT_EQ(answerer_.Boxes()[1], (Box{kTitle, "Process Aborted"}));
  // The placeholder and the empty log show that the pass failed before it counted or logged
  // anything.
  EXPECT_EQ(Control<QLabel>(window, "lblPasses")->text(), "[XXX]");
  EXPECT_EQ(window.LogText(), "");
}

// The names Save Log may choose while `AAction` runs.
std::set<std::string> NamesDuring(const std::function<void()>& AAction) {
  // The saved name depends on the local second, so every name from the second before the click to
  // the second after is collected, and a click that spans a second boundary still matches.
  const std::time_t before = std::time(nullptr);
  AAction();
  const std::time_t after = std::time(nullptr);
  std::set<std::string> names;
  for (std::time_t at = before; at <= after; ++at) {
    std::tm local{};
    localtime_r(&at, &local);
    // Seconds that map to the same name are kept once, because the names go into a set.
    names.insert(LogFileName(local));
  }
  return names;
}

// Returns only the entry names, in the order directory_iterator gives, which is unspecified.
std::vector<std::string> FilesIn(const std::filesystem::path& ADir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ADir)) {
    files.push_back(entry.path().filename().string());
  }
  return files;
}

TEST_F(MainFormTest, SaveLogWritesTheWholeLogUnderTheTimeOfDayWithoutAsking) {
  WorkingDir dir;
  ModalAnswerer answerer;
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  // The line holds a character beyond ASCII, so the comparison below covers how SavedLogBytes
  // encodes it.
  window.AppendLogLine("Zo\xC3\xAB");
  QTest::keyClicks(Control<QPlainTextEdit>(window, "Memo1"), "typed");
  const std::set<std::string> names = NamesDuring([&] { ClickButton(window, "btnSave"); });
  const std::vector<std::string> files = FilesIn(dir.path());
  // One file shows that the save wrote into the current directory and made nothing else there.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(names.contains(files[0])) << files[0];
  EXPECT_EQ(standin_test::ReadFile(dir.path() / files[0]), SavedLogBytes(window.LogText()));
  // No box at all: there is no file dialog and no confirmation.
  EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(MainFormTest, SaveLogOfAnEmptyLogWritesNoBytes) {
  WorkingDir dir;
  ModalAnswerer answerer;
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  ClickButton(window, "btnSave");
  const std::vector<std::string> files = FilesIn(dir.path());
  ASSERT_EQ(files.size(), 1u);
  // An empty log gives a file of zero bytes, so no header or mark is written ahead of the text.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / files[0]), 0u);
}

// Root ignores a read-only directory; a directory under the file's name
// stops everyone. Directories stand under every name the next seconds give.
TEST_F(MainFormTest, SaveLogFailureGoesToTheDefaultHandlerAndTheWindowGoesOn) {
  WorkingDir dir;
  const std::time_t now = std::time(nullptr);
  // A directory is made under the name of each of the next ten seconds, so whichever second the
  // click falls in, its name is taken.
  for (std::time_t at = now; at < now + 10; ++at) {
    std::tm local{};
    localtime_r(&at, &local);
    std::filesystem::create_directory(LogFileName(local));
  }
  ModalAnswerer answerer;
  TfrmSynchPropertyLocationsMain window(jail_.Site());
  window.show();
  window.AppendLogLine("line");
  const std::set<std::string> names = NamesDuring([&] { ClickButton(window, "btnSave"); });
  ASSERT_EQ(answerer.Boxes().size(), 1u);
  const Box& box = answerer.Boxes()[0];
  EXPECT_EQ(box.caption, kTitle);
  const std::string prefix = "Cannot create file \"" + dir.path().string() + "/";
  ASSERT_THAT(box.text, StartsWith(prefix));
  // The 12 characters after the directory must be one of the names for the click's seconds, and
  // the text must end in ".log" followed by the system's reason.
  EXPECT_TRUE(names.contains(box.text.substr(prefix.size(), 12))) << box.text;
  EXPECT_THAT(box.text, EndsWith(".log\". Is a directory."));
  // After the error box the window stays shown and the log is unchanged, with its one line and
  // break.
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.LogText(), "line\r\n");
}

}  // namespace
}  // namespace app_test
