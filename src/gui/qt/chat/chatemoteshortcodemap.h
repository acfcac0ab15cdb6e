#ifndef CHATEMOTESHORTCODEMAP_H
#define CHATEMOTESHORTCODEMAP_H

#include <QHash>
#include <QString>

// The process-wide table from emoji shortcode (the name between the colons, such as
// "thumbsup") to the emoji it stands for. Built on first use, then read-only.
const QHash<QString, QString> &chatEmoteShortcodeMap();

#endif
