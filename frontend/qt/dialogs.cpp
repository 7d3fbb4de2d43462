// Message boxes, the open-file dialog, the desktop's "open", and the dialogs built
// from templates: widgets made from the controls, the user's input handed to the
// dialog logic, and the widgets brought up to date after each step.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <map>
#include <vector>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"
#include "resources/resources.h"
#include "shell/dialog.h"

namespace {

// A box opened from within a dialog must belong to that dialog; with the main window as its parent
// it could end up behind the modal window that blocks it.
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QtMainWindow();
}

QString Text(const char* text) { return QString::fromUtf8(text ? text : ""); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

// ---------------------------------------------------------------------------
// Message boxes

// The buttons of each button set, in the order the default-button flags count them.
struct ButtonSet {
  QMessageBox::StandardButton Buttons[3];
  int Count;
};

// Indexed by the button bits of the style, so the order of the rows matters. Count tells how many
// of the three places are in use.
const ButtonSet kButtonSets[] = {
    {{QMessageBox::Ok}, 1},
    {{QMessageBox::Ok, QMessageBox::Cancel}, 2},
    {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, 3},
    {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, 3},
    {{QMessageBox::Yes, QMessageBox::No}, 2},
    {{QMessageBox::Retry, QMessageBox::Cancel}, 2},
};

QMessageBox::Icon BoxIcon(unsigned style) {
  switch (style & MessageBoxIconMask) {
    case MessageBoxIconStop: return QMessageBox::Critical;
    case MessageBoxIconQuestion: return QMessageBox::Question;
    case MessageBoxIconExclamation: return QMessageBox::Warning;
    case MessageBoxIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// ---------------------------------------------------------------------------
// Template dialogs

struct DialogView {
  Dialog* Model = nullptr;
  QDialog* Window = nullptr;
  std::vector<QWidget*> Widgets;  // one per control, in template order
};

// Rebuilds the list only when an item or the number of items differs, then sets the selection in
// either case. Qt takes an index of -1 as nothing selected.
void SyncList(QComboBox* combo, const DialogControl& control) {
  bool same = combo->count() == int(control.Items.size());
  for (int i = 0; same && i < combo->count(); ++i)
    same = combo->itemText(i) == Text(control.Items[i]);
  if (!same) {
    combo->clear();
    for (const std::string& item : control.Items) combo->addItem(Text(item));
  }
  combo->setCurrentIndex(control.Selection);
}

// Brings every widget to the state of its control.
void Sync(DialogView& view) {
  // Runs over the widgets, not the controls, since QtRunDialog may make fewer widgets than there
  // are controls. Widget i always shows control i.
  for (size_t i = 0; i < view.Widgets.size(); ++i) {
    const DialogControl& control = view.Model->Controls[i];
    QWidget* widget = view.Widgets[i];
    // No handler hears of the changes made here, so the model's own state does not come back as
    // user input. The block ends with each pass of the loop.
    QSignalBlocker block(widget);
    widget->setEnabled(control.Enabled);
    switch (control.Kind) {
      case ControlKind::Text: static_cast<QLabel*>(widget)->setText(Text(control.Text)); break;
      case ControlKind::Group: static_cast<QGroupBox*>(widget)->setTitle(Text(control.Text)); break;
      case ControlKind::CheckBox:
      case ControlKind::RadioButton: {
        auto* button = static_cast<QAbstractButton*>(widget);
        button->setText(Text(control.Text));
        button->setChecked(control.Checked);
        break;
      }
      case ControlKind::Edit: {
        auto* edit = static_cast<QLineEdit*>(widget);
        // setText moves the cursor to the end. As Sync runs after each keystroke, setting equal
        // text again would throw the user out of the middle of a word.
        if (edit->text() != Text(control.Text)) edit->setText(Text(control.Text));
        break;
      }
      case ControlKind::DropList: SyncList(static_cast<QComboBox*>(widget), control); break;
      case ControlKind::Button:
      case ControlKind::DefaultButton:
        static_cast<QPushButton*>(widget)->setText(Text(control.Text));
        break;
      // The picture is set once, in MakeWidget; a later change of the control's text does not
      // alter it.
      case ControlKind::Bitmap: break;
    }
  }
}

// After each step of the user: the widgets follow, and an ended dialog closes.
void Settle(DialogView& view) {
  // done() hides the window and makes exec() in QtRunDialog return. The widgets are not synced any
  // more.
  if (view.Model->Ended) {
    view.Window->done(view.Model->Result);
    return;
  }
  Sync(view);
}

// Makes the widget for one control and connects its input; texts, checks and list items are left
// to Sync. The handlers keep a reference to the view, which must therefore outlive the widgets,
// and a copy of the control's id. Each one passes the input to the dialog logic first and then
// calls Settle, because any input may change other controls or end the dialog.
QWidget* MakeWidget(DialogView& view, size_t index, QWidget* parent) {
  Dialog& model = *view.Model;
  const DialogControl& control = model.Controls[index];
  int id = control.Id;
  switch (control.Kind) {
    case ControlKind::Text: {
      auto* label = new QLabel(parent);
      // Otherwise Qt guesses the format, and a text that looks like markup would be rendered
      // instead of shown as written.
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case ControlKind::Group: return new QGroupBox(parent);
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
      QAbstractButton* button = control.Kind == ControlKind::CheckBox
                                    ? static_cast<QAbstractButton*>(new QCheckBox(parent))
                                    : new QRadioButton(parent);
      // Exclusion is the dialog logic's business.
      button->setAutoExclusive(false);
      QObject::connect(button, &QAbstractButton::clicked, button, [&view, id](bool checked) {
        DialogUserCheck(*view.Model, id, checked);
        Settle(view);
      });
      return button;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      // Zero or less means no limit from the control, and Qt's default stays in force.
      if (control.MaxLength > 0) edit->setMaxLength(control.MaxLength);
      edit->setMinimumWidth(360);
      // textEdited fires for the user's edits but not for setText, unlike textChanged.
      QObject::connect(edit, &QLineEdit::textEdited, edit, [&view, id](const QString& text) {
        DialogUserType(*view.Model, id, text.toStdString());
        Settle(view);
      });
      return edit;
    }
    case ControlKind::DropList: {
      auto* combo = new QComboBox(parent);
      combo->setMinimumWidth(280);
      // activated fires on a choice by the user, even of the item already shown, and not on
      // setCurrentIndex.
      QObject::connect(combo, &QComboBox::activated, combo, [&view, id](int index) {
        DialogUserPick(*view.Model, id, index);
        Settle(view);
      });
      return combo;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
      auto* button = new QPushButton(parent);
      bool isDefault = control.Kind == ControlKind::DefaultButton;
      // Buttons in a QDialog are auto-default unless told otherwise, and the focused one would
      // then take Enter away from the real default button.
      button->setAutoDefault(isDefault);
      button->setDefault(isDefault);
      QObject::connect(button, &QPushButton::clicked, button, [&view, id] {
        DialogUserPress(*view.Model, id);
        Settle(view);
      });
      return button;
    }
    case ControlKind::Bitmap: {
      auto* label = new QLabel(parent);
      // For a bitmap the control's text holds the resource number in decimal; atoi turns text that
      // does not start with a number into 0.
      label->setPixmap(ResourceBitmap(std::atoi(control.Text.c_str())));
      return label;
    }
  }
  // A kind not handled above still gets an empty widget, which keeps widget and control indexes in
  // step.
  return new QWidget(parent);
}

}  // namespace

// Shows a modal box and returns the platform's number for the chosen button. The numbers are not
// listed here: each is obtained by asking for the default answer of a box with the same button set
// and that button as its default.
int QtMessageBox(const char* caption, const char* text, unsigned style) {
  unsigned set = style & MessageBoxButtonMask;
  // A button set outside the table becomes the first row, OK alone.
  if (set >= sizeof kButtonSets / sizeof kButtonSets[0]) set = 0;
  const ButtonSet& buttons = kButtonSets[set];
  QMessageBox box(BoxIcon(style), Text(caption), Text(text), QMessageBox::NoButton, DialogParent());
  box.setTextFormat(Qt::PlainText);
  QAbstractButton* made[3] = {};
  for (int i = 0; i < buttons.Count; ++i) made[i] = box.addButton(buttons.Buttons[i]);
  // Bits 8 to 11 count the default button from 0, so 0x100 means the second. A number past the set
  // falls back to the first: 0x300 with Yes and No gives 3, which is not below 2, so Yes is the
  // default.
  unsigned preferred = (style >> 8) & 0xF;
  box.setDefaultButton(
      static_cast<QPushButton*>(made[preferred < unsigned(buttons.Count) ? preferred : 0]));
  // Escape answers Cancel where there is one, and OK in a box with OK alone.
  for (int i = 0; i < buttons.Count; ++i)
    if (buttons.Buttons[i] == QMessageBox::Cancel || buttons.Count == 1)
      box.setEscapeButton(made[i]);
  box.exec();
  // Button i answers what a box whose default is button i answers when nobody chooses.
  for (int i = 0; i < buttons.Count; ++i)
    if (box.clickedButton() == made[i])
      return PlatformDefaultMessageBoxResult(set | unsigned(i) << 8);
  // Reached when the box ended without one of its buttons being clicked; the answer is then the
  // default one for the style as passed in.
  return PlatformDefaultMessageBoxResult(style);
}

// Returns false and leaves path as it was when the user cancels.
bool QtChooseFile(PlatformWindow, const OpenFileRequest& request, std::string& path) {
  QFileDialog dialog(DialogParent(), Text(request.Title), Text(request.InitialFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList filters;
  for (const FileFilter& filter : request.Filters) {
    QString name = Text(filter.Name);
    int bracket = name.indexOf(" (");
    // Qt reads the patterns from the parentheses of a filter, so a bracketed part in the name is
    // cut before the real pattern is added. "Images (*.img)" with the pattern "*.img" is cut to
    // "Images" and ends up as "Images (*.img)", not with the brackets twice.
    if (bracket >= 0) name.truncate(bracket);
    // "*.*" means every file, also those without a dot.
    QString pattern = std::string(filter.Pattern) == "*.*" ? "*" : Text(filter.Pattern);
    filters << name + " (" + pattern + ")";
  }
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList files = dialog.selectedFiles();
  path = files.isEmpty() ? std::string() : files.first().toStdString();
  return true;
}

namespace {

// Whether the desktop has a program that opens documents (a desktop session with
// xdg-open); a bare window manager or no display at all has none.
bool DesktopHasLauncher() {
  // Tested before the session variables, which a process without a display may have inherited from
  // a desktop session.
  QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return false;
  bool session = !qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP") ||
                 !qEnvironmentVariableIsEmpty("DESKTOP_SESSION");
  return session && !QStandardPaths::findExecutable("xdg-open").isEmpty();
}

}  // namespace

// Returns true once the desktop has accepted the document or the viewer is up, and false only when
// the fallback cannot open the file for reading.
bool QtOpenDocument(const char* path) {
  if (DesktopHasLauncher() && QDesktopServices::openUrl(QUrl::fromLocalFile(Text(path))))
    return true;
  // Without a launcher, a text document is shown in a window of our own.
  QFile file(Text(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  auto* viewer = new QPlainTextEdit;
  // The viewer has no parent and nobody keeps a pointer to it, so it has to free itself on
  // closing.
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->setObjectName("DocumentViewer");
  viewer->setWindowTitle(QFileInfo(file).fileName() + " - Kestrova");
  viewer->setReadOnly(true);
  viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
  viewer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The whole file is read here, as UTF-8, so later changes to it do not show in an open viewer.
  viewer->setPlainText(QString::fromUtf8(file.readAll()));
  viewer->resize(760, 600);
  viewer->show();
  PlaceBesideMainWindow(viewer);
  viewer->raise();
  return true;
}

// Builds the widgets, runs the dialog modally and returns when it is over. The outcome stays in
// the Dialog object, where the logic puts it, and the value of exec() is not used.
void QtRunDialog(PlatformWindow, Dialog& dialog) {
  const DialogTemplate& t = *dialog.Template;
  // Declared before the window and so destroyed after it, since the widgets' handlers refer to it.
  DialogView view;
  view.Model = &dialog;
  QDialog window(DialogParent());
  view.Window = &window;
  window.setWindowTitle(Text(t.Title));
  auto* grid = new QGridLayout(&window);
  // The grid inside each group box, by the id of the group's control.
  std::map<int, QGridLayout*> groups;

  for (size_t i = 0; i < dialog.Controls.size() && int(i) < t.ControlCount; ++i) {
    const ControlTemplate& c = t.Controls[i];
    auto group = groups.find(c.Group);
    // A group has to come before its members in the template. A member that names a group not yet
    // made lands in the outer grid, as does a control with group 0.
    QGridLayout* layout = c.Group && group != groups.end() ? group->second : grid;
    // The group box for a member, the window itself for the rest.
    QWidget* parent = layout->parentWidget();
    QWidget* widget = MakeWidget(view, i, parent);
    if (c.Kind == ControlKind::Group) groups[c.Id] = new QGridLayout(widget);
    // A span of 0 in the template counts as one column.
    layout->addWidget(widget, c.Row, c.Column, 1, std::max(c.ColumnSpan, 1));
    view.Widgets.push_back(widget);
  }
  // Escape and the window's close box stand for Cancel.
  QObject::connect(&window, &QDialog::rejected, &window, [&view] {
    // Settle's done() also emits rejected when the result is 0, QDialog's code for rejection.
    // Without the test, a dialog already ended would then be sent a Cancel on top of its answer.
    if (!view.Model->Ended) DialogUserPress(*view.Model, DialogCancel);
  });
  // MakeWidget leaves texts and states unset, so this has to come before the window is shown.
  Sync(view);
  window.exec();
}
