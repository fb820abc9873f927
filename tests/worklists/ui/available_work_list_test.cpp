// The Available list in the real main window: its rows, colours and sort,
// and the removal of a row whose dictation is unavailable.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/core/file_in_use.h"
#include "platform/media/movie_player.h"
#include "shell/main_window_fixture.h"
#include "shell/status_panel_bar.h"
#include "support/wav_fixture.h"
#include "worklists/ui/available_work_list.h"
#include "worklists/ui/list_rows.h"
#include "worklists/worklist_fixture.h"

namespace velmora::test {
namespace {

class AvailableListTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        source = drive.Path("InQueue/");
        QDir().mkpath(source);
        state().ActiveSourceFolder = source;
        AvailableListHooks hooks;
        hooks.releaseMediaFile = [this] {
            ++releases;
            if (player) player->SetMediaFile(QString());
        };
        hooks.steps.pause = [](double) {};
        list = std::make_unique<AvailableWorkList>(state(), filter, database(), dialogs, *window,
                                                   clock, AvailableListControls::Of(*window),
                                                   std::move(hooks));
    }
    void TearDown() override {
        list.reset();
        player.reset();
        MainWindowTest::TearDown();
    }

    // A settled dictation with its length file.
    QString Put(const Dictation& d, const char* lengthMs) {
        const QString name = d.Name();
        WriteOldFile(source + name, "x");
        WriteOldFile(source + "AuxFileData/" + name.left(name.size() - 4) + ".aux", lengthMs);
        return name;
    }
    QTreeWidget* View() const { return window->listViewInQueue; }
    QStringList FileNameColumn() const {
        QStringList names;
        for (int i = 0; i < View()->topLevelItemCount(); ++i)
            names << View()->topLevelItem(i)->text(AvailableFileNameColumn);
        return names;
    }

    QString source;
    WorkFilterCriteria filter;
    std::unique_ptr<AvailableWorkList> list;
    std::unique_ptr<MoviePlayer> player;
    int releases = 0;
};

Dictation At(const char* number, int day, int hour, const char* priority = "0") {
    Dictation d;
    d.fileNumber = QString::fromLatin1(number);
    d.day = day;
    d.hour = hour;
    d.priority = QString::fromLatin1(priority);
    return d;
}

