/*
 * Checks the avatar chooser, in which the user takes a built-in picture from a list or names a
 * file of their own. A DialogRunner opens the dialog, lets a function play the user and collects
 * the message boxes as title|text. The file dialog is replaced by a function that notes its
 * arguments and gives back chosen. After a run the outcome is read from getSettingsCorrect and
 * getAvatarLink, and both are needed, since a confirmed choice can be empty.
 */
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/dialogs/selectavatardialogimpl.h"
#include "support/tempconfighome.h"
#include "support/tempfolder.h"
#include "ui_selectAvatarDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The macro has to be a string literal, as it is joined with the slash at compile time. The slash
// at the end lets relative paths follow directly.
const QString DataDir = QStringLiteral(TAVOLEX_BUILD_DATA_DIR "/");

class AvatarChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        // Set before the dialog is made, because the built-in lists name files under this folder.
        config->writeConfigString("AppDataDir", DataDir.toStdString());
        dialog = std::make_unique<selectAvatarDialogImpl>(nullptr, config.get());
        // The function captures the fixture and reads chosen when it is called, so a test can
        // change the answer between two clicks. An empty string plays a cancelled file dialog.
        dialog->setFileDialog([this](QWidget *, const QString &title, const QString &folder, const QString &filter) {
            dialogCalls << title + "|" + folder + "|" + filter;
            return chosen;
        });
    }
    Ui::selectAvatarDialog &ui() { return dialog->form(); }
    void ok() { ui().buttonBox->button(QDialogButtonBox::Ok)->click(); }
    // A real PNG picture, padded after its end to exactly `size` bytes.
    QString picture(const QString &name, int size)
    {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const QString path = QString::fromStdString(files.path()) + "/" + name;
        // The format is given, so the contents are PNG whatever ending the name has; the cases
        // with a wrong ending depend on that.
        EXPECT_TRUE(img.save(path, "PNG"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::Append));
        // size must not be below the size of the encoded picture, or there is nothing to pad and
        // the file stays larger than asked.
        f.write(QByteArray(size - int(f.size()), '\0'));
        return path;
    }
    QString textFile(const QString &name)
    {
        const QString path = QString::fromStdString(files.path()) + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        return path;
    }
    // Chooses an own file and presses OK; returns the warnings (the dialog stays open then).
    std::vector<QString> chooseOwn(const QString &path)
    {
        // The runner keeps its boxes from one run to the next, so warnings of an earlier file
        // would be counted again.
        runner.boxes.clear();
        runner.run(dialog.get(), [&] {
            ui().groupBox_2->setChecked(true);
            ui().lineEdit->setText(path);
            ok();
            // After a good file OK has closed the dialog. After a refused one it is still open,
            // and Cancel ends the run, so the outcome is then read after a cancellation.
            if (dialog->isVisible())
                ui().buttonBox->button(QDialogButtonBox::Cancel)->click();
        });
        return runner.boxes;
    }

    TempConfigHome home;
    TempFolder files;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<selectAvatarDialogImpl> dialog;
    DialogRunner runner;
    QStringList dialogCalls;
    QString chosen;
};

TEST_F(AvatarChooserTest, BuiltInListsFollowTheDataFolderListInTwoCategories)
{
    ASSERT_EQ(dialog->peopleAvatars().size(), 25);
    ASSERT_EQ(dialog->miscAvatars().size(), 64);
    QFile listFile(DataDir + "gfx/avatars/default/avatarlist.txt");
    ASSERT_TRUE(listFile.open(QIODevice::ReadOnly));
    const QStringList listed = QString::fromUtf8(listFile.readAll()).split('\n', Qt::SkipEmptyParts);
    // The list file names the people first and the other pictures after them, so its first and
    // last lines are the two outer ends of the lists.
    EXPECT_EQ(dialog->peopleAvatars().first(), DataDir + listed.first());
    EXPECT_EQ(dialog->miscAvatars().last(), DataDir + listed.last());

    struct Case {
        int category, count;
        const QStringList *files;
    };
    // Category 1 comes first so that going back to 0 is a real change: Qt sends no signal when a
    // combo box is set to the index it already has.
    const Case cases[] = {{1, 64, &dialog->miscAvatars()}, {0, 25, &dialog->peopleAvatars()}};
    for (const Case &c : cases) {
        // Selects a row so that there is a selection to lose when the category changes.
        ui().listWidget->setCurrentRow(3);
        ui().comboBox_avatarViewCategorie->setCurrentIndex(c.category);
        ASSERT_EQ(ui().listWidget->count(), c.count);
        EXPECT_TRUE(ui().listWidget->selectedItems().isEmpty()); // the selection is lost
        QListWidgetItem *item = ui().listWidget->item(c.count - 1);
        EXPECT_EQ(item->type(), 1000);
        // Numbers shown to the user start at 1, so the item in row 24 of the people reads No. 25.
        EXPECT_EQ(item->text(), "No. " + QString::number(c.count));
        EXPECT_EQ(static_cast<MyAvatarListItem *>(item)->getMyLink(), c.files->last());
        // value(0) gives an invalid size for an icon without pictures, so the comparison fails
        // instead of reading past the end.
        EXPECT_EQ(item->icon().availableSizes().value(0), QSize(50, 50));
    }
}

