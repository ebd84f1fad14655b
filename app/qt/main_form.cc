#include "app/qt/main_form.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <utility>

#include "app/application_title.h"
#include "app/main_form_layout.h"
#include "app/qt/error_boxes.h"
#include "app/save_log.h"

namespace {

// The first of these the system has: the window was drawn for the layout's
// font, and the others come closest to its metrics.
QString BestSansFamily() {
  const QStringList installed = QFontDatabase::families();
  for (const char* family :
       {kMainFormLayout.FontName, "Microsoft Sans Serif", "Tahoma", "Liberation Sans", "Arimo",
        "Arial", "Helvetica", "DejaVu Sans Condensed", "DejaVu Sans"}) {
    if (installed.contains(family, Qt::CaseInsensitive)) return family;
  }
  return {};
}

QFont WindowFont(int APixelSize) {
  QFont font;
  const QString family = BestSansFamily();
  if (family.isEmpty()) {
    font.setStyleHint(QFont::SansSerif);
  } else {
    font.setFamily(family);
  }
  font.setPixelSize(APixelSize);
  return font;
}

}  // namespace

TfrmSynchPropertyLocationsMain::TfrmSynchPropertyLocationsMain(const platform::Disk& ADisk)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      FComponents(std::make_unique<TMainFormComponents>(ADisk)) {
  setObjectName("frmSynchPropertyLocationsMain");
  setWindowTitle(kMainFormLayout.Caption);
  QScreen* screen = QGuiApplication::primaryScreen();
  FScale = screen->logicalDotsPerInch() / 96.0;
  FNormalSize = QSize(Scaled(kMainFormLayout.ClientWidth), Scaled(kMainFormLayout.ClientHeight));

  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);
  setFont(WindowFont(Scaled(kMainFormLayout.FontPixels)));

  CreateControls();
  setFixedSize(FNormalSize);
  FComponents->FormCreate();
}

TfrmSynchPropertyLocationsMain::~TfrmSynchPropertyLocationsMain() = default;

int TfrmSynchPropertyLocationsMain::Scaled(int APixels) const {
  return qRound(APixels * FScale);
}

QRect TfrmSynchPropertyLocationsMain::ScaledPlace(const TControlPlace& APlace) const {
  return QRect(Scaled(APlace.Left), Scaled(APlace.Top), Scaled(APlace.Width),
               Scaled(APlace.Height));
}

// Each control takes its name, text, font and place from the layout; a label
// sized to its text is at least as wide as the layout says, since a
// substitute font may be wider than the one its width was chosen for.
void TfrmSynchPropertyLocationsMain::CreateControls() {
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);
  lblWhatHappen = new QLabel(this);
  lblPasses = new QLabel(this);
  btnStart = new QPushButton(this);
  btnSave = new QPushButton(this);
  Label1 = new QLabel(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Memo1->setTabChangesFocus(true);

  for (const TControlLayout& layout : kMainFormLayout.Controls) {
    QWidget* control = Control(layout.Id);
    control->setObjectName(layout.Name);
    if (layout.Bold) {
      QFont bold = font();
      bold.setBold(true);
      control->setFont(bold);
    }
    const QRect place = ScaledPlace(layout.Place);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      label->setText(layout.Text);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      button->setText(layout.Text);
    }
    if (!layout.SizedToText) {
      control->setGeometry(place);
    } else if (layout.Place.Width == 0) {
      control->move(place.topLeft());
      control->adjustSize();
    } else {
      control->setGeometry(place.x(), place.y(),
                           std::max(place.width(), control->sizeHint().width()), place.height());
    }
  }
  ShowProgress();

  for (QWidget* control : {static_cast<QWidget*>(btnStart), static_cast<QWidget*>(btnSave)}) {
    control->setFocusPolicy(Qt::StrongFocus);
  }
  QWidget::setTabOrder(btnStart, Memo1);
  QWidget::setTabOrder(Memo1, btnSave);
  btnStart->setFocus();

  connect(btnStart, &QPushButton::clicked, this,
          [this] { HandleClick(&TfrmSynchPropertyLocationsMain::GoSynchPropertyLocations); });
  connect(btnSave, &QPushButton::clicked, this,
          [this] { HandleClick(&TfrmSynchPropertyLocationsMain::btnSaveClick); });
}

QWidget* TfrmSynchPropertyLocationsMain::Control(TMainFormControlId AId) const {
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
      return Memo1;
  }
  return nullptr;
}

void TfrmSynchPropertyLocationsMain::HandleClick(
    void (TfrmSynchPropertyLocationsMain::*AHandler)()) {
  try {
    (this->*AHandler)();
  } catch (...) {
    ShowDefaultHandlerBox(this, std::current_exception());
  }
}

// The controls anchored otherwise than at the top left follow the window's
// size; the others stay where they were laid out.
void TfrmSynchPropertyLocationsMain::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  for (const TControlLayout& layout : kMainFormLayout.Controls) {
    if (layout.Anchors == (akLeft | akTop)) continue;
    const QRect place = ScaledPlace(layout.Place);
    const TControlPlace anchored =
        AnchoredPlace({place.x(), place.y(), place.width(), place.height()}, layout.Anchors,
                      FNormalSize.width(), FNormalSize.height(), width(), height());
    Control(layout.Id)->setGeometry(anchored.Left, anchored.Top, anchored.Width, anchored.Height);
  }
}

