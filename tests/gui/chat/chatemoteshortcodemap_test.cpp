/*
 * Pins the table returned by chatEmoteShortcodeMap, which maps names without colons to emoji
 * strings. Two tests walk the full table and compare totals for key form and value shape, a third
 * counts shared values, and the rest look up chosen names and texts that must miss. The totals
 * depend on each other, so adding or removing one row changes numbers in several tests. Expected
 * values are built from code points, which keeps invisible joiners and selectors readable in the
 * source.
 */
#include "gui/qt/chat/chatemoteshortcodemap.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <map>

namespace {

// The size is passed because an initializer list has no terminating zero, which fromUcs4 would
// otherwise search for. Points above 0xFFFF become two UTF-16 units in the result.
QString cps(std::initializer_list<char32_t> points)
{
    return QString::fromUcs4(points.begin(), qsizetype(points.size()));
}

// Takes capital letters A to Z. For G and B the offsets are 6 and 1, giving 0x1F1EC and 0x1F1E7,
// the regional indicator pair of one flag.
QString flag(char a, char b)
{
    return cps({char32_t(0x1F1E6 + (a - 'A')), char32_t(0x1F1E6 + (b - 'A'))});
}

QList<uint> codePoints(const QString &s)
{
    return s.toUcs4();
}

} // namespace

TEST(ChatEmoteShortcodeMap, KeysAreTheFixedSetInCodeUnitOrder)
{
    const auto &map = chatEmoteShortcodeMap();
    EXPECT_EQ(map.size(), 1915);
    QStringList keys = map.keys();
    // Sorting frees the first, last and list comparisons from the container's own order. Plus is
    // 0x2B and minus 0x2D, both below the digits and letters, so +1 leads.
    keys.sort(Qt::CaseSensitive);
    EXPECT_EQ(keys.first(), "+1");
    EXPECT_EQ(keys.last(), "zzz");

    const QRegularExpression keyPattern("^[a-z0-9_+-]{1,40}$");
    QStringList oneLetter, longest, withSign;
    for (const QString &k : keys) {
        EXPECT_TRUE(keyPattern.match(k).hasMatch()) << k.toStdString();
        if (k.size() == 1)
            oneLetter << k;
        if (k.size() == 40)
            longest << k;
        if (k.contains('+') || k.contains('-'))
            withSign << k;
    }
    EXPECT_EQ(oneLetter, QStringList({"a", "b", "m", "o", "v", "x"}));
    EXPECT_EQ(longest, QStringList({"hand_with_index_finger_and_thumb_crossed"}));
    EXPECT_EQ(withSign, QStringList({"+1", "-1", "e-mail", "non-potable_water", "t-rex"}));
    // Same object on every call.
    EXPECT_EQ(&chatEmoteShortcodeMap(), &map);
}

TEST(ChatEmoteShortcodeMap, ValueShapesMatchTheirCounts)
{
    const auto &map = chatEmoteShortcodeMap();
    std::map<int, int> byLength;
    int bmpSingles = 0, withFe0f = 0, flags = 0, keycaps = 0, zwj = 0, zwjWithFe0f = 0, skinTones = 0;
    int maxUnits = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QList<uint> p = codePoints(it.value());
        ++byLength[int(p.size())];
        maxUnits = std::max(maxUnits, int(it.value().size()));
        if (p.size() == 1 && p[0] <= 0xFFFF)
            ++bmpSingles;
        const bool hasFe0f = p.contains(0xFE0F);
        withFe0f += hasFe0f;
        if (p.size() == 2 && p[0] >= 0x1F1E6 && p[0] <= 0x1F1FF && p[1] >= 0x1F1E6 && p[1] <= 0x1F1FF)
            ++flags;
        if (p.size() == 3 && p[2] == 0x20E3)
            ++keycaps;
        if (p.contains(0x200D)) {
            ++zwj;
            zwjWithFe0f += hasFe0f;
        }
        for (uint c : p)
            skinTones += (c >= 0x1F3FB && c <= 0x1F3FF);
    }
    // The buckets add up to the 1915 rows. All 260 two-point values are flags, so none is a symbol
    // followed by FE0F alone. Of the 145 values with FE0F, 133 are joined sequences, which leaves
    // 12, the same as the number of keycaps.
    const std::map<int, int> expected{{1, 1412}, {2, 260}, {3, 85}, {4, 115}, {5, 25}, {6, 3}, {7, 12}, {8, 3}};
    EXPECT_EQ(byLength, expected);
    EXPECT_EQ(bmpSingles, 175);
    EXPECT_EQ(flags, 260);
    EXPECT_EQ(keycaps, 12);
    EXPECT_EQ(zwj, 228);
    EXPECT_EQ(withFe0f, 145);
    EXPECT_EQ(zwjWithFe0f, 133);
    EXPECT_EQ(skinTones, 0);
    // England reaches this with 7 points of 2 units each, while the 8-point kiss needs just 11.
    EXPECT_EQ(maxUnits, 14);
}

