// Enlarge/Shrink, Snapshot and the status bar's clicks, on a real main window
// on the offscreen platform with the real player on null outputs.
#include "player/ui/video_controls.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <optional>

#include "platform/media/media_fixture.h"
#include "platform/media/movie_player.h"
#include "settings/general_settings.h"
#include "shell/main_window_fixture.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// Runs VideoControls on a real main window with a real MoviePlayer and checks the enlarged layout,
// the snapshot and the status bar's clicks. Tests start an action by a button click, a status bar
// signal or a direct call of the handler, then read the result from the window, the files on the
// temporary drive, the dialogs or what the hooks recorded. The save dialog is replaced by a hook
// that stores the request and returns answer, so a test that wants a file sets answer first; left
// unset, it acts as Cancel.
class VideoControlsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MediaOutputs null;
        null.audio = null.video = QStringLiteral("null");
        owned = std::make_unique<MoviePlayer>(null);
        player = owned.get();
        // A fixed time makes the proposed names predictable: this one appears in them as "Date 05
        // 04 2010 Time 09 03 07".
        clock.SetNow(QDateTime(QDate(2010, 5, 4), QTime(9, 3, 7)));
        QDir().mkpath(programFolder + QStringLiteral("/Snapshots"));
        VideoControlsHooks hooks;
        hooks.pressStop = [this] { ++stops; };
        hooks.askSaveFileName = [this](const SaveFileRequest& r) {
            // Stored before the answer is given, so a proposed name can be checked even when the
            // dialog is cancelled.
            asked.push_back(r);
            return answer;
        };
        hooks.setClipboard = [this](const QString& text) { clipboard << text; };
        video = std::make_unique<VideoControls>(programFolder, state(), settings(), clock, dialogs,
                                                player, *window, hooks);
    }
    void TearDown() override {
        // The reverse of the order in SetUp: the controls hold a bare pointer to the player, and
        // both were built on the base fixture's window.
        video.reset();
        owned.reset();
        MainWindowTest::TearDown();
    }
    // The layout items that Enlarge/Shrink switches.
    struct Layout {
        QString caption;
        // Width, height and the two button positions are in twips, picture is in pixels, and scale
        // is a percentage of the clip's own size.
        int width, height, scale;
        QPoint picture;
        int sizeLeft, snapshotLeft;
    };
    // Reads the live widgets into a copy that later changes leave alone. The values are listed in
    // the order of the fields, so the two have to change together.
    Layout Now() const {
        return {window->cmdVideoSize->text(),
                window->WidthTwips(),
                window->HeightTwips(),
                player->VideoScaleX(),
                window->MoviePlayer1->pos(),
                PixelsToTwips(window->cmdVideoSize->x()),
                PixelsToTwips(window->cmdVideoSnapshot->x())};
    }
    // Twip values pass through whole pixels and may differ by one pixel, or 15 twips; the caption,
    // the scale and the pixel position have to match exactly.
    void ExpectSame(const Layout& a, const Layout& b) {
        EXPECT_EQ(a.caption, b.caption);
        EXPECT_NEAR(a.width, b.width, 15);
        EXPECT_NEAR(a.height, b.height, 15);
        EXPECT_EQ(a.scale, b.scale);
        EXPECT_EQ(a.picture, b.picture);
        EXPECT_NEAR(a.sizeLeft, b.sizeLeft, 15);
        EXPECT_NEAR(a.snapshotLeft, b.snapshotLeft, 15);
    }
    QString OpenClip(const char* name) {
        const QString path = drive.Path(name);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the path.
        EXPECT_TRUE(WriteTestVideo(path, 64, 48, 10, 10, Qt::red));
        EXPECT_TRUE(player->SetMediaFile(path));
        // The snapshot of a review-only file takes its name from this path, so it is set along
        // with the player's file.
        state().CurrentFilePath = path;
        return path;
    }

    std::unique_ptr<MoviePlayer> owned;
    MoviePlayer* player = nullptr;
    int stops = 0;
    std::vector<SaveFileRequest> asked;
    std::optional<QString> answer;
    QStringList clipboard;
    std::unique_ptr<VideoControls> video;
};

TEST_F(VideoControlsTest, TwoPressesOfEnlargeRestoreTheLayout) {
    window->show();
    // Different from the enlarged width of 14750, so that both the widening and the way back can
    // be seen.
    window->SetWidthTwips(12000);
    window->SetHeightTwips(state().MainWindowHeight);
    const Layout before = Now();
    window->cmdVideoSize->click();
    EXPECT_TRUE(state().VideoEnlarged);
    const Layout enlarged = Now();
    EXPECT_EQ(enlarged.caption, QStringLiteral("Shrink"));
    EXPECT_NEAR(enlarged.width, 14750, 15);
    EXPECT_NEAR(enlarged.height, state().MainWindowHeight, 15);
    EXPECT_EQ(enlarged.scale, 330);
    // Given in twips and compared in pixels. The negative top puts the picture 16 pixels above its
    // parent's edge, as 240 / 15 = 16.
    EXPECT_EQ(enlarged.picture, QPoint(TwipsToPixels(9500), TwipsToPixels(-240)));
    EXPECT_NEAR(enlarged.sizeLeft, 10900, 15);
    EXPECT_NEAR(enlarged.snapshotLeft, 12040, 15);
    window->cmdVideoSize->click();
    EXPECT_FALSE(state().VideoEnlarged);
    ExpectSame(Now(), before);
    // ExpectSame only shows that the second press undid the first; this pins the place from which
    // both started.
    EXPECT_EQ(before.picture, QPoint(TwipsToPixels(9600), 0));
}

