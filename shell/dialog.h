// Dialogs built from a template, with their controls reached by identifier. The
// dialog logic works on this state only; the front end shows it and reports what the
// user does through the DialogUser functions, so the same logic runs headless.
#pragma once

#include <string>
#include <vector>

#include "resources/resource_types.h"

struct DialogControl {
  int Id = 0;
  ControlKind Kind = ControlKind::Text;
  int Group = 0;
  std::string Text;
  bool Enabled = true;
  bool Checked = false;
  std::vector<std::string> Items;  // drop-down lists
  int Selection = -1;
  int MaxLength = 0;
};

struct Dialog;

// Each may be null. Without a command handler, OK and Cancel end the dialog with
// their own identifier.
struct DialogHandlers {
  void (*Init)(Dialog& dialog);
  void (*Command)(Dialog& dialog, int id);           // a button was pressed
  void (*SelectionChanged)(Dialog& dialog, int id);  // the user picked a list entry
};

struct Dialog {
  const DialogTemplate* Template = nullptr;
  DialogHandlers Handlers = {};
  std::vector<DialogControl> Controls;
  bool Ended = false;
  int Result = 0;
};

// Builds the dialog, runs its Init handler and, unless that ended it, shows it
// modally until it ends. Returns the result it ended with.
int RunModalDialog(const DialogTemplate& dialogTemplate, const DialogHandlers& handlers);

// Builds the control state of a template (for front ends and tests).
void BuildDialog(Dialog& dialog, const DialogTemplate& dialogTemplate,
                 const DialogHandlers& handlers);

// ---------------------------------------------------------------------------
// The program's side. Unknown identifiers are ignored and read as empty.

DialogControl* FindDialogControl(Dialog& dialog, int id);
const DialogControl* FindDialogControl(const Dialog& dialog, int id);
void SetDialogText(Dialog& dialog, int id, const std::string& text);
std::string DialogText(const Dialog& dialog, int id);
// A radio button that gets checked unchecks the others of its group.
void SetDialogCheck(Dialog& dialog, int id, bool checked);
bool DialogChecked(const Dialog& dialog, int id);
void EnableDialogControl(Dialog& dialog, int id, bool enabled);
void ClearDialogList(Dialog& dialog, int id);
int AddDialogListItem(Dialog& dialog, int id, const std::string& text);  // its index
void SelectDialogListItem(Dialog& dialog, int id, int index);            // -1: none
int DialogListSelection(const Dialog& dialog, int id);
int DialogListCount(const Dialog& dialog, int id);
std::string DialogListItem(const Dialog& dialog, int id, int index);
void EndDialog(Dialog& dialog, int result);

// ---------------------------------------------------------------------------
// The user's side: what the front end (or a test) reports. Disabled controls and an
// ended dialog take no input.

void DialogUserCheck(Dialog& dialog, int id, bool checked);
void DialogUserType(Dialog& dialog, int id, const std::string& text);
void DialogUserPick(Dialog& dialog, int id, int index);
void DialogUserPress(Dialog& dialog, int id);