TEST_F(AvatarChooserTest, BuiltInChoiceNeedsASelectionAndADoubleClickTakesIt)
{
    runner.run(dialog.get(), [&] {
        ok();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->getSettingsCorrect());
        ui().listWidget->setCurrentRow(2);
        // Emitted by hand in place of a mouse event. No OK follows, so the double click alone has
        // to accept and close the dialog.
        emit ui().listWidget->doubleClicked(ui().listWidget->currentIndex());
    });
    // Exactly one box, from the first OK without a selection; the double click brought no further
    // warning.
    EXPECT_EQ(runner.boxes, std::vector<QString>{"Avatar File Error|Please select an avatar from the list!"});
    EXPECT_TRUE(dialog->getSettingsCorrect());
    EXPECT_EQ(dialog->getAvatarLink(), dialog->peopleAvatars().at(2));
}

TEST_F(AvatarChooserTest, OwnPictureMustBeASmallPictureOfAKnownType)
{
    struct Case {
        QString path;
        const char *warning; // nullptr: accepted
    };
    // The limit is 30 x 1024 = 30720 bytes, and one byte more is refused. Ending and contents must
    // both fit: text.png has the wrong contents, renamed.jpg holds PNG data under another ending,
    // and picture.bmp has an ending that is not accepted. An empty path counts as a missing file.
    const Case cases[] = {
        {picture("exact.png", 30720), nullptr},
        {picture("big.png", 30721), "The file size of the chosen picture is too big. (max. 30KB)\nPlease choose a smaller picture!"},
        {textFile("text.png"), "The chosen file is not a PNG, JPEG or GIF picture.\nPlease choose another picture!"},
        {picture("renamed.jpg", 2000), "The chosen file is not a PNG, JPEG or GIF picture.\nPlease choose another picture!"},
        {picture("picture.bmp", 2000), "The chosen file is not a PNG, JPEG or GIF picture.\nPlease choose another picture!"},
        {QString::fromStdString(files.path()) + "/missing.png",
         "The entered avatar picture doesn't exist.\nPlease enter an valid picture!"},
        {QString(), "The entered avatar picture doesn't exist.\nPlease enter an valid picture!"},
    };
    // The accepted file comes first on the shared dialog, so the refusals after it also show that
    // the old link is cleared.
    for (const Case &c : cases) {
        const std::vector<QString> boxes = chooseOwn(c.path);
        SCOPED_TRACE(c.path.toStdString());
        if (!c.warning) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(dialog->getSettingsCorrect());
            EXPECT_EQ(dialog->getAvatarLink(), c.path);
        } else {
            EXPECT_EQ(boxes, std::vector<QString>{QString("Avatar File Error|") + c.warning});
            EXPECT_FALSE(dialog->getSettingsCorrect());
            EXPECT_TRUE(dialog->getAvatarLink().isEmpty());
        }
    }
}

TEST_F(AvatarChooserTest, OneSourceAtATimeAndCancelOrCloseLeaveNoChoice)
{
    runner.run(dialog.get(), [&] {
        ui().groupBox_2->setChecked(true);
        EXPECT_FALSE(ui().groupBox->isChecked());
        EXPECT_TRUE(ui().lineEdit->isEnabled());
        ui().groupBox->setChecked(true);
        EXPECT_FALSE(ui().groupBox_2->isChecked());
        ui().groupBox->setChecked(false); // neither: OK gives an empty choice
        ok();
    });
    // OK with neither source is valid, so a true here does not promise a path.
    EXPECT_TRUE(dialog->getSettingsCorrect());
    EXPECT_TRUE(dialog->getAvatarLink().isEmpty());

    for (int way = 0; way < 2; ++way) {
        runner.run(dialog.get(), [&] {
            // A valid picture is selected in both rounds, so the way of leaving is the sole reason
            // for having no choice.
            ui().groupBox->setChecked(true);
            ui().listWidget->setCurrentRow(0);
            if (way == 0)
                ui().buttonBox->button(QDialogButtonBox::Cancel)->click();
            else
                dialog->close();
        });
        EXPECT_FALSE(dialog->getSettingsCorrect()) << way;
    }
}

TEST_F(AvatarChooserTest, FileDialogStartsAtHomeThenAtTheLastChosenFile)
{
    chosen = picture("mine.png", 1000);
    runner.run(dialog.get(), [&] {
        ui().groupBox_2->setChecked(true);
        ui().pushButton_OpenAvatarFile->click();
        EXPECT_EQ(ui().lineEdit->text(), chosen);
        chosen.clear(); // the second file dialog is cancelled: nothing changes
        ui().pushButton_OpenAvatarFile->click();
        // The path is written out because chosen has just been emptied.
        EXPECT_EQ(ui().lineEdit->text(), QString::fromStdString(files.path()) + "/mine.png");
        ok();
    });
    ASSERT_EQ(dialogCalls.size(), 2);
    EXPECT_EQ(dialogCalls[0], "Select external avatar picture|" + QDir::homePath() + "|Images (*.png *.jpg *.gif)");
    // The notes read title|folder|filter, and section takes the middle part: the second file
    // dialog starts at the file chosen before.
    EXPECT_EQ(dialogCalls[1].section('|', 1, 1), QString::fromStdString(files.path()) + "/mine.png");
    EXPECT_EQ(dialog->getAvatarLink(), QString::fromStdString(files.path()) + "/mine.png");

    // The next opening empties the path field.
    runner.run(dialog.get(), [&] {
        EXPECT_TRUE(ui().lineEdit->text().isEmpty());
        dialog->close();
    });
}

} // namespace
