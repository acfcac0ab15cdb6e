/*
 * Checks what a player can do with the avatar of a seat in a network game: write notes, give
 * stars, ignore, report and vote, and what the avatar paints. Each test starts in a joined
 * internet game with four players and acts through the labels, links, buttons and menu actions of
 * the table. Results are read back from three places: the string lists in the configuration, the
 * widgets of the seat, and the calls recorded by the client. Notes and ratings share one
 * configuration entry per nick, so many checks make sure that changing one leaves the other
 * intact.
 */
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include "gui/qt/gametable/myavatarlabel.h"
#include "networktablefixture.h"

namespace {

class AvatarLabelTest : public NetworkTableFixture
{
protected:
    void SetUp() override
    {
        NetworkTableFixture::SetUp();
        // The order gives the seats used below: Hero, the own player, is 0, Bob 1, the quoted nick
        // 2 and Dave 3. The third nick has an apostrophe, a space, double quotes and a percent
        // sign, so a missing escape in a link shows up.
        joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "O'Neil \"%\"", "Dave"});
        table->networkGameModification();
    }

    std::list<std::string> tips() const { return config->readConfigStringList("PlayerTooltips"); }
    MyAvatarLabel *avatar(int seat) const { return table->seatAvatarLabels[seat]; }
    // Counts the labels of the seat that contain the filled star, 0 to 5. The array is indexed by
    // star first and by seat second.
    int filledStars(int seat) const
    {
        int filled = 0;
        for (int k = 0; k < 5; ++k)
            filled += table->seatStarLabels[k][seat]->text().contains(QStringLiteral("&#9733;")) ? 1 : 0;
        return filled;
    }
    // Builds the link of star k: the percent-encoded nick, a double quote and the number, so Bob
    // and 4 give Bob"4. A quote inside the nick becomes %22, which leaves the plain one as an
    // unambiguous separator.
    QString starLink(const QString &nick, int k) const
    {
        return QString::fromLatin1(QUrl::toPercentEncoding(nick)) + QLatin1Char('"') + QString::number(k);
    }
    // Takes the same way as the user: opens the editor for the seat, replaces its text and presses
    // the save button.
    void saveNote(int seat, const QString &note)
    {
        avatar(seat)->startEditTip();
        table->ui->textEdit_tipInput->setPlainText(note);
        table->ui->pushButton_tipSave->click();
    }
};

TEST_F(AvatarLabelTest, NotesContainingTheSeparatorSurviveSavingAndRating)
{
    // The note holds the separator itself and also a variant with two percent signs, which looks
    // like an escaped separator and must not be shortened when read.
    const QString note = QStringLiteral("raises (!#$%) light\nsecond line (!#$%%)");
    saveNote(1, note);
    EXPECT_EQ(avatar(0)->getPlayerTip(QStringLiteral("Bob")), note);
    EXPECT_EQ(avatar(0)->getPlayerRating(QStringLiteral("Bob")), 0);
    // An entry is nick, note and rating, each followed by (!#$%). In the note (!#$%) is stored as
    // (!#$%%) and (!#$%%) as (!#$%%%); reading takes one percent sign away again, which gives back
    // the original text.
    ASSERT_EQ(tips().size(), 1u);
    // Stored with one '%' more in each run, so that the entry still splits into its fields.
    EXPECT_EQ(tips().front(), "Bob(!#$%)raises (!#$%%) light\nsecond line (!#$%%%)(!#$%)0(!#$%)");

    // Rating rewrites the whole entry, so the stored note must come through without being escaped
    // a second time.
    avatar(1)->setPlayerRating(starLink(QStringLiteral("Bob"), 4));
    EXPECT_EQ(avatar(0)->getPlayerTip(QStringLiteral("Bob")), note);
    EXPECT_EQ(avatar(0)->getPlayerRating(QStringLiteral("Bob")), 4);
    EXPECT_EQ(filledStars(1), 4);
}

