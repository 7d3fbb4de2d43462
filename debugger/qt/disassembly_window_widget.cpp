// The disassembly window: a lazily drawn listing and the controls that choose it.
#include "debugger/disassembly_window.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "debugger/control_ids.h"
#include "debugger/qt/widgets.h"
#include "services/settings.h"

namespace {

// The state of one disassembly window. TakeControls copies the controls into Record,
// ListDisassembly or DisassemblyJump works on Record, and ShowListing makes the view read it
// again. Selection changes come back through Record.SelectionChanged.
struct DisassemblyView {
  DisassemblyWindowRecord Record;
  LineModel* Model = nullptr;
  QListView* List = nullptr;
  QComboBox* Location = nullptr;
  QRadioButton* FullRange = nullptr;
  QRadioButton* FromTo = nullptr;
  QRadioButton* First = nullptr;
  QLineEdit* From = nullptr;
  QLineEdit* To = nullptr;
  QLineEdit* Lines = nullptr;
  QLineEdit* Jump = nullptr;
};

// Copies the texts as typed, without checking them. Call it before a function that lists or jumps,
// since those are given only the Record.
void TakeControls(DisassemblyView& view) {
  DisassemblyWindowRecord& r = view.Record;
  r.LocationText = view.Location->currentText().toStdString();
  // AmountFirst is also the result when none of the three radio buttons is checked.
  r.Amount = view.FullRange->isChecked() ? AmountFullRange
             : view.FromTo->isChecked()  ? AmountFromTo
                                         : AmountFirst;
  r.FromText = view.From->text().toStdString();
  r.ToText = view.To->text().toStdString();
  r.LinesText = view.Lines->text().toStdString();
  r.JumpText = view.Jump->text().toStdString();
}

// A new listing starts at its top, with nothing selected.
void ShowListing(DisassemblyView& view) {
  // The reset comes first, so that clearing and scrolling apply to the new rows.
  view.Model->Reset();
  view.List->clearSelection();
  view.List->scrollToTop();
}

QLineEdit* RangeEdit(int id, const char* text, QWidget* parent) {
  QLineEdit* edit = WithId(new QLineEdit(text, parent), id);
  edit->setMaxLength(DisassemblyRangeLength);
  return edit;
}

}  // namespace

