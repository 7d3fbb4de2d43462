// The memory viewer: rows read through the bus on "Display", drawn lazily.
#include "debugger/memory_viewer.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "debugger/control_ids.h"
#include "debugger/qt/widgets.h"
#include "services/settings.h"

namespace {

// The state of one memory window. Record is what the core functions work on; the pointers are to
// objects that the dialog owns through Qt parents, so nothing is deleted here. AttachView frees
// the struct when the dialog is destroyed.
struct MemoryView {
  MemoryViewerRecord Record;
  LineModel* Model = nullptr;
  QListView* List = nullptr;
  QLineEdit* Count = nullptr;
  QLineEdit* Address = nullptr;
  QComboBox* Location = nullptr;
};

// Copies the typed address into the record before asking the core, so that the core sees what the
// user sees. The edit is rewritten only when the call returns true; otherwise the typed address
// stays.
void LocationChosen(MemoryView& view) {
  view.Record.AddressText = view.Address->text().toStdString();
  const std::string text = view.Location->currentText().toStdString();
  if (MemoryViewerSelectionChanged(view.Record, text.c_str()))
    view.Address->setText(QString::fromStdString(view.Record.AddressText));
}

}  // namespace

QDialog* CreateMemoryViewerDialog(QWidget* owner) {
  QDialog* dialog = MakeDialog(owner, MemoryViewerDialogId, "Memory Display", false);
  auto* view = AttachView<MemoryView>(dialog);

  auto* layout = new QVBoxLayout(dialog);
  // LineModel calls the count function in its constructor, so the record must already exist here.
  // The text function runs only for rows the view asks for, and the QString it returns is a copy,
  // so the local buffer may go.
  view->Model = new LineModel([view] { return MemoryViewerLineCount(view->Record); },
                              [view](int row) {
                                char line[MemoryViewerLineSize];
                                MemoryViewerLineText(view->Record, row, line);
                                return QString::fromLatin1(line);
                              },
                              dialog);
  view->List = MakeLineList(view->Model, MemoryRowList, dialog);
  // Wide enough for the text column and 12 more characters, measured with the list's own font so
  // that the width follows the font size.
  view->List->setMinimumSize(
      QFontMetrics(view->List->font())
          .horizontalAdvance(QString(int(MemoryViewerAsciiColumn) + 12, 'M')),
      300);
  layout->addWidget(view->List, 1);

  auto* controls = new QHBoxLayout;
  layout->addLayout(controls);

  QGroupBox* endianess = MakeGroup("'Endianess'", dialog);
  auto* little = WithId(new QRadioButton("&Little endian", endianess), MemoryLittleEndian);
  auto* big = WithId(new QRadioButton("&Big endian", endianess), MemoryBigEndian);
  little->setChecked(true);
  // Both buttons are disabled, so the display stays at little endian and no handler reads them.
  little->setEnabled(false);
  big->setEnabled(false);
  static_cast<QGridLayout*>(endianess->layout())->addWidget(little, 0, 0);
  static_cast<QGridLayout*>(endianess->layout())->addWidget(big, 1, 0);
  controls->addWidget(endianess);

  auto* what = new QGridLayout;
  controls->addLayout(what);
  what->addWidget(new QLabel("Display", dialog), 0, 0);
  view->Count = WithId(new QLineEdit("0", dialog), MemoryCountEdit);
  what->addWidget(view->Count, 0, 1);
  what->addWidget(new QLabel("bytes at address: 0x", dialog), 0, 2);
  view->Address = MakeUpperCaseEdit(MemoryAddressEdit, MemoryViewerAddressLength, dialog);
  view->Address->setText("00000000");
  what->addWidget(view->Address, 0, 3);

  QGroupBox* update = MakeGroup("Update", dialog);
  QPushButton* display = MakeButton("Display", MemoryDisplayButton, update);
  static_cast<QGridLayout*>(update->layout())->addWidget(display, 0, 0);
  what->addWidget(update, 1, 0, 1, 2);

  QGroupBox* location = MakeGroup("What location to dump", dialog);
  view->Location = WithId(new QComboBox(location), MemoryLocationList);
  // Filling an empty combo box changes its current index. The change signal is connected only
  // further down, so this does not run LocationChosen and the address keeps its zeros.
  for (const char* name : MemoryViewerLocationNames) view->Location->addItem(name);
  view->Location->setCurrentIndex(0);
  static_cast<QGridLayout*>(location->layout())->addWidget(view->Location, 0, 0);
  what->addWidget(location, 1, 2, 1, 2);

  QGroupBox* dump = MakeGroup("Dump to File", dialog);
  QPushButton* dumpButton = MakeButton("Dump", MemoryDumpButton, dump);
  static_cast<QGridLayout*>(dump->layout())->addWidget(dumpButton, 0, 0);
  controls->addWidget(dump);

  QGroupBox* exit = MakeGroup("Exit", dialog);
  QPushButton* ok = MakeButton("OK", MemoryOkButton, exit);
  static_cast<QGridLayout*>(exit->layout())->addWidget(ok, 0, 0);
  controls->addWidget(exit);

  // A typed count reaches the record only through this handler. Reset must come after
  // DisplayMemory: the model keeps the row count it took last, and without the reset the list
  // would go on showing the old number of rows.
  QObject::connect(display, &QPushButton::clicked, dialog, [view] {
    view->Record.CountText = view->Count->text().toStdString();
    view->Record.AddressText = view->Address->text().toStdString();
    DisplayMemory(view->Record);
    view->Model->Reset();
  });
  QObject::connect(view->Location, &QComboBox::currentIndexChanged, dialog,
                   [view] { LocationChosen(*view); });
  // Clicking a row leaves the typed address alone: only the location list fills it.
  QObject::connect(dumpButton, &QPushButton::clicked, dialog, [view] {
    std::string path;
    // Works from the record, not from the edits, so a count typed since the last Display has no
    // effect on the dump. The path is not used after the call.
    DumpDisplayedMemory(view->Record, Settings.ProgramDirectory, path);
  });
  // OK rejects the dialog, so it closes the same way as Escape and the close box.
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::reject);
  CloseWith(dialog, nullptr);
  return dialog;
}
