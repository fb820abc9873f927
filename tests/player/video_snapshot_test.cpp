// The proposed snapshot name and the mini-player height cycle.
#include "player/video_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::test {
namespace {

// Checks two functions that work from their arguments alone: one builds a snapshot's file name
// from its parts, the other gives the title bar height that follows a given one. The name cases
// hold the time and the position label fixed, so only the leading part varies. The height test
// feeds each result back in, because the cycle's place is carried by the value itself.
struct NameCase {
    bool reviewOnly;
    const char* path;
    const char* author;
    const char* expectedNamePart;
};

TEST(SnapshotFileNameTest, NamePartByKindOfFile) {
    // A review-only file is named from its path, after the last separator of either kind, and the
    // author is ignored; otherwise the author is used and the path ignored. In the last case the
    // five characters ?"<>| in a row become five hyphens: they are replaced one for one, not
    // merged.
    const NameCase cases[] = {
        {false, "/drive/InQueue/x.wav", "John-Smith", "John-Smith"},
        {true, "/drive/Media/clip.take2.avi", "ignored", "clip-take2-avi"},
        {true, "C:\\Media\\clip.take2.avi", "ignored", "clip-take2-avi"},
        // Without a separator: the first 20 characters.
        {true, "abcdefghijklmnopqrstuvwxyz.avi", "", "abcdefghijklmnopqrst"},
        // Eleven dots or colons: the first ten replaced, the last kept.
        {false, "", "a.b.c.d.e.f.g.h.i.j.k.l", "a-b-c-d-e-f-g-h-i-j-k.l"},
        {false, "", "a:b:c:d:e:f:g:h:i:j:k:l", "a-b-c-d-e-f-g-h-i-j-k:l"},
        {false, "", "a.b:c.d", "a-b-c-d"},
        // A separator would make the name a path: eleven of each all go, as
        // every character a file name cannot hold.
        {false, "", "a/b/c/d/e/f/g/h/i/j/k/l", "a-b-c-d-e-f-g-h-i-j-k-l"},
        {false, "", "a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l", "a-b-c-d-e-f-g-h-i-j-k-l"},
        {false, "", "x:y\\z/w*q?\"<>|e", "x-y-z-w-q-----e"},
    };
    for (const NameCase& c : cases) {
        // New parts for each case, so nothing carries over from the case before.
        SnapshotNameParts parts;
        parts.reviewOnly = c.reviewOnly;
        parts.currentFilePath = QString::fromUtf8(c.path);
        parts.authorName = QString::fromUtf8(c.author);
        parts.now = QDateTime(QDate(2010, 5, 4), QTime(9, 3, 7));
        parts.positionLabel = QStringLiteral("00:01:23");
        EXPECT_EQ(SnapshotFileName(parts),
                  QString::fromUtf8(c.expectedNamePart) +
                      QStringLiteral(" Date 05 04 2010 Time 09 03 07 File Position 00 01 23.bmp"))
            << c.path << " " << c.author;
    }
}

TEST(SnapshotFileNameTest, AfternoonHoursCountTo23) {
    SnapshotNameParts parts;
    parts.authorName = QStringLiteral("Ann");
    // The month comes before the day in the name, and 23 is kept as the hour with no AM or PM.
    parts.now = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58));
    parts.positionLabel = QStringLiteral("12:34:56");
    EXPECT_EQ(SnapshotFileName(parts),
              QStringLiteral("Ann Date 12 31 2026 Time 23 59 58 File Position 12 34 56.bmp"));
}

TEST(TitleBarHeightCycleTest, UpAndDownFromOutsideTheTable) {
    std::vector<int> seen;
    int value = 999;
    // 22 steps cover the whole cycle: 999 restarts at 500, then up to 600, down to 300 and up
    // again to 450. Values on the way down are one less than those on the way up, such as 574
    // against 575, so a height alone tells the direction.
    for (int i = 0; i < 22; ++i)
        seen.push_back(value = NextTitleBarHeight(value));
    EXPECT_EQ(seen, (std::vector<int>{500, 525, 550, 575, 600, 574, 549, 499, 474, 449, 424,
                                      399, 374, 349, 324, 300, 325, 350, 375, 400, 425, 450}));
}

TEST(TitleBarHeightCycleTest, ValuesOffTheCycleRestartAt500) {
    // 524 restarts because the way down goes from 549 straight to 499; the values beside the two
    // ends, 299, 301 and 601, restart too.
    for (const int value : {0, 299, 301, 524, 601, 625, 999, -25})
        EXPECT_EQ(NextTitleBarHeight(value), 500) << value;
}

} // namespace
} // namespace velmora::test
