/*
 * Runs form dialogs and turns user input into changes of their state. PlatformRunFormDialog resets
 * the dialog, then hands it to the installed backend or, without one, to the next queued script.
 * Either reports input through the FormUser functions, which filter it and call the dialog's
 * handlers. EndFormDialog closes the run by setting Ended, after which input is dropped. The
 * script queue and the title log are shared under one mutex.
 */
#include "platform/form_dialog.h"

#include <deque>
#include <mutex>

#include "platform/host.h"
#include "platform/keyboard_device.h"

namespace {

std::mutex s_scriptMutex;
std::deque<std::function<void(FormDialog&)>> s_scripts;
std::vector<std::string> s_titles;

// Null covers an ended dialog, an unknown id and a disabled field alike.
FormField* InputField(FormDialog& dialog, int id) {
  if (dialog.Ended) return nullptr;
  FormField* field = FindFormField(dialog, id);
  return field && field->Enabled ? field : nullptr;
}

}  // namespace

// The reference points into Fields, so adding another field may reallocate the vector and leave it
// dangling; finish setting Min, Max or Enabled first.
FormField& AddFormField(FormDialog& dialog, int id, FormFieldKind kind, const std::string& text,
                        int row, int column, int columnSpan) {
  FormField field;
  field.Id = id;
  field.Kind = kind;
  field.Text = text;
  field.Row = row;
  field.Column = column;
  field.ColumnSpan = columnSpan;
  dialog.Fields.push_back(std::move(field));
  return dialog.Fields.back();
}

// With duplicate ids the field added first wins.
FormField* FindFormField(FormDialog& dialog, int id) {
  for (FormField& field : dialog.Fields)
    if (field.Id == id) return &field;
  return nullptr;
}

void SetFormText(FormDialog& dialog, int id, const std::string& text) {
  if (FormField* field = FindFormField(dialog, id)) field->Text = text;
}

std::string FormText(const FormDialog& dialog, int id) {
  for (const FormField& field : dialog.Fields)
    if (field.Id == id) return field.Text;
  return {};
}

void EndFormDialog(FormDialog& dialog, int result) {
  // The first result stands: a dialog ended with FormOk stays at 1 if a cancel follows.
  if (dialog.Ended) return;
  dialog.Ended = true;
  dialog.Result = result;
  dialog.Capturing = 0;
}

int PlatformRunFormDialog(PlatformWindow owner, FormDialog& dialog) {
  // Clearing the last run's outcome lets the same dialog object be run again; its fields keep
  // their values.
  dialog.Ended = false;
  dialog.Result = 0;
  dialog.Capturing = 0;
  const PlatformUiBackend* backend = PlatformInstalledUiBackend();
  if (!PlatformOnGuiThread()) {
    EndFormDialog(dialog, FormCancel);
  } else if (backend && backend->runFormDialog) {
    backend->runFormDialog(owner, dialog);
  } else {
    std::function<void(FormDialog&)> script;
    {
      std::lock_guard lock(s_scriptMutex);
      s_titles.push_back(dialog.Title);
      if (!s_scripts.empty()) {
        // Moved out under the lock but run after its release, so a script can itself open a form
        // dialog without deadlocking.
        script = std::move(s_scripts.front());
        s_scripts.pop_front();
      }
    }
    if (script) script(dialog);
  }
  if (!dialog.Ended) EndFormDialog(dialog, FormCancel);
  return dialog.Result;
}

void FormUserPress(FormDialog& dialog, int id) {
  FormField* field = InputField(dialog, id);
  if (!field && id != FormCancel) return;  // Cancel also stands for closing the window
  if (field && field->Kind != FormFieldKind::Button && field->Kind != FormFieldKind::Capture)
    return;
  // Set before Pressed runs, so the handler already sees which field is waiting.
  if (field && field->Kind == FormFieldKind::Capture) dialog.Capturing = id;
  if (dialog.Handlers.Pressed)
    dialog.Handlers.Pressed(dialog, id);
  else if (id == FormOk || id == FormCancel)
    EndFormDialog(dialog, id);
}

void FormUserKey(FormDialog& dialog, int scanCode, bool down) {
  if (dialog.Ended || scanCode < 0 || scanCode >= KeyboardStateSize) return;
  // The device is fed first, so a Key handler that polls it finds the new state.
  if (dialog.FeedsKeyboard) PlatformKeyboardKeyEvent(scanCode, down);
  if (dialog.Handlers.Key) dialog.Handlers.Key(dialog, scanCode, down);
}

void FormUserSetNumber(FormDialog& dialog, int id, int value) {
  FormField* field = InputField(dialog, id);
  if (!field || field->Kind != FormFieldKind::Number) return;
  // Clamped into range: with Min 0 and Max 10, 15 is stored as 10. NumberChanged follows even if
  // the value stayed the same.
  field->Value = value < field->Min ? field->Min : value > field->Max ? field->Max : value;
  if (dialog.Handlers.NumberChanged) dialog.Handlers.NumberChanged(dialog, id);
}

void FormUserFocus(FormDialog& dialog, bool focused) {
  if (!dialog.Ended && dialog.FeedsKeyboard) PlatformKeyboardSetFocus(focused);
}

void FormDialogTick(FormDialog& dialog) {
  if (!dialog.Ended && dialog.Handlers.Tick) dialog.Handlers.Tick(dialog);
}

void HeadlessScriptFormDialogs(const std::vector<std::function<void(FormDialog&)>>& scripts) {
  std::lock_guard lock(s_scriptMutex);
  s_scripts.assign(scripts.begin(), scripts.end());
}

std::vector<std::string> HeadlessFormDialogTitles() {
  std::lock_guard lock(s_scriptMutex);
  return s_titles;
}

void HeadlessClearFormDialogs() {
  std::lock_guard lock(s_scriptMutex);
  s_titles.clear();
  s_scripts.clear();
}
