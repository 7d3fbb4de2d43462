// Dialogs built at run time from a list of fields, for the parts that have no dialog
// template of their own: a plug-in's settings and the controller test. The dialog
// logic works on this state only; a backend shows it and reports what the user does
// through the FormUser functions, so the same logic runs headless. A plug-in reaches
// the program's windows through this, never through the user-interface toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class FormFieldKind : uint8_t {
  Label,    // text
  Capture,  // clicked, it waits for the next key (or pad button) the dialog hands it
  Button,
  Number,  // a whole number from Min to Max
};

// The buttons that end a dialog; without a Pressed handler they end it by themselves.
constexpr int FormOk = 1;
constexpr int FormCancel = 2;

struct FormField {
  int Id = 0;
  FormFieldKind Kind = FormFieldKind::Label;
  std::string Text;
  int Row = 0, Column = 0, ColumnSpan = 1;
  bool Enabled = true;
  int Value = 0, Min = 0, Max = 0;  // Number
};

struct FormDialog;

// Each may be null.
struct FormDialogHandlers {
  // A button, or a capture field (Capturing is already its id).
  void (*Pressed)(FormDialog& dialog, int id);
  // A key went down or up while the dialog had the focus (PC scan code).
  void (*Key)(FormDialog& dialog, int scanCode, bool down);
  void (*NumberChanged)(FormDialog& dialog, int id);
  void (*Tick)(FormDialog& dialog);
};

struct FormDialog {
  std::string Title;
  std::vector<FormField> Fields;
  FormDialogHandlers Handlers = {};
  int TickHz = 0;              // how often Tick runs while the dialog is open
  bool FeedsKeyboard = false;  // its key events and focus also go to the keyboard device
  int Capturing = 0;           // the capture field waiting for its key, 0 none
  void* Context = nullptr;
  bool Ended = false;
  int Result = 0;
};

// ---------------------------------------------------------------------------
// The program's side. Unknown identifiers are ignored and read as empty.

KESTROVA_EXPORT FormField& AddFormField(FormDialog& dialog, int id, FormFieldKind kind,
                                        const std::string& text, int row, int column,
                                        int columnSpan = 1);
KESTROVA_EXPORT FormField* FindFormField(FormDialog& dialog, int id);
KESTROVA_EXPORT void SetFormText(FormDialog& dialog, int id, const std::string& text);
KESTROVA_EXPORT std::string FormText(const FormDialog& dialog, int id);
KESTROVA_EXPORT void EndFormDialog(FormDialog& dialog, int result);
// Shows the dialog modally (GUI thread) until it ends; returns its result. A dialog
// left open by the headless script, or asked for off the GUI thread, is cancelled.
KESTROVA_EXPORT int PlatformRunFormDialog(PlatformWindow owner, FormDialog& dialog);

// ---------------------------------------------------------------------------
// The user's side: what a backend (or a test) reports. Disabled fields and an ended
// dialog take no input.

KESTROVA_EXPORT void FormUserPress(FormDialog& dialog, int id);
KESTROVA_EXPORT void FormUserKey(FormDialog& dialog, int scanCode, bool down);
KESTROVA_EXPORT void FormUserSetNumber(FormDialog& dialog, int id, int value);
KESTROVA_EXPORT void FormUserFocus(FormDialog& dialog, bool focused);
KESTROVA_EXPORT void FormDialogTick(FormDialog& dialog);

// ---------------------------------------------------------------------------
// Headless backend

// What the user does in the next form dialogs, in order; without a script a dialog
// is cancelled at once.
KESTROVA_EXPORT void HeadlessScriptFormDialogs(
    const std::vector<std::function<void(FormDialog&)>>& scripts);
// The titles of the form dialogs run so far.
KESTROVA_EXPORT std::vector<std::string> HeadlessFormDialogTitles();
KESTROVA_EXPORT void HeadlessClearFormDialogs();