TEST_F(AvatarLabelTest, RatingsAppendUpdateAndKeepEveryOtherEntry)
{
    // The list has two entries for Dave, one for Zed that lacks the rating field, and one for Old
    // with a field too many, whose rating field holds "y".
    config->writeConfigStringList("PlayerTooltips", {"Dave(!#$%)first(!#$%)2(!#$%)", "Zed(!#$%)no rating",
                                                     "Dave(!#$%)second(!#$%)5(!#$%)", "Old(!#$%)x(!#$%)y(!#$%)z(!#$%)"});
    // A hand-edited entry without its rating field belongs to nobody and is kept as it is.
    EXPECT_TRUE(avatar(0)->getPlayerTip(QStringLiteral("Zed")).isEmpty());
    EXPECT_EQ(avatar(0)->getPlayerRating(QStringLiteral("Zed")), 0);
    // Lookups take the first entry; a rating that is no number counts as 0.
    EXPECT_EQ(avatar(0)->getPlayerTip(QStringLiteral("Dave")), QStringLiteral("first"));
    EXPECT_EQ(avatar(0)->getPlayerRating(QStringLiteral("Old")), 0);

    // Lookups use the first Dave entry, but the rating is written to both. Zed and Old have to
    // come back unchanged, including the extra field.
    avatar(3)->setPlayerRating(starLink(QStringLiteral("Dave"), 3));
    // Bob has no entry yet, so one is appended at the end with an empty note.
    avatar(1)->setPlayerRating(starLink(QStringLiteral("Bob"), 3));
    const std::list<std::string> expected = {"Dave(!#$%)first(!#$%)3(!#$%)", "Zed(!#$%)no rating",
                                             "Dave(!#$%)second(!#$%)3(!#$%)", "Old(!#$%)x(!#$%)y(!#$%)z(!#$%)",
                                             "Bob(!#$%)(!#$%)3(!#$%)"};
    EXPECT_EQ(tips(), expected);
    // Giving the same rating again must find the new entry and not append another.
    avatar(1)->setPlayerRating(starLink(QStringLiteral("Bob"), 3));
    EXPECT_EQ(tips(), expected);
}

TEST_F(AvatarLabelTest, StarsAndMarkersCarryTheExactNick)
{
    const QString nick = QStringLiteral("O'Neil \"%\"");
    table->refreshPlayerName();
    EXPECT_EQ(filledStars(2), 0);
    EXPECT_TRUE(table->seatStarLabels[0][2]->text().contains(QStringLiteral("href='") + starLink(nick, 1) + "'"))
        << table->seatStarLabels[0][2]->text().toStdString();
    // The own seat has no stars and no marker.
    EXPECT_TRUE(table->seatStarLabels[0][0]->text().isEmpty());

    // The star link as the label carries it.
    emit table->seatStarLabels[2][2]->linkActivated(starLink(nick, 3));
    EXPECT_EQ(avatar(0)->getPlayerRating(nick), 3);
    EXPECT_EQ(filledStars(2), 3);
    EXPECT_EQ(filledStars(1), 0);

    // The markup in the note tells the two uses apart: the tooltip has to show it escaped, while
    // the editor gets the raw text back.
    saveNote(2, QStringLiteral("tight <b>"));
    QLabel *marker = table->seatTipLabels[2];
    // The href is enclosed in apostrophes, so the one in O'Neil has to be written as %27 or it
    // would end the attribute early.
    EXPECT_TRUE(marker->text().contains(QStringLiteral("href='O%27Neil%20%22%25%22'>i</a>")))
        << marker->text().toStdString();
    EXPECT_FALSE(marker->toolTip().isEmpty());
    EXPECT_EQ(marker->toolTip(), avatar(2)->toolTip());
    EXPECT_TRUE(marker->toolTip().contains(QStringLiteral("tight &lt;b&gt;")));
    EXPECT_TRUE(table->seatTipLabels[0]->text().isEmpty());

    // The marker opens the editor for the exact nick.
    emit marker->linkActivated(QStringLiteral("O%27Neil%20%22%25%22"));
    // The link carries the encoded nick, and the editor has to decode it to find the entry saved
    // above.
    EXPECT_EQ(table->tipEditorNick, nick);
    EXPECT_EQ(table->ui->textEdit_tipInput->toPlainText(), QStringLiteral("tight <b>"));

    // An empty note keeps the entry and its rating and hides the marker.
    table->ui->textEdit_tipInput->clear();
    table->ui->pushButton_tipSave->click();
    EXPECT_EQ(avatar(0)->getPlayerRating(nick), 3);
    EXPECT_EQ(tips().size(), 1u);
    EXPECT_TRUE(marker->text().isEmpty());
    EXPECT_TRUE(avatar(2)->toolTip().isEmpty());
    // An index of -1 means the editor tab is no longer part of the tab widget, so saving has
    // closed it.
    EXPECT_EQ(table->ui->tabWidget_Left->indexOf(table->ui->tab_editTip), -1);
}

