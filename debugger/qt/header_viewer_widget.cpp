// The two modal dialogs: the IP.BIN header viewer and the instruction translator.
#include "debugger/header_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "debugger/control_ids.h"
#include "debugger/qt/widgets.h"
#include "platform/platform.h"
#include "services/message_output.h"

namespace {

// Makes the editor for one header field, already showing that field's text. The control id is
// HeaderFieldBase plus the field's place in HeaderViewerFields, so reordering that table also
// moves the ids.
QWidget* MakeHeaderField(const HeaderViewerFieldInfo& info, int index, QWidget* parent) {
  const QString text = QString::fromLatin1(HeaderViewerFieldText(info.Field));
  const int id = HeaderFieldBase + index;
  switch (info.Kind) {
    case HeaderCombo: {
      auto* combo = WithId(new QComboBox(parent), id);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      QStringList items;
      // Items ends with a null entry, and a null Items simply gives an empty list.
      for (const char* const* item = info.Items; item && *item; ++item) items << *item;
      if (info.Sorted) items.sort();
      combo->addItems(items);
      // Adding items to an empty combo box selects the first one. Clearing the selection and then
      // setting the edit text shows the header's own text even when the list lacks it; in the
      // reverse order the text would be wiped.
      combo->setCurrentIndex(-1);
      combo->setEditText(text);
      return combo;
    }
    case HeaderMultiLine: {
      auto* edit = WithId(new QPlainTextEdit(parent), id);
      edit->setPlainText(text.left(info.Limit));
      edit->setMaximumHeight(72);
      const int limit = info.Limit;
      // QPlainTextEdit has no length limit of its own, so each change is checked here. The inner
      // setPlainText fires textChanged again, but that pass ends at once: with a limit of 10, a
      // paste that makes 12 characters is cut to 10, and 10 > 10 is false.
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString now = edit->toPlainText();
        if (now.size() > limit) edit->setPlainText(now.left(limit));
      });
      return edit;
    }
    case HeaderEdit: break;
  }
  auto* edit = WithId(new QLineEdit(parent), id);
  // A limit of zero keeps QLineEdit's default maximum. Otherwise the text set next is cut to the
  // limit.
  if (info.Limit > 0) edit->setMaxLength(info.Limit);
  edit->setText(text);
  return edit;
}

}  // namespace

QDialog* CreateHeaderViewerDialog(QWidget* owner) {
  QDialog* dialog = MakeDialog(owner, HeaderViewerDialogId, "Image Header", true);
  auto* layout = new QVBoxLayout(dialog);
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns);

  auto* fields = new QGroupBox("IP0000.BIN Header", dialog);
  auto* form = new QFormLayout(fields);
  for (int i = 0; i < HeaderViewerFieldCount; ++i) {
    const HeaderViewerFieldInfo& info = HeaderViewerFields[i];
    form->addRow(info.Label, MakeHeaderField(info, i, fields));
  }
  columns->addWidget(fields, 1);

  auto* peripherals = new QGroupBox("Detailed Peripheral Information", dialog);
  auto* groups = new QVBoxLayout(peripherals);
  // Read once, so the boxes of all groups show the same value.
  const uint32_t value = LoadedPeripheralValue();
  for (const char* name : PeripheralGroupNames) {
    QGroupBox* group = MakeGroup(name, peripherals);
    auto* grid = static_cast<QGridLayout*>(group->layout());
    int row = 0;
    for (int i = 0; i < PeripheralCheckBoxCount; ++i) {
      const PeripheralCheckBoxInfo& box = PeripheralCheckBoxes[i];
      // Group and name are C strings; building a std::string compares their characters, where ==
      // on the pointers would compare addresses. A box whose group matches none of the names gets
      // no widget.
      if (std::string(box.Group) != name) continue;
      // The id uses the index in the whole table, not the place in the group, so ids stay unique
      // across groups.
      auto* check = WithId(new QCheckBox(box.Label, group), HeaderCheckBoxBase + i);
      check->setChecked(value >> box.Bit & 1);
      // Two boxes to a line: the third box of a group has row 2 and lands in grid row 1, column 0.
      grid->addWidget(check, row / 2, row % 2);
      ++row;
    }
    groups->addWidget(group);
  }
  groups->addStretch(1);
  columns->addWidget(peripherals, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* exit = WithId(new QPushButton("Exit Without Saving", dialog), HeaderExitButton);
  // Enter leaves the dialog; the save button gives up autoDefault so that it can't take Enter over
  // when focused.
  exit->setDefault(true);
  auto* save = WithId(new QPushButton("Save Altered Information", dialog), HeaderSaveButton);
  save->setAutoDefault(false);
  save->setEnabled(false);
  buttons->addWidget(exit);
  buttons->addWidget(save);
  layout->addLayout(buttons);

  QObject::connect(exit, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, dialog, [] {
    ShowMessage("Kestrova - Error", MessageBoxIconStop, "%s",
                "Editing of IP.BIN not supported yet");
  });
  CloseWith(dialog, nullptr);
  return dialog;
}

QDialog* CreateTranslatorDialog(QWidget* owner) {
  QDialog* dialog = MakeDialog(owner, TranslatorDialogId, "Translate SH-4 Instruction", true);
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  // An SH-4 instruction is 16 bits wide, so four hex digits are enough.
  QLineEdit* code = MakeUpperCaseEdit(TranslatorCodeEdit, 4, dialog);
  form->addRow("Instruction Code In Hex:", code);
  auto* mnemonic = WithId(new QLineEdit(dialog), TranslatorMnemonicEdit);
  mnemonic->setReadOnly(true);
  mnemonic->setMinimumWidth(300);
  form->addRow("SH-4 Instruction Mnemonic:", mnemonic);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* translate = WithId(new QPushButton("Translate", dialog), TranslatorTranslateButton);
  translate->setDefault(true);
  auto* cancel = WithId(new QPushButton("Cancel", dialog), TranslatorCancelButton);
  cancel->setAutoDefault(false);
  buttons->addWidget(translate);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // The edits are children of the dialog, which is also the context of the connection, so the
  // captured pointers hold for as long as the handler can run. The local string keeps the
  // characters behind c_str() alive during the call.
  QObject::connect(translate, &QPushButton::clicked, dialog, [code, mnemonic] {
    const std::string text = code->text().toStdString();
    mnemonic->setText(QString::fromLatin1(TranslateInstruction(text.c_str())));
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  CloseWith(dialog, nullptr);
  return dialog;
}
