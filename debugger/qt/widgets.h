// Small pieces shared by the debugger's Qt windows.
#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QGroupBox>
#include <QListView>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

// Marks `widget` with its numeric identifier (DebuggerControl finds it by that).
template <typename W>
W* WithId(W* widget, int id) {
  widget->setProperty("controlId", id);
  return widget;
}

// A list whose lines are made only when the view asks for them: `count` lines, line i
// being `text(i)`. Reset() after the source changed, Append() after it grew. The count
// is taken only then: views ask for it once per line when they lay out.
class LineModel : public QAbstractListModel {
 public:
  LineModel(std::function<int()> count, std::function<QString(int)> text, QObject* parent)
      : QAbstractListModel(parent), Count(std::move(count)), Text(std::move(text)), Rows(Count()) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Rows; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Text(index.row());
  }
  void Reset() {
    beginResetModel();
    Rows = Count();
    endResetModel();
  }
  void Append(int first, int last) {
    beginInsertRows({}, first, last);
    Rows = Count();
    endInsertRows();
  }

 private:
  std::function<int()> Count;
  std::function<QString(int)> Text;
  int Rows;
};

// A dialog carrying its identifier, with its title; modeless unless `modal`.
QDialog* MakeDialog(QWidget* owner, int id, const char* title, bool modal);

// A window's own state, deleted with the window.
template <typename View>
View* AttachView(QDialog* dialog) {
  auto* view = new View;
  QObject::connect(dialog, &QObject::destroyed, [view] { delete view; });
  return view;
}

// A read-only, single-selection list in the fixed-pitch font, fit for millions of lines.
QListView* MakeLineList(LineModel* model, int id, QWidget* parent);
// Selects line `row` and scrolls it into view.
void SelectLine(QListView* list, int row);

// A group box with a grid inside.
QGroupBox* MakeGroup(const char* title, QWidget* parent);

// Buttons of the debugger windows never act on Enter.
QPushButton* MakeButton(const char* text, int id, QWidget* parent);

// The window closes (its close box, Escape, or a button that rejects it): `closing`
// runs, then the window goes.
void CloseWith(QDialog* dialog, std::function<void()> closing);

// An edit that shows typed letters in upper case.
QLineEdit* MakeUpperCaseEdit(int id, int maxLength, QWidget* parent);

// The windows, each deleted when closed; the header viewer and the translator are
// modal dialogs that the caller runs.
QDialog* CreateConsoleDialog(QWidget* owner);
QDialog* CreateDisassemblyDialog(QWidget* owner);
QDialog* CreateMemoryViewerDialog(QWidget* owner);
QDialog* CreateRegisterSheetDialog(QWidget* owner);
QDialog* CreateHeaderViewerDialog(QWidget* owner);
QDialog* CreateTranslatorDialog(QWidget* owner);

// The console takes the lines the debug output list gained (GUI thread).
void SyncConsoleOutput(QDialog* console);

// Remembers a new window so that CloseAllDebuggerWindows reaches it.
void TrackDebuggerWindow(QWidget* window);
