#pragma once

#include <QDesktopServices>
#include <QUrl>

// Links in texts written by other people or read from files open only when they are web
// pages: a file, script or program address could reach into the user's own machine.
inline bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

inline void openWebLink(const QUrl &url)
{
    if (isWebLink(url))
        QDesktopServices::openUrl(url);
}
