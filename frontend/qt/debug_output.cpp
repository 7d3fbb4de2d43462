// The debug output list view and the debug console window that holds it.
//
// The platform layer keeps the lines; a view copies them into its model in batches
// on the GUI thread, so that a flood of lines from the emulation thread costs one
// hand-over per batch and the view stays responsive.
#include <QAbstractListModel>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"
#include "platform/host.h"
#include "platform/platform.h"

namespace {

// Lines taken in one go; the rest follow in the next turn of the event loop.
constexpr int kBatchLines = 20000;

// The model's own copy of the platform's lines. Its length is also the position the next read
// starts from, so lines may only be appended at the end or dropped all together.
class DebugOutputModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(lines_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= int(lines_.size())) return {};
    return QString::fromUtf8(lines_[index.row()]);
  }

  // Takes what the list has gained; true when more lines are waiting.
  bool Refresh(QListView* view) {
    PlatformDebugListBatch batch;
    PlatformDebugListRead(int(lines_.size()), kBatchLines, batch);
    if (!started_ || batch.ClearCount != clearCount_ || batch.Count < int(lines_.size())) {
      beginResetModel();
      lines_.clear();
      endResetModel();
      started_ = true;
      clearCount_ = batch.ClearCount;
      selection_ = -1;
      // The batch in hand was read from the old position, so it is read again from the top.
      PlatformDebugListRead(0, kBatchLines, batch);
    }
    if (!batch.Lines.empty()) {
      int first = int(lines_.size());
      // Qt wants the last row inclusive: with 5 lines held and 3 new ones, rows 5 to 7. An empty
      // batch would give a last row before the first, hence the test above.
      beginInsertRows(QModelIndex(), first, first + int(batch.Lines.size()) - 1);
      for (std::string& line : batch.Lines) lines_.push_back(std::move(line));
      endInsertRows();
    }
    if (batch.Selection != selection_ && batch.Selection < int(lines_.size())) {
      selection_ = batch.Selection;
      if (selection_ >= 0) {
        QModelIndex selected = index(selection_);
        view->setCurrentIndex(selected);
        view->scrollTo(selected);
      } else {
        view->clearSelection();
      }
    }
    return int(lines_.size()) < batch.Count;
  }

 private:
  std::vector<std::string> lines_;
  uint64_t clearCount_ = 0;
  bool started_ = false;
  // The selection last applied, not the view's current one: what the user picks in the view stays
  // until the platform's selection changes.
  int selection_ = -1;
};

struct OutputView {
  // Becomes null when the view is destroyed. The model is a child of the view and goes with it, so
  // Model may be used only while this is set.
  QPointer<QListView> View;
  DebugOutputModel* Model;
};
std::vector<OutputView> s_views;
// True from the posting of a refresh until it starts to run, which merges the changes in between
// into one posted call.
std::atomic<bool> s_refreshPosted{false};
std::atomic<void (*)()> s_listener{nullptr};

void RefreshViews() {
  // Cleared before the lines are read. Cleared afterwards, it would swallow the notice of a line
  // added between the read and the clearing, and that line would wait for the next change.
  s_refreshPosted = false;
  bool more = false;
  s_views.erase(
      std::remove_if(s_views.begin(), s_views.end(), [](const OutputView& v) { return !v.View; }),
      s_views.end());
  for (OutputView& v : s_views) more |= v.Model->Refresh(v.View);
  if (more && !s_refreshPosted.exchange(true)) PostToGui(RefreshViews);
}

class ConsoleWindow : public QDialog {
 public:
  ConsoleWindow(QWidget* owner, void (*closedByUser)())
      : QDialog(owner, Qt::Window), closedByUser_(closedByUser) {}
  void Forget() { closedByUser_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    // The callback is taken out before it is called, so a close from within it does not report a
    // second time.
    if (auto closed = closedByUser_) {
      closedByUser_ = nullptr;
      closed();
    }
    deleteLater();
  }
  // Escape arrives here. The base class would just hide the dialog, while close() goes through
  // closeEvent and so reports and deletes.
  void reject() override { close(); }

 private:
  void (*closedByUser_)();
};

// Turns null by itself when the window deletes itself after a close by the user.
QPointer<ConsoleWindow> s_console;

}  // namespace

QWidget* CreateDebugOutputView(QWidget* parent) {
  auto* view = new QListView(parent);
  auto* model = new DebugOutputModel(view);
  view->setModel(model);
  view->setUniformItemSizes(true);
  view->setLayoutMode(QListView::Batched);
  view->setBatchSize(500);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  s_views.push_back({view, model});
  model->Refresh(view);
  // Refresh's answer is dropped above, so a refresh is posted to fetch whatever did not fit in the
  // first batch.
  QtDebugListChanged();
  return view;
}

// Touches only atomics itself and leaves s_views to the posted function, so it can be called off
// the GUI thread. The listener runs on the calling thread, and at every call, not once per merged
// refresh.
void QtDebugListChanged() {
  if (!s_refreshPosted.exchange(true)) PostToGui(RefreshViews);
  if (void (*listener)() = s_listener.load()) listener();
}

void SetDebugListListener(void (*listener)()) { s_listener = listener; }

bool QtCreateDebugConsole(PlatformWindow, void (*closedByUser)()) {
  QtDestroyDebugConsole();
  QWidget* owner = QtMainWindow();
  s_console = new ConsoleWindow(owner, closedByUser);
  s_console->setWindowTitle("Debug Console");
  auto* layout = new QVBoxLayout(s_console);
  auto* group = new QGroupBox("Debug Output", s_console);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(CreateDebugOutputView(group));
  layout->addWidget(group);
  s_console->resize(560, 420);
  PlaceBesideMainWindow(s_console);
  return true;
}

void QtShowDebugConsole() {
  if (s_console) s_console->show();
}

// Closes without telling the owner: the callback is dropped before the delete. A second call finds
// the pointer null and does nothing.
void QtDestroyDebugConsole() {
  if (!s_console) return;
  s_console->Forget();
  delete s_console.data();
}
