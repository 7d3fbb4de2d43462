// What the user can and cannot do to a dialog's controls.
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "shell/dialog.h"

namespace {

TEST(DialogModelTest, UserInputFollowsTheControls) {
  Dialog d;
  BuildDialog(d, PreferencesDialog, {});
  // Radio buttons of a group exclude one another and cannot be unchecked directly.
  DialogUserCheck(d, PrefUnscrambled, true);
  DialogUserCheck(d, PrefScrambled, true);
  EXPECT_FALSE(DialogChecked(d, PrefUnscrambled));
  EXPECT_TRUE(DialogChecked(d, PrefScrambled));
  DialogUserCheck(d, PrefScrambled, false);
  EXPECT_TRUE(DialogChecked(d, PrefScrambled));
  // Disabled controls and statics take no input.
  DialogUserCheck(d, PrefShowStatusBar, true);
  EXPECT_FALSE(DialogChecked(d, PrefShowStatusBar));
  DialogUserPress(d, PrefShowSplash);  // a check box is no button
  EXPECT_FALSE(d.Ended);

  // Without a command handler OK and Cancel end the dialog; an ended one takes nothing.
  DialogUserPress(d, DialogOk);
  EXPECT_TRUE(d.Ended);
  EXPECT_EQ(d.Result, DialogOk);
  DialogUserCheck(d, PrefShowSplash, true);
  EXPECT_FALSE(DialogChecked(d, PrefShowSplash));

  Dialog e;
  BuildDialog(e, DirectorysDialog, {});
  DialogUserType(e, DirBiosEdit, std::string(300, 'b'));
  EXPECT_EQ(DialogText(e, DirBiosEdit).size(), 259u);
  EXPECT_EQ(DialogText(e, 9999), "");
  DialogUserPick(e, DirBiosEdit, 0);  // not a list
  // Cancel stands for closing the window too.
  DialogUserPress(e, DialogCancel);
  EXPECT_EQ(e.Result, DialogCancel);

  Dialog a;
  BuildDialog(a, AboutDialog, {});
  DialogUserPress(a, AboutOkButton);
  EXPECT_EQ(a.Result, DialogCancel);  // the About box's OK has the identifier 2
}

TEST(DialogModelTest, Lists) {
  Dialog d;
  BuildDialog(d, BiosDialog, {});
  EXPECT_EQ(AddDialogListItem(d, BiosList, "a.bin"), 0);
  EXPECT_EQ(AddDialogListItem(d, BiosList, "b.bin"), 1);
  SelectDialogListItem(d, BiosList, 5);
  EXPECT_EQ(DialogListSelection(d, BiosList), -1);
  DialogUserPick(d, BiosList, 1);
  EXPECT_EQ(DialogListSelection(d, BiosList), 1);
  DialogUserPick(d, BiosList, 2);
  EXPECT_EQ(DialogListSelection(d, BiosList), 1);
  EXPECT_EQ(DialogListItem(d, BiosList, 1), "b.bin");
  ClearDialogList(d, BiosList);
  EXPECT_EQ(DialogListCount(d, BiosList), 0);
  EXPECT_EQ(DialogListSelection(d, BiosList), -1);
}

}  // namespace