// The border is fixed, yet the window maximizes: the size is released while
// maximized and fixed again once restored.
void TfrmSynchPropertyLocationsMain::changeEvent(QEvent* AEvent) {
  QWidget::changeEvent(AEvent);
  if (AEvent->type() != QEvent::WindowStateChange) return;
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else if (!(windowState() & Qt::WindowMinimized)) {
    setFixedSize(FNormalSize);
  }
}

// Centred once, when first shown: only then does the frame have its size.
void TfrmSynchPropertyLocationsMain::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  if (FCentred) return;
  FCentred = true;
  const QRect available = screen()->availableGeometry();
  const QSize frame = frameGeometry().size();
  move(available.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// The raw text, not toPlainText(): that turns no-break spaces into spaces.
// Shift+Enter breaks the line with U+2028 where Enter starts a paragraph;
// both are line breaks to the operator, as they are in the Windows window's
// edit control, so both are saved as CR LF and count as one for the append
// rule.
std::string TfrmSynchPropertyLocationsMain::LogText() const {
  QString text = Memo1->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, "\r\n").replace(QChar::LineSeparator, "\r\n");
  return text.toStdString();
}

// The log takes the pass's lines a paint at a time: inserting them one by
// one re-lays and re-measures the document for every line, which nobody sees
// between two paints.
void TfrmSynchPropertyLocationsMain::GoSynchPropertyLocations() {
  struct HeldLog {
    TfrmSynchPropertyLocationsMain& Form;
    explicit HeldLog(TfrmSynchPropertyLocationsMain& AForm) : Form(AForm) {
      Form.FHoldingLog = true;
    }
    ~HeldLog() {
      Form.FHoldingLog = false;
      Form.AppendToLog(std::exchange(Form.FHeldLog, {}));
    }
  } held(*this);
  FComponents->GoSynchPropertyLocations(*this);
  PaintNow();
}

void TfrmSynchPropertyLocationsMain::btnSaveClick() {
  SaveLog(LogText());
}

// QProgressBar repaints itself at once when its value moves far enough;
// with updates held back it only marks itself changed, for the next paint.
void TfrmSynchPropertyLocationsMain::ShowProgress() {
  ProgressBar1->setUpdatesEnabled(false);
  ProgressBar1->setRange(Bar().Min(), Bar().Max());
  ProgressBar1->setValue(Bar().Position());
  ProgressBar1->setUpdatesEnabled(true);
}

// A label that shrank leaves its old area to the window, which Qt marks
// changed along with the label.
void TfrmSynchPropertyLocationsMain::SetCaption(QLabel* ALabel, const std::string& ACaption) {
  ALabel->setText(QString::fromStdString(ACaption));
  ALabel->adjustSize();
}

void TfrmSynchPropertyLocationsMain::SetPassesCaption(const std::string& ACaption) {
  SetCaption(lblPasses, ACaption);
}

void TfrmSynchPropertyLocationsMain::SetWhatHappenCaption(const std::string& ACaption) {
  SetCaption(lblWhatHappen, ACaption);
}

void TfrmSynchPropertyLocationsMain::AppendLogLine(const std::string& ALine) {
  const QString line = QString::fromStdString(ALine);
  if (FHoldingLog) {
    FHeldLog.append(line);
  } else {
    AppendToLog({line});
  }
}

namespace {

// Whether text ending in `ALast` ends in a line break once inserted: a
// cursor's insertText makes a paragraph of LF, CR and CR LF.
bool IsBreak(QChar ALast) {
  return ALast == '\n' || ALast == '\r' || ALast == QChar::ParagraphSeparator ||
         ALast == QChar::LineSeparator;
}

}  // namespace

void TfrmSynchPropertyLocationsMain::AppendToLog(const QStringList& ALines) {
  if (ALines.isEmpty()) return;
  QTextDocument* document = Memo1->document();
  // The document's last character is always its closing paragraph
  // separator; the one before it tells whether the text ends in a break.
  bool endsInBreak =
      document->isEmpty() || IsBreak(document->characterAt(document->characterCount() - 2));
  QString added;
  for (const QString& line : ALines) {
    const QString piece = endsInBreak ? line + '\n' : '\n' + line;
    added += piece;
    endsInBreak = IsBreak(piece.back());
  }
  const bool follow = LogViewAtEnd();
  // Scrolling the lines on would move the view's pixels at once; with the
  // view's updates held back it only moves where the next paint draws the
  // text from.
  QWidget* view = Memo1->viewport();
  view->setUpdatesEnabled(false);
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
  // The caret at the end moved on with the text: showing it shows the lines.
  if (follow) Memo1->ensureCursorVisible();
  view->setUpdatesEnabled(true);
}

// An operator who scrolled up is reading, one who moved the caret is typing
// a note: moving the view under either would lose their place. At the end
// is where Ctrl+End leaves it: the caret at the end, its line in view.
bool TfrmSynchPropertyLocationsMain::LogViewAtEnd() const {
  return Memo1->textCursor().atEnd() && Memo1->viewport()->rect().contains(Memo1->cursorRect());
}

// The update request Qt would post for the changed areas, delivered now: it
// paints them and nothing else. Running the loop through processEvents
// instead would deliver timers, posted events and the window manager's close
// request in the middle of the pass, even with user input held back.
void TfrmSynchPropertyLocationsMain::PaintChanges() {
  AppendToLog(std::exchange(FHeldLog, {}));
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(this, &request);
}

void TfrmSynchPropertyLocationsMain::ShowMessageBox(const std::string& AText) {
  QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, QString::fromStdString(AText),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
