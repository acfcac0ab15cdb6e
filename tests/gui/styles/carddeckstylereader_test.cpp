/*
 * Reads generated card decks and small decks made on the spot with CardDeckStyleReader, then
 * checks the state, the gap lists and the messages that each read leaves. deck() puts the default
 * deck's pictures beside an XML file from deckXml(), so a test varies one detail of an otherwise
 * complete deck. The getters describe the latest readStyleFile() call, and showErrorMessage()
 * turns its state into a message. Messages are compared through the list shown, which grows with
 * each one, so its size also proves silence.
 */
#include "gui/qt/styles/carddeckstylereader.h"
#include "stylefixture.h"

namespace {

class DeckStyleTest : public StyleFixture
{
protected:
    // A deck folder with all 53 pictures of the default deck and the given style file.
    QString deck(const QString &name, const QByteArray &xml)
    {
        const QString folder = scratch.path() + "/" + name + "/";
        QDir().mkpath(folder);
        // Only pictures are copied, so deck.xml is the one style file in the folder. QFile::copy()
        // does not overwrite: a second call with the same name keeps the pictures and changes just
        // the XML.
        const QDir source(dataDir() + "gfx/cards/default_800x480/");
        for (const QString &f : source.entryList({"*.png"}, QDir::Files))
            QFile::copy(source.filePath(f), folder + f);
        return write(name + "/deck.xml", xml);
    }
    // A null version or big, as QByteArray() gives, leaves that element out; an empty but non-null
    // value would still write it. The values go in unescaped, so callers must pass text that is
    // valid inside an XML attribute.
    static QByteArray deckXml(const QByteArray &version, const QByteArray &big = "1", const QByteArray &description = "Test deck")
    {
        QByteArray xml = "<D><CardDeck><StyleDescription value=\"" + description +
                         "\"/><StyleMaintainerName value=\"me\"/><StyleMaintainerEMail value=\"me@example.org\"/>"
                         "<StyleCreateDate value=\"today\"/><Preview value=\"preview.png\"/>";
        if (!version.isNull())
            xml += "<TavolexStyleFileVersion value=\"" + version + "\"/>";
        if (!big.isNull())
            xml += "<BigIndexesActionBottom value=\"" + big + "\"/>";
        return xml + "</CardDeck></D>";
    }
};

TEST_F(DeckStyleTest, GeneratedDecksAreComplete)
{
    for (const char *file : {"gfx/cards/default_800x480/defaultdeckstyle_800x480.xml",
                             "gfx/cards/default4c/default4cdeckstyle.xml", "gfx/cards/default/defaultdeckstyle.xml"}) {
        // A new reader for each deck, so that flags and lists of one read cannot colour the checks
        // of the next.
        CardDeckStyleReader reader(config.get(), parent.get());
        reader.readStyleFile(dataDir() + file);
        EXPECT_EQ(reader.getState(), styleStateOk) << file;
        EXPECT_EQ(reader.getMyStateToolTipInfo(), "Everything OK!");
        EXPECT_TRUE(reader.getLoaded());
        EXPECT_FALSE(reader.getFallBack());
        EXPECT_TRUE(QFile::exists(reader.getPreview())) << file;
        // Decoding goes further than an existence check: a damaged picture file gives a null
        // QImage.
        EXPECT_FALSE(QImage(reader.getCurrentDir() + "51.png").isNull());
    }
    CardDeckStyleReader reader(config.get(), parent.get());
    reader.readStyleFile(defaultDeck());
    EXPECT_EQ(reader.getBigIndexesActionBottom(), "1");
    EXPECT_EQ(reader.getCurrentDir(), dataDir() + "gfx/cards/default_800x480/");
    EXPECT_TRUE(shown.empty());
}

TEST_F(DeckStyleTest, MissingPathReadsTheDefaultDeck)
{
    CardDeckStyleReader reader(config.get(), parent.get());
    reader.readStyleFile(scratch.path() + "/none.xml");
    // The flag is what separates this read from a deliberate choice of the default deck, since
    // both end with styleStateOk.
    EXPECT_TRUE(reader.getFallBack());
    EXPECT_EQ(reader.getCurrentFileName(), defaultDeck());
    EXPECT_EQ(reader.getState(), styleStateOk);
}

TEST_F(DeckStyleTest, MissingPicturesAreListedInOrder)
{
    const QString file = deck("gaps", deckXml("2"));
    QFile::remove(scratch.path() + "/gaps/17.png");
    QFile::remove(scratch.path() + "/gaps/flipside.png");
    QFile::remove(scratch.path() + "/gaps/5.png");
    QDir().mkpath(scratch.path() + "/gaps/5.png"); // a folder of that name counts
    CardDeckStyleReader reader(config.get(), nullptr);
    reader.readStyleFile(file);
    // Three pictures were removed but two are reported, because the folder 5.png passes the
    // existence check.
    EXPECT_EQ(reader.getCardsLeft(), QStringList({"17.png", "flipside.png"}));
    EXPECT_EQ(reader.getState(), styleStatePicturesMissing);
    EXPECT_EQ(reader.getMyStateToolTipInfo(), "Some cards pictures are missing, please contact style maintainer for this issue.");
    reader.showErrorMessage();
    // Exactly one message proves that the read itself stayed silent and only showErrorMessage()
    // spoke.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Card Deck Style Error - Pictures missing");
    EXPECT_EQ(shown[0].text, "One or more pictures from current card deck style \"Test deck\" were not found: \n\n17.png\n"
                             "flipside.png \n\nPlease contact the card deck style builder via \"me@example.org\".");
}

TEST_F(DeckStyleTest, StatesByVersionAndFields)
{
    // A wrong version outranks a missing field, yet the field is still listed. 4294967298 is 2^32
    // + 2 and would pass as 2 if cut to 32 bits; "2x" must not pass on its leading digit. A
    // version that is absent counts as a missing field, not as outdated.
    const struct { QByteArray version; QByteArray big; int state; const char *left; } cases[] = {
        {"2", "1", styleStateOk, ""},
        {"2", QByteArray(), styleStateFieldsMissing, "BigIndexesActionBottom"},
        {"3", "1", styleStateOutdated, ""},
        {"3", QByteArray(), styleStateOutdated, "BigIndexesActionBottom"},
        {"2x", "1", styleStateOutdated, ""},
        {"4294967298", "1", styleStateOutdated, ""},
        {QByteArray(), "0", styleStateFieldsMissing, "TavolexStyleFileVersion"},
    };
    for (const auto &c : cases) {
        CardDeckStyleReader reader(config.get(), parent.get());
        reader.readStyleFile(deck("states", deckXml(c.version, c.big)));
        EXPECT_EQ(reader.getState(), c.state) << c.version.constData();
        EXPECT_EQ(reader.getLeftItems().join(","), QString(c.left)) << c.version.constData();
        // A missing value reads as "0" although the default deck has "1", so it is not filled from
        // that deck.
        EXPECT_EQ(reader.getBigIndexesActionBottom(), c.big.isNull() ? "0" : QString(c.big));
    }
}

TEST_F(DeckStyleTest, ReusedReaderStartsEachReadEmpty)
{
    CardDeckStyleReader reader(config.get(), parent.get());
    reader.readStyleFile(deck("first", deckXml("2", "1", "First")));
    EXPECT_EQ(reader.getStyleDescription(), "First");
    reader.readStyleFile(deck("second", "<D><CardDeck><TavolexStyleFileVersion value=\"2\"/></CardDeck></D>"));
    // The second file has no description and no index setting; "First" or "1" here would be left
    // over from the first read.
    EXPECT_EQ(reader.getStyleDescription(), "");
    EXPECT_EQ(reader.getBigIndexesActionBottom(), "0");
    EXPECT_TRUE(reader.getLeftItems().contains("StyleDescription"));
    EXPECT_EQ(reader.getState(), styleStateFieldsMissing);
    reader.showErrorMessage();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Card Deck Style Error - Fields content missing");
    EXPECT_TRUE(shown[0].text.startsWith("Selected card deck style \"\" seems to be incomplete or defective. \n\nThe value(s) "
                                         "of: \nStyleDescription\nStyleMaintainerName\n"));
}

// A deck comes from a stranger: its preview picture is shown only from inside its folder.
TEST_F(DeckStyleTest, PreviewStaysInsideTheDeckFolder)
{
    CardDeckStyleReader reader(config.get(), parent.get());
    reader.readStyleFile(deck("own", deckXml("2")));
    EXPECT_EQ(reader.getPreview(), reader.getCurrentDir() + "preview.png");
    QByteArray xml = deckXml("2");
    // The new path climbs out of this deck's folder and into that of the deck read before. The
    // refused preview leaves the state at styleStateOk, as the deck is still playable without it.
    xml.replace("preview.png", "../own/preview.png");
    reader.readStyleFile(deck("evil", xml));
    EXPECT_EQ(reader.getPreview(), "");
    EXPECT_EQ(reader.getState(), styleStateOk);
}

TEST_F(DeckStyleTest, WrongKindAndBrokenFilesAreRefused)
{
    CardDeckStyleReader reader(config.get(), parent.get());
    reader.readStyleFile(defaultDeck());
    reader.readStyleFile(defaultStyle());
    EXPECT_TRUE(reader.getLoaded());
    EXPECT_EQ(reader.getState(), styleStateOk);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Card Deck Style Error");
    EXPECT_EQ(shown[0].text, "A game table style was selected instead of a card deck style.\n"
                             "Please select a card deck style and try again!");

    const QString broken = write("broken.xml", "<CardDeck><unclosed");
    reader.readStyleFile(broken);
    // Unlike the wrong kind of file above, an unparseable one clears the loaded flag, while the
    // state stays as the default deck left it. Callers must therefore not take styleStateOk as
    // proof that the latest file was read.
    EXPECT_FALSE(reader.getLoaded());
    EXPECT_EQ(reader.getState(), styleStateOk);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Cannot load card deck style file: " + broken +
                                 " \n\nPlease check the style file or choose another style!");
}

TEST_F(DeckStyleTest, OutdatedMessageAndSilencing)
{
    CardDeckStyleReader reader(config.get(), parent.get());
    reader.readStyleFile(deck("old", deckXml("1")));
    reader.showErrorMessage();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Card Deck Style Error - Outdated");
    EXPECT_EQ(shown[0].text, "Selected card deck style \"Test deck\" seems to be outdated. \nThe current Tavolex card deck "
                             "style version is \"2\", but this deck has version \"1\" set. \n\nAnyway you can play with "
                             "this deck, because the missing content will be filled up by Tavolex default card deck. "
                             "\n\nPlease contact the card deck style builder via \"me@example.org\".");
    // The reader existed before this entry was written, so the list has to be looked up when a
    // message is due, not when the reader is built.
    config->writeConfigStringList("IfInfoMessageShowList", {"0,11"});
    reader.showErrorMessage();
    EXPECT_EQ(shown.size(), 1u);
}

} // namespace
