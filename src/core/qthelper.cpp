#include "core/qthelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <cstring>

namespace {

// Texts end at their first NUL, as C strings would.
QByteArray upToNul(const std::string &s)
{
    return QByteArray(s.c_str(), static_cast<qsizetype>(std::strlen(s.c_str())));
}

std::string toStdUpToNul(const QByteArray &bytes)
{
    return std::string(bytes.constData(), std::strlen(bytes.constData()));
}

// The folder of the running program. Without an application object Qt cannot tell, so
// the kernel's link to the executable answers instead of an empty path.
QString applicationDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

std::string QtHelper::stringToUtf8(const std::string &myString)
{
    return toStdUpToNul(QString::fromLocal8Bit(upToNul(myString)).toUtf8());
}

std::string QtHelper::stringFromUtf8(const std::string &myString)
{
    return toStdUpToNul(QString::fromUtf8(upToNul(myString)).toLocal8Bit());
}

std::string QtHelper::getDefaultLanguage()
{
    return QLocale::system().name().toUtf8().toStdString();
}

std::string QtHelper::getDataPathStdString(const char * /*appPath*/)
{
    QString path = applicationDir();
    static const QRegularExpression bundle(QStringLiteral("Contents/MacOS/?$"));
    if (bundle.match(path).hasMatch())
        path += QStringLiteral("/../Resources/data/");
    else
        path += QStringLiteral("/data/");
    path = QDir::cleanPath(path) + QLatin1Char('/');
    return path.toUtf8().toStdString();
}
