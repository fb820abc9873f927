// Stream Work from Media in a real main window with the real player on null
// outputs.
#include "import/ui/media_stream.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "jobs/email_alert.h"
#include "jobs/record_items.h"
#include "platform/media/movie_player.h"
#include "player/player_services.h"
#include "shell/main_window_fixture.h"
#include "shell/status_panel_bar.h"
#include "support/wav_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {
namespace {

// A listening socket on the loopback address that counts who connected.
class LoopbackListener {
  public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
    // reads it back. If any step fails, port_ stays 0, which the test must check before using it;
    // the destructor still closes a socket that was opened.
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    // True when a connection has come in (the kernel completes it unasked).
    bool WasReached() const {
        // The socket is non-blocking, so an empty queue gives -1 at once instead of waiting. A
        // successful call takes one connection off the queue, so a second call answers for the
        // next one.
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return false;
        ::close(peer);
        return true;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Runs MediaStream against the window from the base fixture and a PlayerServices on null outputs.
// Pressing play and applying levels go to recording hooks, so a test sees the state that streaming
// itself leaves behind, before any playback changes it.
class MediaStreamTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would work on a half-built fixture.
        if (HasFatalFailure()) return;
        media = drive.Path("Card/");
        status = drive.Path("Status/");
        for (const QString& f : {media, status, EmailAlertFolder()})
            QDir().mkpath(f);
        // With the status folder and the alert settings filled in, a successful stream leaves both
        // a status record and an alert, and the tests can also show that a refused file leaves
        // none.
        state().StatusReportFolder1 = status;
        state().AlertProgramPresent = true;
        state().AlertOnStream = true;
        state().AlertToAddress = QStringLiteral("office@example.org");
        // A stale length that matches none of the test files. If a record were written before the
        // new length was stored, it would carry this text.
        state().CurrentLengthText = QStringLiteral("00:09:09");
        MediaOutputs null;
        null.audio = null.video = QStringLiteral("null");
        player = std::make_unique<PlayerServices>(programFolder, state(), settings(), slot, null);
        player->OpenPlayerEngine();
        MediaStreamHooks hooks;
        hooks.applyPlaybackLevels = [this] { calls << "ApplyLevels"; };
        // Keeps the path the player holds at the moment of the press, which proves that the file
        // was loaded before play was asked for.
        hooks.pressPlay = [this] {
            calls << "Play";
            fileAtPlay = player->Player()->MediaFile();
        };
        stream = std::make_unique<MediaStream>(programFolder, state(), settings(), clock, dialogs,
                                               *player, *window, std::move(hooks));
    }
    // The stream was built with references to the player and the window, so it goes first, then
    // the player, and the base fixture is torn down last.
    void TearDown() override {
        stream.reset();
        player.reset();
        MainWindowTest::TearDown();
    }

    // The answer has to be queued before the call that opens the dialog. An empty path plays the
    // part of Cancel.
    void StreamChoosing(const QString& path) {
        dialogs.AnswerFile(path);
        stream->StreamWorkFromMedia(MediaStream::kDialogMode);
    }
    QString Tone(const QString& name, int ms) {
        WriteSineWav(media + name, 8000, ms);
        MakeOld(media + name);
        return media + name;
    }
    // Flattens a folder into one list: files in name order, one entry per record line, each split
    // into its items. A folder without files gives an empty list.
    QList<QByteArrayList> Records(const QString& folder) const {
        QList<QByteArrayList> out;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            for (const QByteArray& line : RecordLines(ReadAll(folder + '/' + name)))
                out << RecordItems(line);
        return out;
    }
    bool PlayerHolds(const QString& path) const { return player->Player()->MediaFile() == path; }

