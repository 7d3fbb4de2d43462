// The "Serial Console" window: what the emulated serial port sends, as it arrives,
// and a line to type what it receives.
#include "shell/serial_console.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"

namespace {

// The port is polled, not signalled, so text can wait up to about this long before it appears.
constexpr int kPollMilliseconds = 30;

class SerialConsoleWindow : public QDialog {
 public:
  explicit SerialConsoleWindow(QWidget* owner) : QDialog(owner, Qt::Window) {
    setWindowTitle("Serial Console");
    setObjectName("SerialConsole");
    auto* layout = new QVBoxLayout(this);
    output_ = new QPlainTextEdit(this);
    output_->setObjectName("SerialOutput");
    output_->setReadOnly(true);
    output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    input_ = new QLineEdit(this);
    input_->setObjectName("SerialInput");
    input_->setPlaceholderText("Type here; Enter sends the line and a line feed");
    layout->addWidget(output_);
    layout->addWidget(input_);
    connect(input_, &QLineEdit::returnPressed, this, [this] {
      // Each character becomes one Latin-1 byte, so others can't be sent intact. An empty line
      // still sends its line feed.
      TypeSerialInput(input_->text().toLatin1().toStdString() + "\n");
      input_->clear();
    });
    // Keeps taking the text while hidden too, so that nothing waits for the window.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &SerialConsoleWindow::TakeOutput);
    timer->start(kPollMilliseconds);
    resize(560, 360);
  }

  // Runs from the timer and from QtShowSerialConsole; it appends whatever it takes, so each call
  // must get only new text.
  void TakeOutput() {
    std::string text = TakeSerialOutput();
    if (text.empty()) return;
    std::string shown;
    // "A\r\nB" is shown as "A\nB"; a lone CR vanishes too.
    for (char c : text)
      if (c != '\r') shown += c;  // a CR LF pair is one line break
    QScrollBar* bar = output_->verticalScrollBar();
    // Must be read before the insertion, which can raise the maximum. A user who has scrolled up
    // keeps their place.
    bool atEnd = bar->value() == bar->maximum();
    // A separate cursor appends at the end wherever the user has clicked; read-only bars only the
    // user's edits.
    QTextCursor cursor(output_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromLatin1(shown.data(), qsizetype(shown.size())));
    if (atEnd) bar->setValue(bar->maximum());
  }

 protected:
  // Hiding keeps the text and the timer for the next QtShowSerialConsole.
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    hide();
  }

 private:
  QPlainTextEdit* output_;
  QLineEdit* input_;
};

// Becomes null when the owner deletes the window, so the next call builds a new one.
QPointer<SerialConsoleWindow> s_window;

}  // namespace

void QtShowSerialConsole() {
  if (!s_window) {
    s_window = new SerialConsoleWindow(QtMainWindow());
    PlaceBesideMainWindow(s_window);
  }
  // Fetches waiting text now instead of at the next tick.
  s_window->TakeOutput();
  s_window->show();
  s_window->raise();
  s_window->activateWindow();
}
