// The shapes of the menu and dialog definitions that both front ends read: the
// shell builds its dialog and menu state from them, the Qt front end its widgets.
#pragma once

#include <cstdint>

enum class MenuEntryKind : uint8_t { Popup, Item, Separator };

constexpr uint32_t MenuItemChecked = 1;
constexpr uint32_t MenuItemGreyed = 2;
// The item opens a list the front end fills (File > Recent).
constexpr uint32_t MenuItemList = 4;

// A popup starts a top-level menu; the items and separators after it belong to it.
struct MenuEntry {
  MenuEntryKind Kind;
  int Id;
  const char* Text;
  uint32_t State;
  const char* Shortcut = nullptr;  // key sequence such as "F12"; null for none
};

enum class ControlKind : uint8_t {
  Text,   // static text
  Group,  // group box; controls naming it in Group sit inside
  CheckBox,
  RadioButton,  // exclusive with the other radio buttons of its group
  Edit,
  DropList,  // drop-down list (the user picks, cannot type)
  Button,
  DefaultButton,
  Bitmap,  // Text holds the bitmap resource number, as decimal text
};

constexpr uint32_t ControlDisabled = 1;

// Layout is a grid per group box (and one for the dialog itself): row, column and
// the columns spanned.
struct ControlTemplate {
  int Id;
  ControlKind Kind;
  const char* Text;
  int Row, Column, ColumnSpan;
  int Group;  // id of the enclosing group box, 0 for the dialog itself
  uint32_t Flags;
  int MaxLength;  // edits: characters the user may type, 0 no limit
};

struct DialogTemplate {
  int Resource;
  const char* Title;
  const ControlTemplate* Controls;
  int ControlCount;
};