    QString media;
    QString status;
    MoviePlayer* slot = nullptr;
    std::unique_ptr<PlayerServices> player;
    std::unique_ptr<MediaStream> stream;
    QStringList calls;
    QString fileAtPlay;
};

TEST_F(MediaStreamTest, CancelDoesNothing) {
    window->frameCompleted->show();
    window->frameInQueue->hide();
    window->SetWidthTwips(11000);
    // Read back instead of assuming 11000, since the window may not hold a width in twips exactly.
    const int width = window->WidthTwips();
    state().LastStreamFolder = media;
    state().CurrentFilePath = QStringLiteral("/before.wav");
    StreamChoosing(QString());
    ASSERT_EQ(dialogs.fileDialogs().size(), 1);
    EXPECT_EQ(dialogs.fileDialogs()[0].title, "Stream Work from Media");
    EXPECT_EQ(dialogs.fileDialogs()[0].startFolder, media);
    // The current path is cleared even on Cancel, unlike the frames, the width and the remembered
    // folder.
    EXPECT_TRUE(state().CurrentFilePath.isEmpty());
    EXPECT_FALSE(window->frameCompleted->isHidden());
    EXPECT_TRUE(window->frameInQueue->isHidden());
    EXPECT_EQ(window->WidthTwips(), width);
    EXPECT_EQ(state().LastStreamFolder, media);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The window width follows the kind of file; .m4a and .vox are refused.
TEST_F(MediaStreamTest, KindTable) {
    struct Case {
        const char* name;
        bool enlarged;
        // Expected width in twips. Enlarging matters for video alone: a video file gets 12000, or
        // 14750 when enlarged, while k.wav stays at 9330 although the flag is set.
        int width;
        const char* refusal; // null: not refused
    } cases[] = {
        {"a.m4a", false, 9330,
         "To STREAM files with the .m4a file extenstion, rename them to .m4v first.  Or if you "
         "IMPORT .m4a files that will be done automatically."},
        {"b.VOX", false, 9330, "The selected file is not a supported file type."},
        {"c.M4V", false, 12000, nullptr},
        {"d.amr", false, 12000, nullptr},
        {"e.rm", false, 12000, nullptr},
        {"f.qt", false, 12000, nullptr},
        {"g.dv", false, 12000, nullptr},
        {"h.mp3", false, 9330, nullptr},
        {"i.wav", false, 9330, nullptr},
        {"j.avi", true, 14750, nullptr},
        {"k.wav", true, 9330, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing here can be played: past the size a kind that is not
        // refused is told it cannot be played.
        WriteOldFile(media + c.name, "no media");
        // Gives the player a real file first, so that an empty MediaFile after a refusal shows a
        // release and not merely a player that never held anything.
        ASSERT_TRUE(player->Player()->SetMediaFile(Tone("held.wav", 500)));
        state().VideoEnlarged = c.enlarged;
        // 5000 is none of the expected widths, so a row cannot pass on the width left by the row
        // before it.
        window->SetWidthTwips(5000);
        // Boxes pile up over the rows, so each row checks that exactly one was added.
        const int boxes = int(dialogs.shown().size());
        StreamChoosing(media + c.name);
        // Twips are 1/1440 inch, so at 96 dots per inch 15 of them make one pixel, the rounding
        // allowed here.
        EXPECT_NEAR(window->WidthTwips(), c.width, 15);
        // MediaExt is the last four characters in upper case, not the true suffix: "a.m4a" gives
        // ".M4A", but "e.rm" gives "E.RM", with a letter of the name in it.
        EXPECT_EQ(state().MediaExt, QString::fromLatin1(c.name).right(4).toUpper());
        ASSERT_EQ(dialogs.shown().size(), boxes + 1);
        const ScriptedDialogs::Shown& box = dialogs.shown().last();
        if (c.refusal) {
            EXPECT_EQ(box.title, "Velmora - Incompatible File Type");
            EXPECT_EQ(box.text, c.refusal);
            // The player lets go of what it had.
            EXPECT_TRUE(player->Player()->MediaFile().isEmpty());
        } else {
            EXPECT_EQ(box.title, "Velmora - Unsupported Audio Format");
            EXPECT_EQ(box.text, "The selected file can not be played.");
        }
        // Whichever message appeared, levels were not applied, play was not pressed and no status
        // record was written.
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(Records(status).isEmpty());
    }
}

// The position slider's maximum: the whole seconds of the length, at least 1.
TEST_F(MediaStreamTest, SliderTable) {
    // The slider and the text part ways below one second: 400 ms shows as 00:00:00, yet the
    // maximum is 1. From there both cut the fraction, so 2500 ms gives 2 and 00:00:02.
    const struct {
        int ms;
        int maximum;
        const char* lengthText;
    } cases[] = {{400, 1, "00:00:00"}, {1900, 1, "00:00:01"}, {2500, 2, "00:00:02"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        // A leftover maximum that no row expects, so the value has to come from the new file.
        window->slPosition->setMaximum(50);
        StreamChoosing(Tone(QStringLiteral("tone%1.wav").arg(c.ms), c.ms));
        EXPECT_EQ(window->slPosition->maximum(), c.maximum);
        EXPECT_EQ(window->slPosition->value(), 0);
        EXPECT_NEAR(state().CurrentLengthMs, c.ms, 1);
        EXPECT_EQ(state().CurrentLengthText, c.lengthText);
        EXPECT_EQ(window->lblFileLengthHMS->text(), c.lengthText);
    }
}

TEST_F(MediaStreamTest, OpensTheFileForReviewAndPressesPlay) {
    // Everything from here to the call is set to the opposite of what is expected afterwards, so
    // no check can pass on a default.
    window->frameCompleted->show();
    window->lblCompleted->show();
    window->frameFtp->show();
    window->frameInQueue->hide();
    for (QPushButton* b : {window->cmdSkip, window->cmdSave, window->cmdComplete})
        b->setEnabled(true);
    window->cmdPlay->setEnabled(false);
    window->slPosition->setEnabled(true);
    window->lblFilePositionHMS->setText("00:00:07");
    state().PlayPosition = 7;
    state().DemographicFields.Status = QStringLiteral("4500");
    state().WindDirection = QStringLiteral("Forward");
    const QString tone = Tone("Memo 1.wav", 2500);
    // Taken before streaming, for the comparison with the file at the end.
    const QByteArray bytes = ReadAll(tone);

    StreamChoosing(tone);

    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The order counts: levels are applied before play is pressed.
    EXPECT_EQ(calls, (QStringList{"ApplyLevels", "Play"}));
    EXPECT_EQ(fileAtPlay, tone);
    EXPECT_EQ(state().CurrentFilePath, tone);
    EXPECT_EQ(state().FileInUseTestMode, "Bypass");
    EXPECT_TRUE(state().ReviewOnlyPlayback);
    EXPECT_EQ(state().DemographicFields.Status, "0");
    EXPECT_TRUE(state().AutoBackspaceArmed);
    EXPECT_TRUE(state().WindDirection.isEmpty());
    EXPECT_EQ(state().PlayPosition, 0);
    // The play hook only records, so these button states are the ones streaming sets by itself,
    // not the result of playback starting.
    EXPECT_TRUE(window->cmdPlay->isEnabled());
    for (QPushButton* b : {window->cmdSkip, window->cmdSave, window->cmdComplete})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(window->slPosition->isEnabled());
    EXPECT_EQ(window->lblFilePositionHMS->text(), "00:00:00");
    EXPECT_EQ(window->StatusPanelText(1), "File: " + tone);
    // The first panel is widened to make room for the path; a file that cannot be played narrows
    // it to 1300 instead.
    EXPECT_EQ(window->StatusBar1->PanelWidthTwips(1), 10000);
    // The Available view.
    EXPECT_TRUE(window->frameCompleted->isHidden());
    EXPECT_TRUE(window->lblCompleted->isHidden());
    EXPECT_TRUE(window->frameFtp->isHidden());
    EXPECT_FALSE(window->frameInQueue->isHidden());
    EXPECT_FALSE(window->lblInQueue->isHidden());
    // The remembered folder, here and in the setting stored at exit.
    EXPECT_EQ(state().LastStreamFolder, media);
    EXPECT_EQ(settings().RememberBrowsePath, media);

    // The records name the streamed file with its own length.
    const QList<QByteArrayList> records = Records(status);
    // The counts are asserted before indexing, because reading past the end of a QList is
    // undefined.
    ASSERT_EQ(records.size(), 1);
    ASSERT_EQ(records[0].size(), 13);
    EXPECT_EQ(records[0][1], "Memo 1.wav");
    // 2500 ms cut to whole seconds. The text from SetUp, 00:09:09, would mean that the record was
    // written too early.
    EXPECT_EQ(records[0][2], "00:00:02");
    EXPECT_EQ(records[0][3], "STREAM");
    const QList<QByteArrayList> alerts = Records(EmailAlertFolder());
    ASSERT_EQ(alerts.size(), 1);
    // The alert carries the full path, where the status record has the bare file name.
    EXPECT_EQ(alerts[0][0], tone.toUtf8());
    EXPECT_EQ(alerts[0][8], "00:00:02");
    EXPECT_TRUE(alerts[0][10].startsWith("STREAM"));

    // Nothing of the stream is written into the file or its name.
    player->Player()->PlayMedia();
    // The hook did not really play, so the player is run here. Stopping and releasing come before
    // the comparison, so that anything written on letting go of the file would be found.
    player->StopMedia();
    player->ReleaseMediaFile();
    // Listing the whole folder catches a rename as well as an extra file left beside the
    // recording.
    EXPECT_EQ(QDir(media).entryList(QDir::Files), QStringList{"Memo 1.wav"});
    EXPECT_EQ(ReadAll(tone), bytes);

    // The next dialog opens in the folder of this stream.
    StreamChoosing(QString());
    EXPECT_EQ(dialogs.fileDialogs().last().startFolder, media);
}

// A file that is not plain audio or video is never followed to what it
// names: a playlist, a stream manifest, an edit list or a text naming an
// address is not played, and no connection is made.
TEST_F(MediaStreamTest, PlaylistsAndAddressesAreNotPlayed) {
    // Declared ahead of the table because its port goes into the addresses, and alive until the
    // end so that late connections are still caught.
    const LoopbackListener listener;
    ASSERT_GT(listener.Port(), 0);
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.Port()) + "/a.wav";
    // A playable file named inside list.m3u, so the playlist is also shown not to lead to a local
    // recording.
    const QString local = Tone("local.wav", 1000);
    const struct {
        const char* name;
        // The content decides, not the suffix: address.wav has an audio name but holds just an
        // address, and must fail like the playlists.
        QByteArray content;
    } cases[] = {
        {"list.m3u", "#EXTM3U\n" + url + "\n" + local.toUtf8() + "\n"},
        {"list.pls", "[playlist]\nFile1=" + url + "\nNumberOfEntries=1\n"},
        {"manifest.m3u8",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + url + "\n#EXT-X-ENDLIST\n"},
        {"cut.edl", "# mpv EDL v0\n" + url + ",0,5\n"},
        {"address.wav", url + "\n"},
        {"address.txt", url + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOldFile(media + c.name, c.content);
        const int boxes = int(dialogs.shown().size());
        StreamChoosing(media + c.name);
        ASSERT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_EQ(dialogs.shown().last().text, "The selected file can not be played.");
        // After a failed load the player holds nothing, so a later press of play has no file left
        // over from this attempt.
        EXPECT_TRUE(player->Player()->MediaFile().isEmpty());
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(Records(status).isEmpty());
        EXPECT_TRUE(Records(EmailAlertFolder()).isEmpty());
        // The panels are cleared and the first one narrowed.
        EXPECT_TRUE(window->StatusPanelText(1).isEmpty());
        EXPECT_EQ(window->StatusBar1->PanelWidthTwips(1), 1300);
        EXPECT_EQ(window->lblFileLengthHMS->text(), "00:00:00");
    }
    // Whatever the player might have gone on to open would have come by now.
    QTest::qWait(1000);
    // Connections wait in the listener's queue, so one look after the loop covers all six rows.
    EXPECT_FALSE(listener.WasReached());
}

// The settings dialog's status-bar adjustment: the prompt plays, and the
// folder the Stream dialog remembers stays.
TEST_F(MediaStreamTest, StatusBarModeStreamsThePromptAndKeepsTheFolder) {
    // The prompt as the program ships it.
    const QString prompt = programFolder + "/Prompts/StatusBarAdjustment.wav";
    // QFile::copy does not create folders, so the target folder has to exist first.
    QDir().mkpath(programFolder + "/Prompts");
    ASSERT_TRUE(QFile::copy(VELMORA_SOURCE_DIR "/assets/prompts/StatusBarAdjustment.wav", prompt));
    MakeOld(prompt);
    // The state and the setting both start at the media folder, so a switch to the prompt's folder
    // in either one would show.
    state().LastStreamFolder = media;
    settings().RememberBrowsePath = media;
    // Filled so that the clearing of both tips can be seen.
    window->StatusBar1->setToolTip("tip");
    window->lblFilePositionHMS->setToolTip("tip");

    stream->StreamWorkFromMedia(MediaStream::kStatusBarMode);

    // This mode takes its path from the program folder and opens no file dialog.
    EXPECT_TRUE(dialogs.fileDialogs().isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(state().CurrentFilePath, prompt);
    EXPECT_EQ(fileAtPlay, prompt);
    EXPECT_EQ(calls, (QStringList{"ApplyLevels", "Play"}));
    EXPECT_TRUE(state().ReviewOnlyPlayback);
    EXPECT_EQ(state().LastStreamFolder, media);
    EXPECT_EQ(settings().RememberBrowsePath, media);
    // The panel shows the adjustment prompt in place of the usual "File: " and path.
    EXPECT_EQ(window->StatusPanelText(1), frmMain::kStatusBarHeightPrompt);
    EXPECT_TRUE(window->StatusBar1->toolTip().isEmpty());
    EXPECT_TRUE(window->lblFilePositionHMS->toolTip().isEmpty());
    // Ties the test to the shipped recording, which must last at least 4 and less than 5 seconds;
    // a prompt of another length needs a new number here.
    EXPECT_EQ(window->slPosition->maximum(), 4);

    // Cancelling a normal stream afterwards shows which folder the dialog would really start in.
    StreamChoosing(QString());
    EXPECT_EQ(dialogs.fileDialogs().last().startFolder, media);
}

// The prompt is not copied into the program folder here, so loading fails and ends in the same box
// as any unplayable file. The remembered folder stays empty, since this mode leaves it alone on
// failure too.
TEST_F(MediaStreamTest, StatusBarModeWithoutThePromptIsToldItCannotPlay) {
    stream->StreamWorkFromMedia(MediaStream::kStatusBarMode);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Unsupported Audio Format");
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(state().LastStreamFolder.isEmpty());
}

} // namespace
} // namespace velmora::test