TEST_F(AvatarLabelTest, LanGamesShowMarkersButNoStarsAndNoNoteEntry)
{
    // The note is written straight to the configuration, because the menu entry for editing notes
    // is disabled in this kind of game.
    config->writeConfigStringList("PlayerTooltips", {"Bob(!#$%)calls a lot(!#$%)4(!#$%)"});
    // Leaves the internet game joined in SetUp before the LAN game is joined.
    session->terminateNetworkClient();
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Bob", "Carol"});
    table->networkGameModification();
    table->refreshPlayerName();
    EXPECT_FALSE(table->seatTipLabels[1]->text().isEmpty());
    EXPECT_EQ(filledStars(1), 0);
    EXPECT_TRUE(table->seatStarLabels[0][1]->text().isEmpty());
    ASSERT_TRUE(avatar(1)->prepareContextMenu());
    EXPECT_FALSE(avatar(1)->getMenuAction(MyAvatarLabel::menuEditTip)->isEnabled());
    EXPECT_FALSE(avatar(1)->getMenuAction(MyAvatarLabel::menuReportAvatar)->isVisible());
}

TEST_F(AvatarLabelTest, MenuEntriesFollowTheSeatAndTheGame)
{
    MyAvatarLabel *bob = avatar(1);
    // prepareContextMenu brings the actions up to date and returns whether the seat has a menu at
    // all. It is called again after each change below, before the actions are checked.
    ASSERT_TRUE(bob->prepareContextMenu());
    EXPECT_TRUE(bob->getMenuAction(MyAvatarLabel::menuVoteKick)->isEnabled());
    EXPECT_TRUE(bob->getMenuAction(MyAvatarLabel::menuEditTip)->isEnabled());
    EXPECT_TRUE(bob->getMenuAction(MyAvatarLabel::menuIgnore)->isEnabled());
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuUnignore)->isEnabled());
    // Nobody has set an avatar for Bob here, so there is nothing to report.
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuReportAvatar)->isVisible());
    // The own seat never has a menu.
    EXPECT_FALSE(avatar(0)->prepareContextMenu());

    bob->setVoteRunning(true);
    bob->prepareContextMenu();
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuVoteKick)->isEnabled());
    bob->setVoteRunning(false);

    client->game.data.gameType = gameTypeRanking;
    bob->prepareContextMenu();
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuVoteKick)->isEnabled());
    // Each condition is undone before the next one is tried, so a disabled vote entry has a single
    // cause.
    client->game.data.gameType = gameTypeNormal;

    // Id 100 is the own player: as a guest he may not start a vote.
    client->players[100].isGuest = true;
    table->guestUserMode();
    bob->prepareContextMenu();
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuVoteKick)->isEnabled());
    table->registeredUserMode();

    // Now the other player is the guest. He cannot be ignored or get a note, but a vote against
    // him stays possible, which also shows that registeredUserMode lifted the limit set above.
    client->players[101].isGuest = true;
    bob->prepareContextMenu();
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuIgnore)->isEnabled());
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuEditTip)->isEnabled());
    EXPECT_TRUE(bob->getMenuAction(MyAvatarLabel::menuVoteKick)->isEnabled());

    // Heads-up there is no vote; local games have no menu at all.
    session->terminateNetworkClient();
    joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob"});
    avatar(1)->prepareContextMenu();
    EXPECT_FALSE(avatar(1)->getMenuAction(MyAvatarLabel::menuVoteKick)->isEnabled());
    table->localGameModification();
    EXPECT_FALSE(avatar(1)->prepareContextMenu());
}

TEST_F(AvatarLabelTest, IgnoringAsksAndThenSwapsTheMenuEntries)
{
    MyAvatarLabel *bob = avatar(1);
    // The answer is prepared before the action is triggered, since the question appears while
    // trigger() is still running.
    answerNextDialog(QDialogButtonBox::No);
    bob->getMenuAction(MyAvatarLabel::menuIgnore)->trigger();
    EXPECT_TRUE(config->readConfigStringList("PlayerIgnoreList").empty());

    answerNextDialog(QDialogButtonBox::Yes);
    bob->getMenuAction(MyAvatarLabel::menuIgnore)->trigger();
    EXPECT_EQ(config->readConfigStringList("PlayerIgnoreList"), std::list<std::string>{"Bob"});
    ASSERT_TRUE(bob->prepareContextMenu());
    EXPECT_FALSE(bob->getMenuAction(MyAvatarLabel::menuIgnore)->isEnabled());
    EXPECT_TRUE(bob->getMenuAction(MyAvatarLabel::menuUnignore)->isEnabled());
    // Already listed: no second question, no second element.
    bob->putPlayerOnIgnoreList();
    // No answer was prepared for the call above, because a nick already on the list must not lead
    // to a question.
    EXPECT_EQ(config->readConfigStringList("PlayerIgnoreList").size(), 1u);

    // Taking a player off the list asks for confirmation as well.
    answerNextDialog(QDialogButtonBox::Yes);
    bob->getMenuAction(MyAvatarLabel::menuUnignore)->trigger();
    EXPECT_TRUE(config->readConfigStringList("PlayerIgnoreList").empty());
}