TEST_F(VideoControlsTest, ThePictureFollowsTheVideoScale) {
    OpenClip("clip.avi");
    video->ShowPicture(*player);
    auto* picture =
        window->MoviePlayer1->findChild<QWidget*>(QStringLiteral("MoviePlayer1Picture"));
    ASSERT_NE(picture, nullptr);
    // Integer division drops the fraction: 64 * 130 / 100 = 83 and 48 * 130 / 100 = 62. At 330 the
    // size becomes 211 by 158.
    EXPECT_EQ(picture->size(), QSize(64 * 130 / 100, 48 * 130 / 100));
    // ShowPicture is not called again: the picture already on show has to change size with the
    // scale.
    video->cmdVideoSize_Click();
    EXPECT_EQ(picture->size(), QSize(64 * 330 / 100, 48 * 330 / 100));
}

TEST_F(VideoControlsTest, EnlargedDuringAJobIsLowerAndStaysWhereItIs) {
    state().JobStarted = true;
    window->SetWidthTwips(12000);
    window->show();
    // Moved after showing, and the position is read back below, so the test compares with where
    // the window really stands.
    window->MoveTwips(300, 600);
    const int left = window->LeftTwips();
    video->cmdVideoSize_Click();
    EXPECT_NEAR(window->HeightTwips(), state().MainWindowHeight - 1400, 15);
    EXPECT_EQ(window->LeftTwips(), left);
}

