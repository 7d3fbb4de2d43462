// The property sheet "Registers": eight pages of labelled read-only fields.
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "debugger/control_ids.h"
#include "debugger/qt/widgets.h"
#include "debugger/register_views.h"

namespace {

// Fields[page][i] is the edit for RegisterPages()[page].Fields[i] and shows Record.Texts[page][i];
// the three must keep the same order.
struct SheetView {
  RegisterSheetRecord Record;
  std::vector<QLineEdit*> Fields[RegisterPageCount];
};

// Fields per row of a group: four narrow ones, two for the floating-point values.
int ColumnsFor(const std::vector<RegisterFieldInfo>& fields, size_t first) {
  // The first field's format decides for the whole group, so a group should not mix narrow and
  // floating-point fields.
  const RegisterFieldFormat format = fields[first].Format;
  if (format == FieldSingle || format == FieldDouble) return 2;
  return 4;
}

QWidget* MakePage(QDialog* dialog, SheetView& view, int page) {
  const RegisterPageInfo& info = RegisterPages()[page];
  // Made without a parent: addTab takes it over.
  QWidget* widget = WithId(new QWidget, RegisterPageDialogId + page);
  auto* layout = new QVBoxLayout(widget);
  auto* scroll = new QScrollArea(widget);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* groups = new QVBoxLayout(body);
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);

  QGridLayout* grid = nullptr;
  QGroupBox* group = nullptr;
  int columns = 4;
  int position = 0;
  for (size_t i = 0; i < info.Fields.size(); ++i) {
    const RegisterFieldInfo& field = info.Fields[i];
    // A new box starts whenever the group name differs from the last one. Fields of one group must
    // therefore be adjacent in the table; a name that came back later would get a second box.
    if (!group || field.Group != group->title().toStdString()) {
      group = new QGroupBox(QString::fromStdString(field.Group), body);
      grid = new QGridLayout(group);
      groups->addWidget(group);
      columns = ColumnsFor(info.Fields, i);
      position = 0;
    }
    const int row = position / columns;
    // Each field takes two grid columns, label then edit. With 4 fields per row, position 5 gives
    // row 1, label column 2 and edit column 3.
    const int column = position % columns * 2;
    ++position;
    grid->addWidget(new QLabel(QString::fromStdString(field.Label), group), row, column,
                    Qt::AlignRight);
    // Field ids start again on each page, so they are unique only within a page.
    auto* edit = WithId(new QLineEdit(group), RegisterFieldBase + int(i));
    edit->setReadOnly(true);
    edit->setMinimumWidth(96);
    grid->addWidget(edit, row, column + 1);
    view.Fields[page].push_back(edit);
  }
  groups->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* refresh = MakeButton("&Refresh Values", RegisterRefreshButton, widget);
  QPushButton* close = MakeButton("&Close", RegisterCloseButton, widget);
  buttons->addWidget(refresh);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  QObject::connect(refresh, &QPushButton::clicked, dialog,
                   [&view, page] { RefreshRegisterPage(view.Record, page); });
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  return widget;
}

// The record's PageRefreshed hook: Owner leads back to the window, and the new texts go into its
// edits. The loop stops at the shorter of the two lists.
void ShowTexts(RegisterSheetRecord& record, int page) {
  auto* view = static_cast<SheetView*>(record.Owner);
  const std::vector<std::string>& texts = record.Texts[page];
  for (size_t i = 0; i < view->Fields[page].size() && i < texts.size(); ++i)
    view->Fields[page][i]->setText(QString::fromStdString(texts[i]));
}

}  // namespace

QDialog* CreateRegisterSheetDialog(QWidget* owner) {
  QDialog* dialog = MakeDialog(owner, RegisterSheetDialogId, "Registers", false);
  dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* view = AttachView<SheetView>(dialog);

  auto* layout = new QVBoxLayout(dialog);
  auto* tabs = WithId(new QTabWidget(dialog), RegisterTabs);
  // All pages are built before the record is opened, because opening refreshes page 0 and writes
  // into its edits.
  for (int page = 0; page < RegisterPageCount; ++page)
    tabs->addTab(MakePage(dialog, *view, page), RegisterPages()[page].Title);
  // Every tab shows at once.
  tabs->setUsesScrollButtons(false);
  layout->addWidget(tabs);

  // The owner and the hook must be set before opening. Page 0 is marked as shown there, so a
  // missing hook would leave its edits blank until a later refresh.
  view->Record.Owner = view;
  view->Record.PageRefreshed = ShowTexts;
  OpenRegisterSheetRecord(view->Record);
  // Connected after the tabs were added, so the signal from the first addTab does not reach a
  // record that is not yet open.
  QObject::connect(tabs, &QTabWidget::currentChanged, dialog,
                   [view](int page) { ShowRegisterPage(view->Record, page); });
  // Takes the record out of CurrentRegisterSheet before the view is deleted; otherwise the
  // console's step would refresh freed memory.
  CloseWith(dialog, [view] { CloseRegisterSheetRecord(view->Record); });
  // The default size holds the largest page whole: no scroll bars until the user
  // makes the window smaller.
  std::vector<std::pair<QScrollArea*, QSize>> scrolls;
  for (QScrollArea* scroll : dialog->findChildren<QScrollArea*>()) {
    scrolls.emplace_back(scroll, scroll->minimumSize());
    if (QWidget* body = scroll->widget()) scroll->setMinimumSize(body->sizeHint() + QSize(4, 4));
  }
  // The hint must be taken while the raised minimums are in force. They are restored just after,
  // so the user can still shrink the window.
  QSize size = dialog->sizeHint().expandedTo(QSize(560, 400));
  for (auto& [scroll, minimum] : scrolls) scroll->setMinimumSize(minimum);
  dialog->resize(size);
  return dialog;
}
