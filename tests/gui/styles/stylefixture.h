/*
 * Lets tests feed style files to the readers and look at the messages that result, without anybody
 * having to click. SetUp points a fresh configuration at the built data and then installs a
 * callback that logs each modal widget in a shared list before closing it. Tests derive broken or
 * partial styles from the default one, store them in the scratch folder and pass the returned path
 * on. The order of the data members matters, since the callback uses the list of messages for as
 * long as it lives.
 */
#pragma once

#include "core/configfile.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A configuration whose data folder is the one the build assembled, a scratch folder for
// style files made by a test, a parent widget for the readers, and a recorder of every
// modal box the readers open (each is closed at once).
class StyleFixture : public ::testing::Test
{
protected:
    struct Shown {
        QString title;
        QString text; // as the user reads it
    };

    void SetUp() override
    {
        // Comes first because Qt does not allow a QWidget, such as the parent below, to be created
        // without an application object.
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("AppDataDir", dataDir().toStdString());
        parent = std::make_unique<QWidget>();
        answerer = std::make_unique<ModalAnswerer>([this](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                // The texts are copied before the box is closed, since the box may be gone once
                // its caller continues.
                shown.push_back({box->windowTitle(), plain(box->text())});
                box->done(QMessageBox::Ok);
                return;
            }
            // Other modal widgets are searched for a child label with the object name "label";
            // without one the entry has a title and an empty text.
            const auto *label = w->findChild<QLabel *>(QStringLiteral("label"));
            shown.push_back({w->windowTitle(), label ? plain(label->text()) : QString()});
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
        });
    }

    // Turns "<b>Error</b>" into "Error" and returns plain text unchanged, so tests compare words
    // and not markup.
    static QString plain(const QString &text)
    {
        return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    }

    static QString dataDir() { return QStringLiteral(TAVOLEX_BUILD_DATA_DIR "/"); }
    static QString defaultStyle() { return dataDir() + "gfx/gui/table/default/defaulttablestyle.xml"; }
    static QString defaultDeck() { return dataDir() + "gfx/cards/default_800x480/defaultdeckstyle_800x480.xml"; }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        // EXPECT and not ASSERT, because the ASSERT macros of GoogleTest work only in functions
        // that return void.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }

    // Creates missing folders on the way, so relPath may contain subfolders, and replaces the
    // content of an existing file.
    QString write(const QString &relPath, const QByteArray &content)
    {
        const QString path = scratch.path() + "/" + relPath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    // The default style with some fields changed (value) or removed (empty QByteArray()).
    QByteArray defaultStyleWith(const QList<QPair<QByteArray, QByteArray>> &changes)
    {
        QByteArray xml = readAll(defaultStyle());
        for (const auto &change : changes) {
            // The match includes the line break and indentation before the element, so a removed
            // field leaves no blank line behind.
            const QRegularExpression element(QStringLiteral("\\n\\s*<%1 value=\"[^\"]*\"/>").arg(QString(change.first)));
            QString text = QString::fromUtf8(xml);
            // Only a null array removes the element; an empty one that is not null, such as "",
            // keeps it and writes value="".
            const QString replacement = change.second.isNull()
                                            ? QString()
                                            : QStringLiteral("\n    <%1 value=\"%2\"/>").arg(QString(change.first), QString(change.second));
            // A misspelled field name fails here instead of handing the test an unchanged style.
            EXPECT_TRUE(text.contains(element)) << change.first.constData();
            text.replace(element, replacement);
            xml = text.toUtf8();
        }
        return xml;
    }

    // A style folder holding a copy of every default picture.
    QString styleFolderWithPictures(const QString &name)
    {
        const QString folder = scratch.path() + "/" + name + "/";
        QDir().mkpath(folder);
        const QDir source(dataDir() + "gfx/gui/table/default/");
        // Only the pictures are copied, so a test adds its own style file; QFile::copy does not
        // overwrite a file that is already there.
        for (const QString &f : source.entryList({"*.png"}, QDir::Files))
            QFile::copy(source.filePath(f), folder + f);
        return folder;
    }

    // Declared before config, so it exists before SetUp creates the configuration and is destroyed
    // after it.
    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<QWidget> parent;
    QTemporaryDir scratch;
    std::vector<Shown> shown;
    // Declared last and therefore destroyed first, because its callback captures this and appends
    // to shown.
    std::unique_ptr<ModalAnswerer> answerer;
};