TEST_F(VideoControlsTest, SnapshotProposesItsNameAndSavesWhereTheDialogSays) {
    OpenClip("clip.avi");
    // The author's name begins the proposed name, and the colons of the position label below turn
    // into spaces in it.
    state().DemographicFields.AuthorName = QStringLiteral("John-Smith");
    window->lblFilePositionHMS->setText(QStringLiteral("00:01:23"));
    // The user picks another name in another folder.
    const QString chosen = drive.Path("Elsewhere/my shot.bmp");
    QDir().mkpath(drive.Path("Elsewhere"));
    answer = chosen;
    window->cmdVideoSnapshot->click();
    // Taking a snapshot presses Stop once.
    EXPECT_EQ(stops, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Save snapshot of video"));
    EXPECT_EQ(asked[0].defaultSuffix, QStringLiteral("bmp"));
    EXPECT_EQ(asked[0].folder, programFolder + QStringLiteral("/Snapshots/"));
    EXPECT_EQ(
        asked[0].fileName,
        QStringLiteral("John-Smith Date 05 04 2010 Time 09 03 07 File Position 00 01 23.bmp"));
    QImage shot;
    // Naming the format makes Qt decode the content as BMP, whatever the suffix. The size checked
    // next is the clip's own 64 by 48, not the scaled one on the screen.
    ASSERT_TRUE(shot.load(chosen, "BMP"));
    EXPECT_EQ(shot.size(), QSize(64, 48));
    // The proposed folder is a suggestion: once the user has chosen another, nothing may be
    // written here.
    EXPECT_TRUE(QDir(programFolder + QStringLiteral("/Snapshots")).isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(VideoControlsTest, ReviewOnlyFileIsNamedByItsOwnName) {
    OpenClip("clip.take2.avi");
    // Switches the first part of the name from the author to the file's own name, whose dots
    // become hyphens. No answer is set, so the dialog is cancelled, but its request has been
    // recorded.
    state().ReviewOnlyPlayback = true;
    window->lblFilePositionHMS->setText(QStringLiteral("00:00:05"));
    video->cmdVideoSnapshot_Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].fileName.startsWith(QStringLiteral("clip-take2-avi Date ")));
}

TEST_F(VideoControlsTest, CancelSavesNothingAndSaysNothing) {
    OpenClip("clip.avi");
    answer = std::nullopt;
    video->cmdVideoSnapshot_Click();
    EXPECT_TRUE(QDir(programFolder + QStringLiteral("/Snapshots")).isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A picture that cannot be written is told; an audio file has no picture,
// and its snapshot saves nothing and says nothing.
TEST_F(VideoControlsTest, AFrameThatCannotBeSavedIsToldOnlyForAPicture) {
    struct Case {
        bool video;
        // The first target fails because its folder does not exist. The second lies in a folder
        // that does, so there the missing file is due to the audio having no picture.
        const char* target;
    } cases[] = {{true, "No Such Folder/shot.bmp"}, {false, "shot.bmp"}};
    for (const Case& c : cases) {
        if (c.video) {
            OpenClip("clip.avi");
        } else {
            const QString wav = drive.Path("audio.wav");
            WriteSineWav(wav, 8000, 2000);
            ASSERT_TRUE(player->SetMediaFile(wav));
        }
        const QString target = drive.Path(c.target);
        answer = target;
        // The record of dialogs grows across the cases, so the number is compared with the count
        // before the snapshot.
        const qsizetype before = dialogs.shown().size();
        video->cmdVideoSnapshot_Click();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.target;
        ASSERT_EQ(dialogs.shown().size(), before + (c.video ? 1 : 0)) << c.target;
        if (!c.video) continue;
        EXPECT_EQ(dialogs.shown().last().title, QStringLiteral("Velmora - Snapshot"));
        EXPECT_TRUE(dialogs.shown().last().text.contains(target));
    }
}

// A copy needs both a started job and an author text that is a person's name; each refusing case
// breaks one of the two conditions.
struct ClickCase {
    bool job;
    const char* author;
    bool copied;
};

TEST_F(VideoControlsTest, StatusBarClickCopiesTheReferenceOfADictationInAJob) {
    const ClickCase cases[] = {
        {true, "John Smith", true},
        {false, "John Smith", false},
        {true, "a media file name past 14", false},
    };
    state().DemographicFields.Reference = QStringLiteral("Case 7");
    for (const ClickCase& c : cases) {
        clipboard.clear();
        state().JobStarted = c.job;
        state().AuthorDisplayName = QString::fromUtf8(c.author);
        emit window->StatusBar1->PanelClick(3);
        // Compares the whole list, so a reference copied twice would fail too.
        EXPECT_EQ(clipboard, c.copied ? QStringList{QStringLiteral("Case 7")} : QStringList())
            << c.author;
    }
}

TEST_F(VideoControlsTest, StatusBarDoubleClickCopiesTheDescription) {
    // An empty panel is left out together with its comma, as the case without a priority shows.
    // For a media file just the first panel and the length remain.
    struct Case {
        const char* author;
        const char* priority;
        const char* expected;
    } cases[] = {
        {"John Smith", "P",
         "1234, P, John Smith, Cardiology, Letter, Ref: X, 05/04/2010 09:03, "
         "Length: 00:01:35"},
        {"John Smith", "",
         "1234, John Smith, Cardiology, Letter, Ref: X, 05/04/2010 09:03, "
         "Length: 00:01:35"},
        {"a media file name past 14", "P", "1234, Length: 00:01:35"},
    };
    state().JobStarted = true;
    window->lblFileLengthHMS->setText(QStringLiteral("00:01:35"));
    // Texts for panels 1 to 7 in order. Panel 2 is empty here because each case puts its own
    // priority there.
    const char* texts[] = {"1234",   "",       "John Smith", "Cardiology",
                           "Letter", "Ref: X", "05/04/2010"};
    for (int p = 1; p <= 7; ++p)
        window->SetStatusPanelText(p, QString::fromUtf8(texts[p - 1]));
    // The panel shows the date alone, while its tip also has the time. The expected text contains
    // 09:03, so the description has to take the tip.
    window->StatusBar1->SetPanelToolTip(7, QStringLiteral("05/04/2010 09:03"));
    for (const auto& c : cases) {
        clipboard.clear();
        state().AuthorDisplayName = QString::fromUtf8(c.author);
        window->SetStatusPanelText(2, QString::fromUtf8(c.priority));
        // Panel 5 shows "Letter", yet the whole description is copied.
        emit window->StatusBar1->PanelDblClick(5);
        EXPECT_EQ(clipboard, QStringList{QString::fromUtf8(c.expected)}) << c.author;
    }
    // The same double click outside a job copies nothing.
    state().JobStarted = false;
    clipboard.clear();
    emit window->StatusBar1->PanelDblClick(5);
    EXPECT_TRUE(clipboard.isEmpty());
}

TEST_F(VideoControlsTest, DoubleClicksDuringTheAdjustmentStepTheHeight) {
    window->show();
    state().JobStarted = true;
    // While this prompt is the current file, a double click steps the height and does not copy,
    // even though a job is started.
    state().CurrentFilePath = programFolder + QStringLiteral("/Prompts/StatusBarAdjustment.wav");
    // 999 is not a height of the cycle, so the first double click restarts at 500 and the second
    // moves on to 525. The window follows at once, as its frame height plus the new value.
    settings().TitleBarHeight = QStringLiteral("999");
    for (const int expected : {500, 525}) {
        emit window->StatusBar1->PanelDblClick(1);
        EXPECT_EQ(settings().TitleBarHeight, QString::number(expected));
        EXPECT_NEAR(window->HeightTwips(), window->PlayerFrameHeightTwips() + expected, 15);
    }
    EXPECT_TRUE(clipboard.isEmpty());
}

} // namespace
} // namespace velmora::test