TEST(ChatEmoteShortcodeMap, AliasesShareOneValue)
{
    const auto &map = chatEmoteShortcodeMap();
    QHash<QString, int> keysPerValue;
    for (const QString &v : map)
        ++keysPerValue[v];
    // 1915 keys, less 39 for the pairs and 2 for each of the 3 triples, leave 1870 distinct
    // values.
    EXPECT_EQ(keysPerValue.size(), 1870);
    std::map<int, int> groups;
    for (int n : keysPerValue)
        if (n > 1)
            ++groups[n];
    EXPECT_EQ(groups, (std::map<int, int>{{2, 39}, {3, 3}}));

    const std::vector<QStringList> same{
        {"thumbsup", "+1"}, {"gb", "uk"}, {"eu", "european_union"}, {"hankey", "poop", "shit"},
        {"bride_with_veil", "woman_with_veil"}, {"slight_smile", "slightly_smiling_face"},
        {"clown", "clown_face"}, {"mandarin", "orange", "tangerine"}};
    for (const QStringList &group : same)
        for (const QString &k : group)
            EXPECT_EQ(map.value(k), map.value(group.first())) << k.toStdString();
    EXPECT_EQ(map.value("gb"), flag('G', 'B'));
    EXPECT_EQ(map.value("eu"), flag('E', 'U'));
    EXPECT_EQ(map.value("united_nations"), flag('U', 'N'));
}

TEST(ChatEmoteShortcodeMap, SelectedRowsHaveTheirExactSequences)
{
    const auto &map = chatEmoteShortcodeMap();
    // A plain heart is stored without FE0F, while the same heart inside a joined sequence carries
    // it.
    const std::vector<std::pair<QString, QString>> rows{
        {"a", cps({0x1F170})},
        {"heart", cps({0x2764})},
        {"airplane", cps({0x2708})},
        {"m", cps({0x24C2})},
        {"abacus", cps({0x1F9EE})},
        {"t-rex", cps({0x1F996})},
        {"shaking_face", cps({0x1FAE8})},
        {"khanda", cps({0x1FAAF})},
        {"thumbsup", cps({0x1F44D})},
        {"zero", cps({0x30, 0xFE0F, 0x20E3})},
        {"hash", cps({0x23, 0xFE0F, 0x20E3})},
        {"england", cps({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F})},
        {"couplekiss_man_woman", cps({0x1F469, 0x200D, 0x2764, 0xFE0F, 0x200D, 0x1F48B, 0x200D, 0x1F468})},
        {"couple_with_heart_woman_man", cps({0x1F469, 0x200D, 0x2764, 0xFE0F, 0x200D, 0x1F468})},
        {"bride_with_veil", cps({0x1F470, 0x200D, 0x2640, 0xFE0F})},
        {"person_with_veil", cps({0x1F470})},
        {"basketball_man", cps({0x26F9, 0xFE0F, 0x200D, 0x2642, 0xFE0F})},
        {"slight_smile", cps({0x1F642})},
    };
    for (const auto &[key, value] : rows)
        EXPECT_EQ(map.value(key), value) << key.toStdString();
    for (const char *key : {"england", "scotland", "wales"})
        EXPECT_EQ(map.value(key).size(), 14) << key;
    EXPECT_FALSE(map.contains("couplekiss_woman_man"));
}

TEST(ChatEmoteShortcodeMap, NonKeysFindNothing)
{
    const auto &map = chatEmoteShortcodeMap();
    // The misses cover case, surrounding colons, the empty string, a blank and one character more
    // than the 40 of the longest key. A caller has to strip the colons before a lookup.
    for (const QString &text : {QString("Thumbsup"), QString(":thumbsup:"), QString(), QString("thumbs up"),
                                QString(41, 'a'), QString("hand_with_index_finger_and_thumb_crossedx")})
        EXPECT_FALSE(map.contains(text)) << text.toStdString();
    for (const char *key : {"a", "b", "m", "o", "v", "x"})
        EXPECT_TRUE(map.contains(key)) << key;
}
