#include "gui/qt/chat/chatemoteshortcodemap.h"

namespace {

struct ShortcodeRow {
    const char16_t *key;
    qsizetype keyLength;
    qsizetype pointCount;
    char32_t points[8];
};

// Made at build time by tools/gen_emoji_shortcodes.py.
const ShortcodeRow shortcodeRows[] = {
#include "chat/emojishortcoderows.inc"
};

QHash<QString, QString> buildShortcodeMap()
{
    QHash<QString, QString> shortcodes;
    // More room than rows, so that the insertions never rehash.
    shortcodes.reserve(2048);
    for (const ShortcodeRow &row : shortcodeRows) {
        // The keys are static literals: wrap them without copying.
        shortcodes.insert(QString::fromRawData(reinterpret_cast<const QChar *>(row.key), row.keyLength),
                          QString::fromUcs4(row.points, row.pointCount));
    }
    return shortcodes;
}

} // namespace

const QHash<QString, QString> &chatEmoteShortcodeMap()
{
    static const QHash<QString, QString> shortcodes = buildShortcodeMap();
    return shortcodes;
}