TEST_F(AvailableListTest, DefaultSortPutsPriorityFirstAndEachGroupOldestFirst) {
    // Listed in name order; 0003 and 0004 share their date and time.
    const QString newest = Put(At("0001", 20, 9), "1000");
    const QString oldPri = Put(At("0002", 16, 9, "P"), "1000");
    const QString twinA = Put(At("0003", 18, 9), "1000");
    const QString twinB = Put(At("0004", 18, 9), "1000");
    const QString oldest = Put(At("0005", 15, 9), "1000");
    const QString newPri = Put(At("0006", 17, 9, "P"), "1000");

    EXPECT_EQ(list->RefreshAvailableWorkList(), AvailableBuildEnd::Normal);
    EXPECT_EQ(FileNameColumn(), (QStringList{oldPri, newPri, oldest, twinA, twinB, newest}));
    EXPECT_EQ(View()->header()->sortIndicatorSection(), AvailablePriorityKeyColumn);
    EXPECT_EQ(View()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     6     00:00:06");
    EXPECT_EQ(window->lblFileLengthHMS->text(), "00:00:00");
    EXPECT_EQ(window->lblFilePositionHMS->text(), "00:00:00");
    EXPECT_EQ(releases, 1);

    // The user's remembered sort instead: PIN descending.
    Dictation high = At("0007", 15, 9);
    high.pin = 99;
    const QString highPin = Put(high, "1000");
    state().AvailableSortSetByUser = true;
    state().AvailableSortColumn = 3;
    state().AvailableSortOrder = 1;
    EXPECT_EQ(list->RefreshAvailableWorkList(), AvailableBuildEnd::Normal);
    EXPECT_EQ(View()->topLevelItemCount(), 7);
    EXPECT_EQ(View()->topLevelItem(0)->text(AvailableFileNameColumn), highPin);
    EXPECT_EQ(View()->header()->sortIndicatorSection(), 3);
    EXPECT_EQ(View()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(AvailableListTest, RowsCarryTheirCellsColoursAndLength) {
    Dictation saved = At("1", 15, 9, "P");
    saved.status = "61250";
    saved.transcriptionist = "Typist1";
    saved.excAsg = 12;
    Put(saved, "83500.5");
    Put(At("0000002", 16, 9), "1000");
    EXPECT_EQ(list->RefreshAvailableWorkList(), AvailableBuildEnd::Normal);
    ASSERT_EQ(View()->topLevelItemCount(), 2);

    const QTreeWidgetItem* pri = View()->topLevelItem(0);
    EXPECT_EQ(pri->text(0), "Pri");
    EXPECT_EQ(pri->text(1), "Typist1");
    EXPECT_EQ(pri->text(2), "John Smith");
    EXPECT_EQ(pri->text(5), "Letter");
    EXPECT_EQ(pri->text(7), "00:01:23");
    EXPECT_EQ(pri->text(10), "       1");
    EXPECT_EQ(pri->text(14), "12");
    EXPECT_EQ(RowLengthMs(pri), 83500.5);
    EXPECT_EQ(pri->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_EQ(pri->foreground(1).color(), QColor(0, 0, 255));
    EXPECT_EQ(pri->foreground(6).color(), QColor(255, 0, 0));
    EXPECT_EQ(pri->data(12, Qt::ForegroundRole), QVariant()); // the list's own colour
    EXPECT_EQ(pri->data(13, Qt::ForegroundRole), QVariant());

    const QTreeWidgetItem* plain = View()->topLevelItem(1);
    EXPECT_EQ(plain->text(0), "");
    EXPECT_EQ(plain->text(1), "");
    EXPECT_EQ(plain->text(10), " 0000002");
    EXPECT_EQ(plain->text(14), "Any");
    for (int column : {0, 1, 2, 11, 14})
        EXPECT_EQ(plain->foreground(column).color(), QColor(0, 0, 0)) << column;
}

TEST_F(AvailableListTest, DecrementTakesOutTheSelectedRowAndItsOwnLength) {
    Put(At("0001", 15, 9), "1000");
    Put(At("0002", 16, 9), "2000");
    Put(At("0003", 17, 9), "3000");
    ASSERT_EQ(list->RefreshAvailableWorkList(), AvailableBuildEnd::Normal);
    ASSERT_EQ(window->lblInQueue->text(), "AVAILABLE:     3     00:00:06");
    state().CurrentFileName = "0002 chosen.wav";
    window->SetStatusPanelText(1, "John Smith");
    window->SetStatusPanelText(7, "R1");

    state().AvailableSelectedIndex = 2;
    list->DecrementQueueListData();
    EXPECT_EQ(View()->topLevelItemCount(), 2);
    EXPECT_EQ(state().AvailableRowCount, 2);
    EXPECT_EQ(state().AvailableTotalMs, 4000);
    EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     2     00:00:04");
    EXPECT_TRUE(state().CurrentFileName.isEmpty());
    for (int panel = 1; panel <= 7; ++panel)
        EXPECT_TRUE(window->StatusPanelText(panel).isEmpty()) << panel;

    // A second removal; then a length above what the total still holds.
    state().AvailableSelectedIndex = 1;
    list->DecrementQueueListData();
    EXPECT_EQ(state().AvailableTotalMs, 3000);
    state().AvailableTotalMs = 500;
    list->DecrementQueueListData();
    EXPECT_EQ(View()->topLevelItemCount(), 0);
    EXPECT_EQ(state().AvailableRowCount, 0);
    EXPECT_EQ(state().AvailableTotalMs, 0);
    EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     0     00:00:00");

    // An index that names no row takes nothing out.
    for (int index : {0, 1, -3}) {
        state().AvailableSelectedIndex = index;
        list->DecrementQueueListData();
        EXPECT_EQ(state().AvailableRowCount, 0);
        EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     0     00:00:00");
    }
}

TEST_F(AvailableListTest, DecrementLeavesThePlayerHoldingNoFile) {
    Put(At("0001", 15, 9), "1000");
    ASSERT_EQ(list->RefreshAvailableWorkList(), AvailableBuildEnd::Normal);
    MediaOutputs outputs;
    outputs.audio = QStringLiteral("null");
    outputs.video = QStringLiteral("null");
    player = std::make_unique<MoviePlayer>(outputs);
    ASSERT_TRUE(player->IsReady());
    const QString wav = source + "previewed.wav";
    WriteSineWav(wav, 8000, 1000);
    ASSERT_TRUE(player->SetMediaFile(wav));
    ASSERT_TRUE(IsHeldForMove(wav));
    state().CurrentFilePath = wav;
    state().AvailableSelectedIndex = 1;

    list->DecrementQueueListData();
    EXPECT_TRUE(player->MediaFile().isEmpty());
    EXPECT_FALSE(IsHeldForMove(wav));
    EXPECT_EQ(state().AvailableRowCount, 0);
    EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     0     00:00:00");
}

// Play and Complete, offered for the current dictation, follow it: a build
// that no longer lists it (or with none current) switches them off; one
// that lists it leaves them; a started job and a streamed file are no rows
// of the list and keep theirs.
TEST_F(AvailableListTest, PlayAndCompleteFollowTheCurrentDictation) {
    const QString listed = Put(At("0001", 15, 9), "1000");
    const struct {
        const char* name;
        QString current;
        bool jobStarted;
        bool streamed;
        bool kept;
    } cases[] = {
        {"listed", listed, false, false, true},
        {"gone", "0009 0 Author 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav", false, false, false},
        {"none current", QString(), false, false, false},
        {"job started, gone", "gone.wav", true, false, true},
        {"streamed file", "stream.wav", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().CurrentFileName = c.current;
        state().JobStarted = c.jobStarted;
        state().ReviewOnlyPlayback = c.streamed;
        window->cmdPlay->setEnabled(true);
        window->cmdComplete->setEnabled(true);
        list->RefreshAvailableWorkList();
        ASSERT_EQ(FileNameColumn(), QStringList{listed});
        EXPECT_EQ(window->cmdPlay->isEnabled(), c.kept);
        EXPECT_EQ(window->cmdComplete->isEnabled(), c.kept);
    }
    // The row of the current dictation taken out: both go off.
    state().JobStarted = false;
    state().ReviewOnlyPlayback = false;
    state().CurrentFileName = listed;
    state().AvailableSelectedIndex = 1;
    window->cmdPlay->setEnabled(true);
    list->DecrementQueueListData();
    EXPECT_FALSE(window->cmdPlay->isEnabled());
}

} // namespace
} // namespace velmora::test
