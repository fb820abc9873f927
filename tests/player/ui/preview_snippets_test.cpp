// The previews of the Completed and Import lists, the two timers that end a
// preview and let go of its file, and the preview's Stop button.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "platform/core/file_in_use.h"
#include "platform/media/movie_player.h"
#include "player_ui_fixture.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// Drives the preview entry points of the opening object on real sine WAV files and calls the two
// timer handlers directly instead of waiting for them. A preview passes from playing, to stopped
// with its file still held, to released, and the tests read these stages from Media(), the in-use
// check and the timers' isActive(). The name to preview travels through state(), so
// CompletedFileName or ImportFileName has to be set before the matching preview call.
class PreviewTest : public PlayerWindowTest {
  protected:
    // The folder is joined on without a separator, so source has to end in one. The returned path
    // is in the form that MediaFile() is compared with.
    QString PutCompleted(const QString& name, int ms) {
        WriteSineWav(source + "Completed/" + name, 8000, ms);
        return source + "Completed/" + name;
    }
    // Asks the program's own in-use check, while FreeForAnotherProcess asks the operating system
    // from a second process. The Stop test needs both answers.
    bool Held(const QString& path) { return IsFileInUse(path, "Standard"); }
    // Whether another process gets the file for writing at once.
    static bool FreeForAnotherProcess(const QString& path) {
        QProcess child;
        // POSIX record locks do not conflict within one process, so the question has to come from
        // a child. 'r+' opens without truncating, and LOCK_NB makes a held lock raise at once,
        // which ends the script with a non-zero exit code.
        child.start("/usr/bin/python3", {"-c",
                                         "import fcntl,sys; f=open(sys.argv[1],'r+'); "
                                         "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)",
                                         path});
        // A timeout, a crash or an interpreter that does not start all count as not free.
        return child.waitForFinished(10000) && child.exitStatus() == QProcess::NormalExit &&
               child.exitCode() == 0;
    }
};

TEST_F(PreviewTest, CompletedPreviewPlaysThenKeepsThenLetsGo) {
    const QString path = PutCompleted("a.wav", 3000);
    state().CompletedFileName = "a.wav";
    // Enabled beforehand, so that the disabled state checked at the end has to come from one of
    // the calls in between.
    window->cmdComplete->setEnabled(true);
    opening->PreviewCompletedFile();
    EXPECT_EQ(Media()->MediaFile(), path);
    EXPECT_TRUE(Media()->IsPlaying());
    EXPECT_TRUE(window->tmrPlaySnipet->isActive());
    EXPECT_TRUE(window->cmdImportCompleteSnipetStop->isEnabled());
    EXPECT_FALSE(window->cmdPlay->isEnabled());

    // The end of the snippet stops the sound but keeps the file held and starts the second timer,
    // which is what lets go of it.
    opening->tmrPlaySnipet_Timer();
    EXPECT_FALSE(Media()->IsPlaying());
    EXPECT_TRUE(Held(path));
    EXPECT_TRUE(window->tmrKeepFileInUseDelay->isActive());

    // With no job started, the end of the delay empties the player, frees the file and turns
    // Complete off.
    opening->tmrKeepFileInUseDelay_Timer();
    EXPECT_FALSE(Held(path));
    EXPECT_TRUE(Media()->MediaFile().isEmpty());
    EXPECT_FALSE(window->cmdComplete->isEnabled());
}

TEST_F(PreviewTest, SecondPreviewWithinTheDelayPlaysWhole) {
    PutCompleted("a.wav", 3000);
    const QString second = PutCompleted("b.wav", 3000);
    state().CompletedFileName = "a.wav";
    opening->PreviewCompletedFile();
    opening->tmrPlaySnipet_Timer();
    // An assertion, because the rest proves nothing unless the first preview's delay is really
    // running when the second begins.
    ASSERT_TRUE(window->tmrKeepFileInUseDelay->isActive());

    state().CompletedFileName = "b.wav";
    opening->PreviewCompletedFile();
    // The first preview's delay no longer runs to let go of this one.
    EXPECT_FALSE(window->tmrKeepFileInUseDelay->isActive());
    EXPECT_EQ(Media()->MediaFile(), second);
    EXPECT_TRUE(Media()->IsPlaying());

    const QString imported = drive.Path("Dss/3/c.wav");
    WriteSineWav(imported, 8000, 3000);
    state().DssQueueFolder = drive.Path("Dss/");
    state().ImportFileName = "c.wav";
    // Ends the second preview too, so that a delay is pending again and the import preview has one
    // to cancel.
    opening->tmrPlaySnipet_Timer();
    opening->PreviewImportFile("3");
    EXPECT_FALSE(window->tmrKeepFileInUseDelay->isActive());
    EXPECT_EQ(Media()->MediaFile(), imported);
}

TEST_F(PreviewTest, KeepDelayAfterPlayChangesNothing) {
    const QString name = PutTone(Dictation(), 2000);
    Click(name);
    opening->tmrPlaySnipet_Timer();
    // Stands for Play having been pressed during the delay. The handler may then stop its own
    // timer but must leave the loaded file, its hold and the Complete button to the job.
    state().JobStarted = true;
    window->cmdComplete->setEnabled(true);
    opening->tmrKeepFileInUseDelay_Timer();
    EXPECT_FALSE(window->tmrKeepFileInUseDelay->isActive());
    EXPECT_EQ(Media()->MediaFile(), source + name);
    EXPECT_TRUE(Held(source + name));
    EXPECT_TRUE(window->cmdComplete->isEnabled());
}

