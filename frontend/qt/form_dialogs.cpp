// Form dialogs (platform/form_dialog.h) as Qt widgets, and the GUI-thread timers.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"
#include "platform/form_dialog.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

struct FormView {
  FormDialog* Model = nullptr;
  QDialog* Window = nullptr;
  std::vector<QWidget*> Widgets;  // one per field
};

void Sync(FormView& view) {
  const FormDialog& model = *view.Model;
  for (size_t i = 0; i < view.Widgets.size() && i < model.Fields.size(); ++i) {
    const FormField& field = model.Fields[i];
    QWidget* widget = view.Widgets[i];
    QSignalBlocker block(widget);
    widget->setEnabled(field.Enabled);
    switch (field.Kind) {
      case FormFieldKind::Label: static_cast<QLabel*>(widget)->setText(Text(field.Text)); break;
      case FormFieldKind::Capture:
      case FormFieldKind::Button: {
        auto* button = static_cast<QPushButton*>(widget);
        button->setText(Text(field.Text));
        if (field.Kind == FormFieldKind::Capture) button->setChecked(model.Capturing == field.Id);
        break;
      }
      case FormFieldKind::Number: {
        auto* spin = static_cast<QSpinBox*>(widget);
        spin->setRange(field.Min, field.Max);
        spin->setValue(field.Value);
        break;
      }
    }
  }
}

void Settle(FormView& view) {
  if (view.Model->Ended) {
    view.Window->done(view.Model->Result);
    return;
  }
  Sync(view);
  // Grows (never shrinks) to fit longer texts, so that the window does not jump about.
  QDialog* window = view.Window;
  window->layout()->activate();
  QSize wanted = window->sizeHint().expandedTo(window->size());
  if (wanted != window->size()) window->resize(wanted);
}

QWidget* MakeWidget(FormView& view, const FormField& field, QWidget* parent) {
  int id = field.Id;
  switch (field.Kind) {
    case FormFieldKind::Label: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      // A line across the dialog (a status or a note) wraps rather than being cut.
      label->setWordWrap(field.ColumnSpan > 1);
      return label;
    }
    case FormFieldKind::Capture:
    case FormFieldKind::Button: {
      auto* button = new QPushButton(parent);
      button->setCheckable(field.Kind == FormFieldKind::Capture);
      button->setAutoDefault(false);
      if (field.Kind == FormFieldKind::Capture) button->setMinimumWidth(110);
      QObject::connect(button, &QPushButton::clicked, button, [&view, id] {
        FormUserPress(*view.Model, id);
        Settle(view);
      });
      return button;
    }
    case FormFieldKind::Number: {
      auto* spin = new QSpinBox(parent);
      QObject::connect(spin, &QSpinBox::valueChanged, spin, [&view, id](int value) {
        FormUserSetNumber(*view.Model, id, value);
        Settle(view);
      });
      return spin;
    }
  }
  return new QWidget(parent);
}

// Takes the keys before the widgets do while a field waits for one, and always in a
// dialog that feeds the keyboard; Escape still closes a dialog that is not capturing.
class KeyFilter : public QObject {
 public:
  explicit KeyFilter(FormView& view) : view_(view) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    FormDialog& model = *view_.Model;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!model.Capturing && !model.FeedsKeyboard) return false;
        if (!model.Capturing && key->key() == Qt::Key_Escape) return false;
        bool down = event->type() == QEvent::KeyPress;
        if (down || !key->isAutoRepeat()) {
          int code = QtKeyScanCode(key);
          if (code >= 0) FormUserKey(model, code, down);
          Settle(view_);
        }
        return true;
      }
      case QEvent::WindowActivate: FormUserFocus(model, true); return false;
      case QEvent::WindowDeactivate: FormUserFocus(model, false); return false;
      default: return false;
    }
  }

 private:
  FormView& view_;
};

std::map<int, QTimer*>& GuiTimers() {
  static auto* timers = new std::map<int, QTimer*>;
  return *timers;
}

}  // namespace

void QtRunFormDialog(PlatformWindow, FormDialog& dialog) {
  FormView view;
  view.Model = &dialog;
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QtMainWindow();
  QDialog window(parent);
  view.Window = &window;
  window.setWindowTitle(Text(dialog.Title));
  auto* grid = new QGridLayout(&window);
  for (const FormField& field : dialog.Fields) {
    QWidget* widget = MakeWidget(view, field, &window);
    grid->addWidget(widget, field.Row, field.Column, 1, std::max(field.ColumnSpan, 1));
    view.Widgets.push_back(widget);
  }
  KeyFilter filter(view);
  window.installEventFilter(&filter);
  for (QWidget* widget : view.Widgets) widget->installEventFilter(&filter);
  QObject::connect(&window, &QDialog::rejected, &window, [&view] {
    if (!view.Model->Ended) FormUserPress(*view.Model, FormCancel);
  });
  QTimer tick;
  if (dialog.TickHz > 0) {
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(std::max(1, 1000 / dialog.TickHz));
    QObject::connect(&tick, &QTimer::timeout, &window, [&view] {
      FormDialogTick(*view.Model);
      Settle(view);
    });
    tick.start();
  }
  Sync(view);
  window.exec();
}

void QtSetGuiTimer(int id, int hz) {
  auto& timers = GuiTimers();
  auto found = timers.find(id);
  if (found != timers.end()) {
    // Possibly from inside its own tick: deleted once that has returned.
    found->second->stop();
    found->second->deleteLater();
    timers.erase(found);
  }
  if (hz <= 0) return;
  // Each interval is measured from the start, so that the rate holds on average
  // where the period is not a whole number of milliseconds; after a stall the count
  // starts afresh instead of catching up in a burst.
  auto* timer = new QTimer;
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(true);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto ticks = std::make_shared<qint64>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, ticks, id, hz] {
    ++*ticks;
    qint64 next = (*ticks + 1) * 1000 / hz - clock->elapsed();
    if (next < 0) {
      *ticks = 0;
      clock->restart();
      next = 1000 / hz;
    }
    timer->start(int(next));
    PlatformRunGuiTimer(id);
  });
  timer->start(1000 / hz);
  timers[id] = timer;
}
