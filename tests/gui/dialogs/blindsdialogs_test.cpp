/*
 * Checks the two dialogs that edit a list of blinds, and the reading of list rows as numbers.
 * Tests act on the dialogs' own widgets: they set a value, click add or delete, and read the rows
 * back as integers, since both buttons leave the list sorted. The complete dialog also ties the
 * lowest input to the first small blind and enables its list only for the manual order.
 */
#include "gui/qt/dialogs/blindslisteditor.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"
#include "gui/qt/dialogs/manualblindsorderdialogimpl.h"
#include "support/guiapplication.h"
#include "ui_changeCompleteBlindsDialog.h"
#include "ui_manualBlindsOrderDialog.h"

#include <QMessageBox>
#include <gtest/gtest.h>
#include <list>

namespace {

std::list<int> rows(QListWidget *list)
{
    return BlindsListEditor::values(list);
}

// Fills the list directly, without the sorting and limits of the add button, so a test can start
// from unsorted or unreadable rows.
void setRows(QListWidget *list, const QStringList &texts)
{
    list->clear();
    list->addItems(texts);
}

class CompleteBlindsTest : public ::testing::Test
{
protected:
    // The list's buttons only work while the manual blinds order is chosen.
    void chooseManualOrder() { ui.radioButton_manualBlindsOrder->setChecked(true); }

    // Members are built in the order they are declared, and Qt ends the program if a widget is
    // made without an application.
    QApplication *app = guiApplication(); // before the dialog
    changeCompleteBlindsDialogImpl dialog{nullptr, nullptr};
    // Refers into the dialog, so it must stay declared after it.
    Ui::changeCompleteBlindsDialog &ui = dialog.form();
};

TEST_F(CompleteBlindsTest, AddKeepsTheListSortedWithDuplicates)
{
    chooseManualOrder();
    setRows(ui.listWidget_blinds, {"10", "20", "50"});
    // The input accepts only values above this one. With 5 the lowest is 6, so 40 and 20 are taken
    // as they are; a higher first blind could make the spin box raise them.
    ui.spinBox_firstSmallBlind->setValue(5);
    ui.spinBox_input->setValue(40);
    ui.pushButton_add->click();
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{10, 20, 40, 50}));
    ui.spinBox_input->setValue(20);
    ui.pushButton_add->click();
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{10, 20, 20, 40, 50}));
}

TEST_F(CompleteBlindsTest, ThirtyRowsAtMost)
{
    chooseManualOrder();
    QStringList texts;
    // The 29 rows 101 to 129 leave room for one more, so the next click is the last that may
    // succeed.
    for (int i = 1; i <= 29; ++i)
        texts << QString::number(100 + i);
    setRows(ui.listWidget_blinds, texts);
    ui.spinBox_input->setValue(500);
    ui.pushButton_add->click();
    ASSERT_EQ(ui.listWidget_blinds->count(), 30);

    QString warning;
    // The message box blocks inside click() until it is closed, so what answers it must be set up
    // before the click. The text is kept because the box is gone afterwards.
    ModalAnswerer answer([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            warning = box->windowTitle() + "|" + box->text();
        w->close();
    });
    ui.pushButton_add->click();
    EXPECT_EQ(warning, "Manual Blinds Order|You cannot set more than 30 manual blinds.");
    EXPECT_EQ(ui.listWidget_blinds->count(), 30);
    EXPECT_EQ(answer.answered(), 1);
}

TEST_F(CompleteBlindsTest, DeleteRemovesTheCurrentRowOrOnlySorts)
{
    chooseManualOrder();
    setRows(ui.listWidget_blinds, {"300", "x", "100"});
    // With no current row nothing is removed, but the list is still sorted and its rows are
    // rewritten as numbers.
    ui.listWidget_blinds->setCurrentRow(-1);
    ui.pushButton_delete->click();
    // A row that is no number sorts as 0.
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{0, 100, 300}));
    // Row 1 is 100 after the sorting above, not the "x" that stood there at first.
    ui.listWidget_blinds->setCurrentRow(1);
    ui.pushButton_delete->click();
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{0, 300}));
}