TEST_F(PreviewTest, StopEndsThePreviewAndFreesTheFileAtOnce) {
    const QString name = PutTone(Dictation(), 3000);
    // The first pass stops a preview that is still playing, the second one that has ended and is
    // in its keep delay.
    for (bool kept : {false, true}) {
        Click(name);
        if (kept) opening->tmrPlaySnipet_Timer();
        ASSERT_TRUE(Held(source + name));
        // Shows that the probe does see the player's lock; without this, the positive answer after
        // Stop could come from a probe that sees no locks.
        ASSERT_FALSE(FreeForAnotherProcess(source + name));
        window->cmdImportCompleteSnipetStop->click();
        EXPECT_TRUE(FreeForAnotherProcess(source + name)) << kept;
        EXPECT_FALSE(window->tmrPlaySnipet->isActive()) << kept;
        EXPECT_FALSE(window->tmrKeepFileInUseDelay->isActive()) << kept;
        EXPECT_FALSE(Held(source + name)) << kept;
        EXPECT_FALSE(Media()->IsPlaying()) << kept;
        EXPECT_FALSE(window->cmdImportCompleteSnipetStop->isEnabled()) << kept;
    }
}

TEST_F(PreviewTest, ImportPreviewFromTheRootOrANumberedSubFolderOnly) {
    state().DssQueueFolder = drive.Path("Dss/");
    WriteSineWav(drive.Path("Dss/a.wav"), 8000, 2000);
    WriteSineWav(drive.Path("Dss/3/a.wav"), 8000, 2000);
    // This file and Dss/a.wav lie where ".." and "3/.." would lead if they were simply joined to
    // the queue folder, so nothing being played means a refusal and not a missing file.
    WriteSineWav(drive.Path("a.wav"), 8000, 2000);
    state().ImportFileName = "a.wav";
    const struct {
        const char* subFolder;
        const char* played; // empty: nothing
    } cases[] = {{"0", "Dss/a.wav"}, {"3", "Dss/3/a.wav"}, {"..", ""}, {"3/..", ""}, {"", ""}};
    for (const auto& c : cases) {
        // Stops the previous case's preview first, so that a refused sub-folder is not judged by a
        // file left over from the case before.
        window->cmdImportCompleteSnipetStop->click();
        opening->PreviewImportFile(QString::fromLatin1(c.subFolder));
        const QString expected = *c.played ? drive.Path(c.played) : QString();
        EXPECT_EQ(Media()->MediaFile(), expected) << c.subFolder;
    }
    state().ImportFileName.clear();
    // Started by hand, since the last case loaded nothing. A request with an empty file name must
    // still end a running snippet timer.
    window->tmrPlaySnipet->start();
    opening->PreviewImportFile("0");
    EXPECT_FALSE(window->tmrPlaySnipet->isActive());
}

TEST_F(PreviewTest, UnplayablePreviewLeavesThePlayerEmpty) {
    // The file exists but holds plain text, so opening it fails after the name has been accepted;
    // no name, hold or length may remain.
    WriteOldFile(source + "Completed/bad.wav", "not a recording");
    state().CompletedFileName = "bad.wav";
    opening->PreviewCompletedFile();
    EXPECT_TRUE(Media()->MediaFile().isEmpty());
    EXPECT_FALSE(Held(source + "Completed/bad.wav"));
    EXPECT_EQ(window->lblFileLengthHMS->text(), "00:00:00");
}

TEST_F(PreviewTest, CompletedFileGoneIsToldAndTheListRebuilt) {
    Dictation d;
    d.transcriptionist = "Tess";
    d.status = "Completed";
    const QString name = d.Name();
    // One byte is enough here, because the list row does not need a playable recording.
    WriteOldFile(source + "Completed/" + name, "x");
    completed->RefreshCompletedWorkList();
    ASSERT_EQ(window->listViewCompleted->topLevelItemCount(), 1);
    // Removed after the list was built, so the row is stale when it is clicked, as when another
    // user takes the file.
    QFile::remove(source + "Completed/" + name);
    emit window->listViewCompleted->itemClicked(window->listViewCompleted->topLevelItem(0), 0);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - File Not Available");
    EXPECT_EQ(dialogs.shown()[0].text, "The selected file has been returned to the Available "
                                       "Work list or deleted by another user.");
    EXPECT_EQ(window->listViewCompleted->topLevelItemCount(), 0);
    EXPECT_TRUE(state().CompletedFileName.isEmpty());
    EXPECT_TRUE(window->lblCompleted->text().startsWith("COMPLETED:     0     "));
    for (QPushButton* b :
         {window->cmdMoveToQueue, window->cmdDeleteOneCompleted, window->cmdDeleteAllCompleted,
          window->cmdPrintAvailableCompletedList[1]})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

} // namespace
} // namespace velmora::test
