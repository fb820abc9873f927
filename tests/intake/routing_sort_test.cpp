// The sort of the active source folder.
#include "routing_fixture.h"
#include "support/fault_injection.h"

#include <QFile>

#include <cerrno>

using namespace velmora;
using namespace velmora::test;

TEST_F(RoutingTest, EmptySourceFolderChangesNothing) {
    Routing().SortInQueueFiles();
    EXPECT_TRUE(AllFiles().isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(feedback.lights.isEmpty());
}

TEST_F(RoutingTest, MissingSourceFolderIsReportedBusy) {
    QDir(run.ActiveSourceFolder).removeRecursively();
    Routing().SortInQueueFiles();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Path Busy");
    EXPECT_EQ(dialogs.shown()[0].text,
              "The path " + run.ActiveSourceFolder +
                  " is busy.\n\n\rPlease wait a few seconds and then click Refresh.");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(feedback.lights.value("shapeUpdateFileList"), LightColor::Red);
    EXPECT_FALSE(feedback.lights.contains("shapeFtp"));
}

TEST_F(RoutingTest, SortPassesOverHeldFilesWithoutAWord) {
    Source("a.doc");
    Source("b.doc");
    ChildHold hold(run.ActiveSourceFolder + "a.doc");
    ASSERT_TRUE(hold.IsHeld());
    Routing().SortInQueueFiles();
    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "a.doc"));
    EXPECT_TRUE(Exists(P("Files/Documents/InQueue/b.doc")));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RoutingTest, FileStillBeingWrittenIsLeftForTheNextPass) {
    QDir().mkpath(run.ActiveSourceFolder);
    QFile f(run.ActiveSourceFolder + "fresh.doc");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    Routing().SortInQueueFiles();
    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "fresh.doc"));
    MakeOld(run.ActiveSourceFolder + "fresh.doc");
    Routing().SortInQueueFiles();
    EXPECT_TRUE(Exists(P("Files/Documents/InQueue/fresh.doc")));
}

TEST_F(RoutingTest, SortReplacesAWritableTargetAndLeavesAReadOnlyOne) {
    WriteOldFile(P("Files/Documents/InQueue/a.doc"), "old");
    WriteOldFile(P("Files/Documents/InQueue/b.doc"), "old");
    QFile::setPermissions(P("Files/Documents/InQueue/b.doc"), QFileDevice::ReadOwner);
    Source("a.doc", "new");
    Source("b.doc", "new");
    Source("talk.M4A", "new");
    Source("talk.M4v", "old");

    Routing().SortInQueueFiles();

    EXPECT_EQ(ReadAll(P("Files/Documents/InQueue/a.doc")), "new");
    EXPECT_FALSE(Exists(run.ActiveSourceFolder + "a.doc"));
    EXPECT_EQ(ReadAll(P("Files/Documents/InQueue/b.doc")), "old");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "b.doc"), "new");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.M4v"), "new");
    EXPECT_FALSE(Exists(run.ActiveSourceFolder + "talk.M4A"));
}

TEST_F(RoutingTest, SortNeverDeletesATargetWhoseRenameFailed) {
    WriteOldFile(P("Files/PendingProcessing/DssQueue/rec.DSS"), "old");
    Source("rec.DSS", "new");
    Source("talk.M4A", "new");
    Source("talk.M4v", "old");
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EACCES; });
    Routing().SortInQueueFiles();
    velmora::test::SetRenameFault(nullptr);
    EXPECT_EQ(ReadAll(P("Files/PendingProcessing/DssQueue/rec.DSS")), "old");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "rec.DSS"), "new");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.M4v"), "old");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.M4A"), "new");
    // Met again at the next pass.
    Routing().SortInQueueFiles();
    EXPECT_EQ(ReadAll(P("Files/PendingProcessing/DssQueue/rec.DSS")), "new");
}

TEST_F(RoutingTest, SortGoesThroughAMixedFolderInOnePass) {
    Source("a.SU2", "1");
    Source("b.ds2", "2");
    Source("c.dss", "");
    Source("d.DSS", "4");
    Source("e.wav", "5");
    Source("f.m4a", "6");
    Source("g.docx", "7");
    Source("h.zip", "8");
    Source("i", "9");
    Routing().SortInQueueFiles();
    const QMap<QString, QByteArray> expected = {
        {"Files/PendingProcessing/eU2Queue/a.eU2", "1"},
        {"Files/InQueue/UnplayableDS2/b.ds2", "2"},
        {"Files/InQueue/UnplayableDSS/c.dss", ""},
        {"Files/PendingProcessing/DssQueue/d.DSS", "4"},
        {"Files/InQueue/e.wav", "5"},
        {"Files/InQueue/f.m4v", "6"},
        {"Files/Documents/InQueue/g.docx", "7"},
        {"Files/InQueue/NonAudioVideoFiles/h.zip", "8"},
        {"Files/InQueue/NonAudioVideoFiles/i", "9"},
    };
    EXPECT_EQ(AllFiles(), expected);
    EXPECT_EQ(Titles(), (QStringList{"Velmora - DS2 File", "Velmora - Zero Length DSS File"}));
}