TEST_F(AvatarLabelTest, ReportSendsTheAvatarHashOnYes)
{
    std::shared_ptr<PlayerInterface> bob = session->getCurrentGame()->getPlayerByUniqueId(101);
    // The hash that is reported is the file name without folder and extension, so the path does
    // not need to point to a real file.
    bob->setMyAvatar("/cache/avatars/0123456789abcdef0123456789abcdef.png");
    ASSERT_TRUE(avatar(1)->prepareContextMenu());
    EXPECT_TRUE(avatar(1)->getMenuAction(MyAvatarLabel::menuReportAvatar)->isVisible());

    answerNextDialog(QDialogButtonBox::No);
    avatar(1)->reportBadAvatar();
    // Declining must not send anything; the client records every request it is asked to make, so
    // the list is still empty.
    EXPECT_TRUE(client->calls.empty());
    answerNextDialog(QDialogButtonBox::Yes);
    avatar(1)->getMenuAction(MyAvatarLabel::menuReportAvatar)->trigger();
    EXPECT_EQ(client->count("reportBadAvatar(101,0123456789abcdef0123456789abcdef)"), 1);
    // A seat without an avatar gets no question.
    avatar(3)->reportBadAvatar();
    // Still the single report for Bob, so the call for seat 3 added nothing.
    EXPECT_EQ(client->calls.size(), 1u);
}

TEST_F(AvatarLabelTest, PaintingDotFlagAndIgnoredAvatars)
{
    QPixmap blue(60, 60);
    blue.fill(Qt::blue);
    MyAvatarLabel *own = avatar(0);
    own->setPixmap(blue);
    // Sets the average ping, renders the label into an image and picks the pixel at (6, 44), which
    // lies inside the dot on the own seat.
    const auto dotColour = [own](int average) {
        own->refreshPing(0, static_cast<unsigned>(average), 0);
        return own->grab().toImage().pixelColor(6, 44);
    };
    // Both limits are inclusive: up to 1000 is green, 1001 to 2000 yellow, and 2001 or more red.
    // The colour is given by name because "green" is darker than Qt::green.
    EXPECT_EQ(dotColour(1000), QColor(QStringLiteral("green")));
    EXPECT_EQ(dotColour(1001), QColor(QStringLiteral("yellow")));
    EXPECT_EQ(dotColour(2000), QColor(QStringLiteral("yellow")));
    EXPECT_EQ(dotColour(2001), QColor(QStringLiteral("red")));
    // Other seats have no dot.
    avatar(1)->setPixmap(blue);
    avatar(1)->setMyUniqueId(101);
    // The pixel that shows the dot on the own seat shows the plain avatar here.
    EXPECT_EQ(avatar(1)->grab().toImage().pixelColor(6, 44), QColor(Qt::blue));

    QTemporaryDir dir;
    QPixmap red(16, 11);
    red.fill(Qt::red);
    const QString flag = dir.filePath(QStringLiteral("flag.png"));
    ASSERT_TRUE(red.save(flag));
    // The last argument is the seat, and it decides the corner: seat 3 gets the flag at the bottom
    // right and seat 2 at the top right. A red flag on a blue avatar makes one pixel enough to
    // tell.
    avatar(3)->setPixmapAndCountry(blue, flag, 3);
    EXPECT_EQ(avatar(3)->getAvatarPicture().toImage().pixelColor(49, 49), QColor(Qt::red));
    EXPECT_EQ(avatar(3)->getAvatarPicture().toImage().pixelColor(49, 0), QColor(Qt::blue));
    avatar(2)->setPixmapAndCountry(blue, flag, 2);
    EXPECT_EQ(avatar(2)->getAvatarPicture().toImage().pixelColor(49, 0), QColor(Qt::red));
    config->writeConfigInt("ShowCountryFlagInAvatar", 0);
    // The flag is drawn into the picture when it is set, so the picture has to be set again after
    // the option has changed.
    avatar(2)->setPixmapAndCountry(blue, flag, 2);
    EXPECT_EQ(avatar(2)->getAvatarPicture().toImage().pixelColor(49, 0), QColor(Qt::blue));

    // Unlike the flag, the ignore list takes effect at the next painting: grab() renders the label
    // anew without the pixmap being set again.
    config->writeConfigStringList("PlayerIgnoreList", {"Bob"});
    // Checks only that the middle of the avatar is no longer visible, not what is painted in its
    // place.
    EXPECT_NE(avatar(1)->grab().toImage().pixelColor(25, 25), QColor(Qt::blue));
    config->writeConfigInt("DontHideAvatarsOfIgnored", 1);
    EXPECT_EQ(avatar(1)->grab().toImage().pixelColor(25, 25), QColor(Qt::blue));
}

} // namespace
