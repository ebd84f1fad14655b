/*
 * Both boxes are one modal critical box with an OK button; they differ only in caption, where the
 * text comes from, and parent.
 */
#include "app/qt/error_boxes.h"

#include <QMessageBox>

#include "app/error_texts.h"

namespace {

void ShowErrorBox(QWidget* AParent, const std::string& ACaption, const std::string& AText) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(ACaption),
                  QString::fromStdString(AText), QMessageBox::Ok, AParent);
  // Plain text keeps an error message from being read as rich-text markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

void ShowApplicationErrorBox(std::exception_ptr AError) {
  ShowErrorBox(nullptr, kApplicationErrorCaption, ApplicationErrorText(AError));
}

void ShowDefaultHandlerBox(QWidget* AParent, std::exception_ptr AError) {
  const TErrorBox box = DefaultHandlerBox(AError);
  ShowErrorBox(AParent, box.Caption, box.Text);
}
