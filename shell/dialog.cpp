/*
 * Turns a constant template into a list of controls and runs a modal dialog on that list. Program
 * code reads and changes controls by identifier, while the DialogUser functions apply what the
 * user does, after checking that the dialog is still open and that the control is enabled and of
 * the right kind. Both sides share the Dialog object, whose Ended flag closes it to user input and
 * fixes its result. BuildDialog has to run first, because the other functions find nothing in an
 * empty control list.
 */
#include "shell/dialog.h"

#include "platform/host.h"
#include "resources/resources.h"
#include "shell/window_services.h"

void BuildDialog(Dialog& dialog, const DialogTemplate& dialogTemplate,
                 const DialogHandlers& handlers) {
  // Only the address is kept, so the template must outlive the dialog. The texts below are copied
  // into the controls.
  dialog.Template = &dialogTemplate;
  dialog.Handlers = handlers;
  // Clearing the list and the result lets the same Dialog object be built again.
  dialog.Controls.clear();
  dialog.Ended = false;
  dialog.Result = 0;
  for (int i = 0; i < dialogTemplate.ControlCount; ++i) {
    const ControlTemplate& t = dialogTemplate.Controls[i];
    DialogControl control;
    control.Id = t.Id;
    control.Kind = t.Kind;
    control.Group = t.Group;
    // A std::string must not be made from a null pointer, so a control without text gets an empty
    // one.
    control.Text = t.Text ? t.Text : "";
    control.Enabled = !(t.Flags & ControlDisabled);
    control.MaxLength = t.MaxLength;
    dialog.Controls.push_back(std::move(control));
  }
}

int RunModalDialog(const DialogTemplate& dialogTemplate, const DialogHandlers& handlers) {
  Dialog dialog;
  BuildDialog(dialog, dialogTemplate, handlers);
  if (handlers.Init) handlers.Init(dialog);
  // Init may already have ended the dialog, in which case no window appears and its result stands.
  if (!dialog.Ended) RunDialogWindow(MainWindow, dialog);
  // A window that closes without a result counts as Cancel.
  if (!dialog.Ended) EndDialog(dialog, DialogCancel);
  return dialog.Result;
}

DialogControl* FindDialogControl(Dialog& dialog, int id) {
  // Controls with this identifier cannot be addressed, so the search must not hand out the first
  // of them.
  if (id == StaticControl) return nullptr;
  for (DialogControl& control : dialog.Controls)
    if (control.Id == id) return &control;
  return nullptr;
}

const DialogControl* FindDialogControl(const Dialog& dialog, int id) {
  // The cast is harmless because the other overload only searches, and the result becomes const
  // again.
  return FindDialogControl(const_cast<Dialog&>(dialog), id);
}

void SetDialogText(Dialog& dialog, int id, const std::string& text) {
  if (DialogControl* control = FindDialogControl(dialog, id)) control->Text = text;
}

std::string DialogText(const Dialog& dialog, int id) {
  const DialogControl* control = FindDialogControl(dialog, id);
  return control ? control->Text : std::string();
}

void SetDialogCheck(Dialog& dialog, int id, bool checked) {
  DialogControl* control = FindDialogControl(dialog, id);
  if (!control) return;
  // Clears the whole group, this button included, before the check is set below, so at most one
  // stays checked.
  if (control->Kind == ControlKind::RadioButton && checked) {
    for (DialogControl& other : dialog.Controls)
      if (other.Kind == ControlKind::RadioButton && other.Group == control->Group)
        other.Checked = false;
  }
  control->Checked = checked;
}

bool DialogChecked(const Dialog& dialog, int id) {
  const DialogControl* control = FindDialogControl(dialog, id);
  return control && control->Checked;
}

void EnableDialogControl(Dialog& dialog, int id, bool enabled) {
  if (DialogControl* control = FindDialogControl(dialog, id)) control->Enabled = enabled;
}