TEST_F(CompleteBlindsTest, InputStaysAboveTheFirstSmallBlind)
{
    chooseManualOrder();
    ui.spinBox_firstSmallBlind->setValue(100);
    EXPECT_EQ(ui.spinBox_input->minimum(), 101);
    EXPECT_EQ(ui.spinBox_input->maximum(), 20000);

    ui.spinBox_input->setValue(200);
    ui.pushButton_add->click();
    // The limit holds for new input only: the row 200 stays although it now lies below the first
    // small blind.
    ui.spinBox_firstSmallBlind->setValue(300);
    EXPECT_EQ(ui.spinBox_input->minimum(), 301);
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{200}));

    // The lowest input becomes 20001, above the usual maximum of 20000. A QSpinBox then raises its
    // maximum as well, so exactly one value is left.
    ui.spinBox_firstSmallBlind->setValue(20000);
    EXPECT_EQ(ui.spinBox_input->minimum(), 20001);
    EXPECT_EQ(ui.spinBox_input->maximum(), 20001);
}

TEST_F(CompleteBlindsTest, ManualGroupFollowsItsRadioButton)
{
    EXPECT_FALSE(ui.groupBox_2->isEnabled());
    ui.radioButton_manualBlindsOrder->setChecked(true);
    EXPECT_TRUE(ui.groupBox_2->isEnabled());
    ui.radioButton_alwaysDoubleBlinds->setChecked(true);
    EXPECT_FALSE(ui.groupBox_2->isEnabled());
    EXPECT_FALSE(ui.radioButton_afterThisAlwaysRaiseAbout->isEnabled());

    ui.radioButton_manualBlindsOrder->setChecked(true);
    EXPECT_TRUE(ui.spinBox_afterThisAlwaysRaiseValue->isEnabled());
    // The raise option is chosen first, so that going to the last blind option is a real change
    // which has to disable the value box.
    ui.radioButton_afterThisAlwaysRaiseAbout->setChecked(true);
    ui.radioButton_afterThisStayAtLastBlind->setChecked(true);
    EXPECT_FALSE(ui.spinBox_afterThisAlwaysRaiseValue->isEnabled());
}

TEST_F(CompleteBlindsTest, CancelKeepsTheEditsAndReportsRejection)
{
    chooseManualOrder();
    setRows(ui.listWidget_blinds, {"50"});
    ModalAnswerer answer([&](QWidget *w) {
        // Runs while exec() blocks, so the row 70 is added in the open dialog and then cancelled.
        // Cancel restores nothing: the list keeps 50 and 70, and undoing is left to the caller.
        ui.spinBox_input->setValue(70);
        ui.pushButton_add->click();
        ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
        (void)w;
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{50, 70}));
    EXPECT_TRUE(dialog.getSettingsCorrect());
}

TEST(ManualBlindsOrderDialog, EditsTheListLikeTheCompleteDialog)
{
    guiApplication();
    manualBlindsOrderDialogImpl dialog(nullptr, nullptr);
    Ui::manualBlindsOrderDialog &ui = dialog.form();
    // The lowest input is 1 here, while the complete dialog starts one above its first small
    // blind.
    EXPECT_EQ(ui.spinBox_input->minimum(), 1);
    EXPECT_EQ(ui.spinBox_alwaysRaiseValue->singleStep(), 5);

    for (int value : {40, 10, 25}) {
        ui.spinBox_input->setValue(value);
        ui.pushButton_add->click();
    }
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{10, 25, 40}));
    // Row 0 is 10, the smallest value, although 40 was added first.
    ui.listWidget_blinds->setCurrentRow(0);
    ui.pushButton_delete->click();
    EXPECT_EQ(rows(ui.listWidget_blinds), (std::list<int>{25, 40}));

    ui.radioButton_alwaysRaiseAbout->setChecked(true);
    ui.radioButton_stayAtLastBlind->setChecked(true);
    EXPECT_FALSE(ui.spinBox_alwaysRaiseValue->isEnabled());
}

TEST(BlindsListEditor, RowValuesReadAsDecimalIntegers)
{
    struct Case {
        const char *text;
        int value;
    };
    // The whole text must be a decimal number that fits an int, or the row counts as 0: "12abc"
    // isn't read as 12, and 99999999999 is too large. A negative number is kept.
    const Case cases[] = {{"150", 150}, {"0x10", 0}, {"", 0}, {"12abc", 0}, {"99999999999", 0}, {"-5", -5}};
    for (const Case &c : cases)
        EXPECT_EQ(BlindsListEditor::rowValue(c.text), c.value) << c.text;
}

} // namespace
