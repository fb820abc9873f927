// The Available list in the real main window: its rows, colours and sort,
// and the removal of a row whose dictation is unavailable.
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>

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

// A row that counts the readings of its sort keys made on the interface
// thread.
class KeyProbeRow : public QTreeWidgetItem {
  public:
    KeyProbeRow(const QStringList& texts, std::atomic<int>& onInterface)
        : QTreeWidgetItem(texts), onInterface_(onInterface) {}
    QVariant data(int column, int role) const override {
        if (role == Qt::DisplayRole &&
            (column == AvailablePriorityKeyColumn || column == AvailableDateTimeKeyColumn) &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onInterface_;
        return QTreeWidgetItem::data(column, role);
    }

  private:
    std::atomic<int>& onInterface_;
};

// The rows of an office's list take longer to sort than the interface may
// wait: the sort at the end of a build reads their keys on a thread of its
// own, and the list shows them in the sort's order.
TEST_F(AvailableListTest, TheSortAtTheEndReadsNoKeyOnTheInterfaceThread) {
    std::atomic<int> onInterface{0};
    QList<QTreeWidgetItem*> rows;
    const struct {
        const char* name;
        const char* priority;
        const char* dateTime;
    } table[] = {
        {"newest", "", "20240120090000"}, {"old priority", "Pri", "20240116090000"},
        {"twin a", "", "20240118090000"}, {"twin b", "", "20240118090000"},
        {"oldest", "", "20240115090000"}, {"new priority", "Pri", "20240117090000"},
    };
    for (const auto& row : table) {
        QStringList texts;
        for (int column = 0; column < AvailableColumnCount; ++column)
            texts << QString();
        texts[AvailableFileNameColumn] = row.name;
        texts[AvailablePriorityKeyColumn] = row.priority;
        texts[AvailableDateTimeKeyColumn] = row.dateTime;
        rows << new KeyProbeRow(texts, onInterface);
    }
    // As during a refresh, the list is hidden.
    View()->hide();
    View()->addTopLevelItems(rows);
    list->SortRows(ListSort{});
    EXPECT_EQ(onInterface, 0);
    EXPECT_EQ(FileNameColumn(), (QStringList{"old priority", "new priority", "oldest", "twin a",
                                             "twin b", "newest"}));
}

// A clock whose monotonic time moves on by one of the build's slices at
// every reading: every step that asks it lets the interface run.
class SliceLeapingClock : public FakeClock {
  public:
    qint64 MonotonicMs() const override { return leaped_ += WorkListBuildCore::kInterfaceSliceMs; }

  private:
    mutable qint64 leaped_ = 0;
};

// The rows of the build before leave the list a part at a time, the
// interface running between the parts (taken out at once, 100,000 rows
// held it 30 to 130 ms), and nothing stays selected.
TEST_F(AvailableListTest, OldRowsLeaveTheListAPartAtATime) {
    SliceLeapingClock leaping;
    AvailableListHooks hooks;
    hooks.steps.pause = [](double) {};
    AvailableWorkList leapingList(state(), filter, database(), dialogs, *window, leaping,
                                  AvailableListControls::Of(*window), std::move(hooks));
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < 2000; ++i)
        rows << new QTreeWidgetItem(QStringList{QString::number(i)});
    View()->addTopLevelItems(rows);
    View()->setCurrentItem(rows[1500]);
    QStringList steps;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { steps << "turn"; });
    turn.start(0);
    QObject::connect(View()->model(), &QAbstractItemModel::rowsRemoved, [&] { steps << "out"; });
    leapingList.ClearRows();
    EXPECT_EQ(View()->topLevelItemCount(), 0);
    EXPECT_EQ(View()->currentItem(), nullptr);
    const qsizetype firstOut = steps.indexOf("out"), lastOut = steps.lastIndexOf("out");
    ASSERT_GE(firstOut, 0);
    EXPECT_GT(steps.mid(firstOut, lastOut - firstOut).count("turn"), 0)
        << steps.join(' ').toStdString();
}

} // namespace
} // namespace velmora::test