void ClearDialogList(Dialog& dialog, int id) {
  if (DialogControl* control = FindDialogControl(dialog, id)) {
    control->Items.clear();
    // The old index would point at an entry that is gone.
    control->Selection = -1;
  }
}

int AddDialogListItem(Dialog& dialog, int id, const std::string& text) {
  DialogControl* control = FindDialogControl(dialog, id);
  if (!control) return -1;
  control->Items.push_back(text);
  return int(control->Items.size()) - 1;
}

void SelectDialogListItem(Dialog& dialog, int id, int index) {
  DialogControl* control = FindDialogControl(dialog, id);
  if (!control) return;
  // With three entries, 0 to 2 select and 3 or -1 leaves nothing selected. SelectionChanged is not
  // called, as that handler is for the user's picks.
  control->Selection = index >= 0 && index < int(control->Items.size()) ? index : -1;
}

int DialogListSelection(const Dialog& dialog, int id) {
  const DialogControl* control = FindDialogControl(dialog, id);
  return control ? control->Selection : -1;
}

int DialogListCount(const Dialog& dialog, int id) {
  const DialogControl* control = FindDialogControl(dialog, id);
  return control ? int(control->Items.size()) : 0;
}

std::string DialogListItem(const Dialog& dialog, int id, int index) {
  const DialogControl* control = FindDialogControl(dialog, id);
  if (!control || index < 0 || index >= int(control->Items.size())) return {};
  return control->Items[index];
}

void EndDialog(Dialog& dialog, int result) {
  // The first result wins; a later call cannot replace it.
  if (dialog.Ended) return;
  dialog.Ended = true;
  dialog.Result = result;
}

namespace {

// The common gate for user input: null once the dialog has ended, or when the control is unknown
// or disabled.
DialogControl* InputControl(Dialog& dialog, int id) {
  if (dialog.Ended) return nullptr;
  DialogControl* control = FindDialogControl(dialog, id);
  return control && control->Enabled ? control : nullptr;
}

}  // namespace

void DialogUserCheck(Dialog& dialog, int id, bool checked) {
  DialogControl* control = InputControl(dialog, id);
  if (!control) return;
  if (control->Kind != ControlKind::CheckBox && control->Kind != ControlKind::RadioButton) return;
  // A radio button cannot be unchecked by the user, only by checking another.
  if (control->Kind == ControlKind::RadioButton && !checked) return;
  SetDialogCheck(dialog, id, checked);
}

void DialogUserType(Dialog& dialog, int id, const std::string& text) {
  DialogControl* control = InputControl(dialog, id);
  if (!control || control->Kind != ControlKind::Edit) return;
  // A MaxLength of 0 means no limit. With 4, "abcdef" is stored as "abcd"; the length counts
  // bytes.
  control->Text = control->MaxLength > 0 && int(text.size()) > control->MaxLength
                      ? text.substr(0, control->MaxLength)
                      : text;
}

void DialogUserPick(Dialog& dialog, int id, int index) {
  DialogControl* control = InputControl(dialog, id);
  if (!control || control->Kind != ControlKind::DropList) return;
  if (index < 0 || index >= int(control->Items.size())) return;
  control->Selection = index;
  // The selection is stored first, so the handler already reads the new entry.
  if (dialog.Handlers.SelectionChanged) dialog.Handlers.SelectionChanged(dialog, id);
}

void DialogUserPress(Dialog& dialog, int id) {
  if (dialog.Ended) return;
  if (const DialogControl* control = FindDialogControl(dialog, id)) {
    if (!control->Enabled) return;
    if (control->Kind != ControlKind::Button && control->Kind != ControlKind::DefaultButton) return;
  } else if (id != DialogCancel) {
    return;  // Cancel also stands for closing the window, which every dialog has
  }
  // A command handler takes over OK and Cancel too, so it must call EndDialog itself to close the
  // dialog.
  if (dialog.Handlers.Command)
    dialog.Handlers.Command(dialog, id);
  else if (id == DialogOk || id == DialogCancel)
    EndDialog(dialog, id);
}