// Builds the controls, connects them, and only then opens the record and fills the controls from
// it. The window is returned hidden; OpenDisassemblyWindow tracks, places and shows it.
QDialog* CreateDisassemblyDialog(QWidget* owner) {
  QDialog* dialog = MakeDialog(owner, DisassemblyDialogId, "Disassembly Window", false);
  auto* view = AttachView<DisassemblyView>(dialog);

  auto* layout = new QHBoxLayout(dialog);
  QGroupBox* listing = MakeGroup("SH-4 Disassembly", dialog);
  // The model keeps no lines of its own: count and text are fetched from Record when the view
  // asks. After a change of the listed range the model must therefore be reset, or the view goes
  // on with the old row count.
  view->Model = new LineModel([view] { return DisassemblyLineCount(view->Record); },
                              [view](int row) {
                                // The text must end with a zero inside this buffer, because
                                // fromLatin1 reads up to it. The QString is a copy, so the buffer
                                // may go out of scope.
                                char line[DisassemblyLineSize];
                                DisassemblyLineText(view->Record, row, line);
                                return QString::fromLatin1(line);
                              },
                              dialog);
  view->List = MakeLineList(view->Model, DisassemblyList, listing);
  view->List->setMinimumWidth(560);
  static_cast<QGridLayout*>(listing->layout())->addWidget(view->List, 0, 0);
  layout->addWidget(listing, 1);

  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  // Each group's controls are its own children, so that radio buttons exclude only
  // those of their group.
  QGroupBox* box = nullptr;
  // Leaves the new group in `box`, which is captured by reference. Controls made with `box` as
  // parent belong to the group opened last, so they must be created before the next call of
  // group().
  auto group = [dialog, side, &box](const char* title) {
    box = MakeGroup(title, dialog);
    side->addWidget(box);
    return static_cast<QGridLayout*>(box->layout());
  };

  QGridLayout* displayAs = group("Display As");
  const std::pair<const char*, int> orders[] = {
      {"0xABCD", DisassemblyAsAbcd}, {"0xCDAB", DisassemblyAsCdab}, {"0xDCBA", DisassemblyAsDcba}};
  for (int i = 0; i < 3; ++i) {
    auto* radio = WithId(new QRadioButton(orders[i].first, box), orders[i].second);
    radio->setChecked(i == 0);
    radio->setEnabled(false);
    displayAs->addWidget(radio, 0, i);
  }

  QGridLayout* update = group("Update");
  QPushButton* refresh = MakeButton("Refresh", DisassemblyRefreshButton, box);
  update->addWidget(refresh, 0, 0);

  QGridLayout* jump = group("Jump");
  QPushButton* jumpButton = MakeButton("&Jump", DisassemblyJumpButton, box);
  view->Jump = WithId(new QLineEdit(dialog), DisassemblyJumpEdit);
  jump->addWidget(jumpButton, 0, 0);
  // Adding the edit to the layout makes it a child of the group box, although it was created with
  // the dialog as parent.
  jump->addWidget(view->Jump, 0, 1);

  QGridLayout* location = group("Location");
  view->Location = WithId(new QComboBox(dialog), DisassemblyLocationCombo);
  view->Location->setEditable(true);
  // Text typed into the box is used as it stands; NoInsert keeps Enter from adding it to the list
  // of names.
  view->Location->setInsertPolicy(QComboBox::NoInsert);
  QStringList names;
  for (const char* name : DisassemblyLocationNames) names << name;
  // The sort order is free to change, because the choice is read as text and not as an index.
  names.sort();
  view->Location->addItems(names);
  location->addWidget(view->Location, 0, 0);

  QGridLayout* dumpGroup = group("Dump to File");
  QPushButton* dump = MakeButton("Dump", DisassemblyDumpButton, box);
  dumpGroup->addWidget(dump, 0, 0);

  QGridLayout* amount = group("Amount to Proccess");
  view->FullRange = WithId(new QRadioButton("Full AddressRange", box), DisassemblyFullRange);
  view->FromTo = WithId(new QRadioButton("From:", box), DisassemblyFromTo);
  view->From = RangeEdit(DisassemblyFromEdit, "", box);
  view->To = RangeEdit(DisassemblyToEdit, "", box);
  view->First = WithId(new QRadioButton("First", box), DisassemblyFirst);
  view->Lines = WithId(new QLineEdit(dialog), DisassemblyLinesEdit);
  amount->addWidget(view->FullRange, 0, 0, 1, 3);
  amount->addWidget(view->FromTo, 1, 0);
  amount->addWidget(view->From, 1, 1, 1, 2);
  amount->addWidget(new QLabel("To:", box), 2, 0);
  amount->addWidget(view->To, 2, 1, 1, 2);
  amount->addWidget(view->First, 3, 0);
  amount->addWidget(view->Lines, 3, 1);
  amount->addWidget(new QLabel("Lines", box), 3, 2);

  QGridLayout* exit = group("Exit");
  QPushButton* ok = MakeButton("OK", DisassemblyOkButton, box);
  exit->addWidget(ok, 0, 0);
  side->addStretch(1);

  QObject::connect(refresh, &QPushButton::clicked, dialog, [view] {
    TakeControls(*view);
    ListDisassembly(view->Record);
    ShowListing(*view);
  });
  QObject::connect(jumpButton, &QPushButton::clicked, dialog, [view] {
    TakeControls(*view);
    // The jump may replace the listing. Comparing with this copy is how the handler finds out,
    // since the return value only tells whether to go on.
    const DisassemblyWindowRecord before = view->Record;
    if (!DisassemblyJump(view->Record)) return;
    const DisassemblyWindowRecord& r = view->Record;
    // If all three are unchanged, the rows in view are still right, so the scroll position is kept
    // and only the selection moves.
    if (r.FirstAddress != before.FirstAddress || r.WordCount != before.WordCount ||
        r.LocationText != before.LocationText) {
      // A new listing: the controls show what it was made from.
      view->Location->setEditText(QString::fromStdString(r.LocationText));
      view->FromTo->setChecked(true);
      view->From->setText(QString::fromStdString(r.FromText));
      view->To->setText(QString::fromStdString(r.ToText));
      ShowListing(*view);
    }
    // This has to follow ShowListing, which clears the selection and scrolls to the top.
    if (r.Selection >= 0) SelectLine(view->List, r.Selection);
  });
  QObject::connect(dump, &QPushButton::clicked, dialog, [view] {
    // The controls are not taken here, so edits made since the last Refresh or Jump have no effect
    // on the dump.
    std::string path;
    DumpDisassemblyListing(view->Record, Settings.ProgramDirectory, path);
  });
  // OK rejects the dialog as the close box does, because CloseWith listens to rejected; accept()
  // would bypass its clean-up.
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::reject);
  CloseWith(dialog, [view] { CloseDisassemblyRecord(view->Record); });

  view->Record.Owner = view;
  // The callback is given only the record, so Owner leads it back to the view. Both are set before
  // OpenDisassemblyRecord gets the record.
  view->Record.SelectionChanged = [](DisassemblyWindowRecord& record) {
    auto* v = static_cast<DisassemblyView*>(record.Owner);
    SelectLine(v->List, record.Selection);
  };
  OpenDisassemblyRecord(view->Record);
  // From here on the controls show the record's opening values, so a Refresh without edits takes
  // the same texts back.
  view->Location->setEditText(QString::fromStdString(view->Record.LocationText));
  view->FromTo->setChecked(view->Record.Amount == AmountFromTo);
  view->From->setText(QString::fromStdString(view->Record.FromText));
  view->To->setText(QString::fromStdString(view->Record.ToText));
  ShowListing(*view);
  dialog->resize(900, 560);
  return dialog;
}
