#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLockFile>
#include <QPixmap>
#include <QString>
#include <QTranslator>
#include <memory>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/lobbytypes.h"
#include "gui/qt/gametable/startsplash.h"
#include "gui/qt/shell/darkmodehelper.h"
#include "gui/qt/shell/smoothpixmapstyle.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "net/sockethelper.h"

namespace {

const char *const kVersion = "2.1.3";

// Qt's plug-ins of a packaged copy lie in "plugins" beside the program's folder. The folder
// is found from the program's real file (not from argv[0], which may be a bare name resolved
// against wherever the user stands) and used only when it exists; otherwise Qt keeps its own
// plug-in paths.
void usePackagedPluginFolder()
{
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    QDir dir(program.canonicalFilePath());
    if (program.canonicalFilePath().isEmpty() || !dir.cdUp() || !dir.cdUp() || !dir.cd(QStringLiteral("plugins")))
        return;
    QCoreApplication::setLibraryPaths(QStringList{dir.absolutePath()});
}

QString applicationStyleSheet()
{
    return QStringLiteral("QApplication, QWidget, QDialog { font-size: 11px; }") +
           QStringLiteral(" QDialogButtonBox, QMessageBox { dialogbuttonbox-buttons-have-icons: 1; "
                          "dialog-ok-icon: url(:/gfx/dialog_ok_apply.png); "
                          "dialog-cancel-icon: url(:/gfx/dialog_close.png); "
                          "dialog-close-icon: url(:/gfx/dialog_close.png); "
                          "dialog-yes-icon: url(:/gfx/dialog_ok_apply.png); "
                          "dialog-no-icon: url(:/gfx/dialog_close.png) }");
}

} // namespace

int main(int argc, char **argv)
{
    socket_startup();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    usePackagedPluginFolder();

    QApplication app(argc, argv);
    QApplication::setStyle(new SmoothPixmapStyle(QApplication::style()));

    // One copy per machine: a second start while one runs ends at once, quietly.
    QLockFile lockFile(QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("tavolex_client.lock")));
    lockFile.setStaleLockTime(0);
    if (!lockFile.tryLock(0))
        return 0;

    // Lives until the process ends: worker threads may still read it while the windows go.
    auto *config = new ConfigFile(argv[0], false);
    auto *log = new Log(config);

    const QString dataDir = QString::fromUtf8(config->readConfigString("AppDataDir").c_str());
    QGuiApplication::setWindowIcon(QIcon(dataDir + QStringLiteral("gfx/gui/misc/windowicon.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavolex"));

    QFontDatabase::addApplicationFont(dataDir + QStringLiteral("fonts/n019003l.pfb"));
    QFontDatabase::addApplicationFont(dataDir + QStringLiteral("fonts/DejaVuSans-Bold.ttf"));
    QFontDatabase::addApplicationFont(dataDir + QStringLiteral("fonts/NotoColorEmoji.ttf"));

    app.setStyleSheet(applicationStyleSheet());

    QPixmap splashPicture(dataDir + QStringLiteral("gfx/gui/misc/welcometavolex10_desktop.png"));
    StartSplash splash(splashPicture);
    if (config->readConfigInt("DisableSplashScreenOnStartup") == 0) {
        splash.show();
        splash.showMessage(QStringLiteral("Version %1").arg(QLatin1String(kVersion)),
                           Qt::AlignRight | Qt::AlignBottom, QColor(Qt::white));
    }

    QTranslator qtTranslator;
    if (qtTranslator.load(dataDir + QStringLiteral("translations/qt_") +
                          QString::fromUtf8(config->readConfigString("Language").c_str())))
        QCoreApplication::installTranslator(&qtTranslator);
    QTranslator programTranslator;
    if (programTranslator.load(dataDir + QStringLiteral("translations/tavolex_") +
                               QString::fromUtf8(config->readConfigString("Language").c_str())))
        QCoreApplication::installTranslator(&programTranslator);

    qRegisterMetaType<unsigned>("unsigned");
    qRegisterMetaType<std::shared_ptr<Game>>("std::shared_ptr<Game>");
    qRegisterMetaType<ServerStats>("ServerStats");
    qRegisterMetaType<DenyGameInvitationReason>("DenyGameInvitationReason");

    // The saved look is shown from the start, not only after the settings were changed.
    DarkModeHelper::applyPalette(config);

    startWindowImpl startWindow(config, log);
    return app.exec();
}
