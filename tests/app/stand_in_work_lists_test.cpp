// The work lists' stand-in sweep with the real intake steps.
#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/main_window_load.h"
#include "intake/conversion_failure.h"
#include "load_exit_fixture.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

class IntakeSweepTest : public LoadExitFixture {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        if (HasFatalFailure()) return;
        settings().Ew2QueuePath = QStringLiteral("c:\\eW2Drop");
        load = std::make_unique<MainWindowLoad>(*context, *window, *services);
        load->frmMain_Load();
        ASSERT_FALSE(state().Ds2QueueFolder.isEmpty());
        ASSERT_TRUE(QDir(state().ActiveSourceFolder).exists());
        state().Ew2QueueFolder = drive.Path("eW2Drop/");
        QDir().mkpath(state().Ew2QueueFolder);
    }
    void TearDown() override {
        SetDeleteFault(nullptr);
        load.reset();
        LoadExitFixture::TearDown();
    }
    QStringList SourceFiles() const {
        return QDir(context->runState.ActiveSourceFolder).entryList(QDir::Files, QDir::Name);
    }
    QStringList ListedNames() const {
        QStringList names;
        for (int i = 0; i < window->listViewInQueue->topLevelItemCount(); ++i)
            names << window->listViewInQueue->topLevelItem(i)->text(11);
        return names;
    }
    std::unique_ptr<MainWindowLoad> load;
};

// A rejected recording that cannot leave its queue ends the program after
// its message: nothing more of the sweep runs, whichever refresh started it.
TEST_F(IntakeSweepTest, NothingOfTheSweepRunsAfterTheProgramEnds) {
    const struct {
        const char* name;
        std::function<void()> start;
    } refreshes[] = {
        {"Refresh List",
         [&] {
             window->tmrGetAllJobs->stop();
             window->cmdUpdateFileList->click();
         }},
        {"first refresh",
         [&] {
             window->tmrGetAllJobs->start(0);
             ASSERT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 10000));
         }},
    };
    // The import's refresh enables the menus as it ends: off here, so that
    // the menus tell whether the end of the first refresh ran.
    settings().WavQueuePath.clear();
    for (const auto& r : refreshes) {
        SCOPED_TRACE(r.name);
        // A program of its own for each case: the end is for good.
        services->workLists = std::make_unique<WorkLists>(state(), settings(), clock, dialogs,
                                                          *window, services->WorkListHooksFor());
        ends = 0;
        const qsizetype boxes = dialogs.shown().size();
        const QString ds2 = state().Ds2QueueFolder + "Memo.dS2";
        const QString eu2 = state().Eu2QueueFolder + "Talk.eU2";
        const QString ew2 = state().Ew2QueueFolder + "Note.eW2";
        WriteOldFile(ds2, "not a recording"); // no converter reads DS2
        WriteOldFile(eu2, QByteArray(800, char(0x80)));
        WriteOldFile(ew2, "wav");
        WriteOldFile(state().ActiveSourceFolder + "Waiting.wav", "dictation");
        window->listViewInQueue->clear();
        auto* earlier = new QTreeWidgetItem(window->listViewInQueue);
        earlier->setText(11, "earlier");
        window->SetWorkMenusEnabled(false);
        SetDeleteFault([](const QString& path) { return path.endsWith(".dS2") ? EACCES : 0; });

        r.start();

        SetDeleteFault(nullptr);
        EXPECT_EQ(ends, 1);
        ASSERT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_EQ(dialogs.shown().last().title, "Velmora - DSS Conversion");
        EXPECT_TRUE(Exists(ds2));
        EXPECT_TRUE(Exists(ConversionErrorFolder("dS2Queue") + "/Memo.dS2"));
        // The later steps and the list build did not run.
        EXPECT_EQ(ReadAll(eu2).size(), 800);
        EXPECT_EQ(ReadAll(ew2), "wav");
        EXPECT_EQ(SourceFiles(), QStringList{"Waiting.wav"}); // not renamed by a list build
        EXPECT_EQ(ListedNames(), QStringList{"earlier"});
        EXPECT_FALSE(window->mnuFile->isEnabled());

        // Events handled before the loop ends start no sweep either.
        window->cmdUpdateFileList->click();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_TRUE(Exists(eu2));
        EXPECT_EQ(ListedNames(), QStringList{"earlier"});

        for (const QString& folder : {state().ActiveSourceFolder, state().Ds2QueueFolder,
                                      state().Eu2QueueFolder, state().Ew2QueueFolder}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        QDir(ConversionErrorFolder("dS2Queue")).removeRecursively();
    }
}

} // namespace
} // namespace velmora::test
