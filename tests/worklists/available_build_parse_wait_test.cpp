// The Available build on a slow share: each file's work waits on the server
// off the interface thread, and the events that run meanwhile may parse
// another dictation's name (the same fields every parse fills). Each row
// still shows the fields of its own name.
#include <QCoreApplication>
#include <QTimer>

#include <memory>

#include "intake/demographic_name.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"
#include "support/fault_injection.h"
#include "testfs/test_fs_mount.h"
#include "worklist_fixture.h"

namespace velmora::test {
namespace {

TEST_F(AvailableBuildTest, ARowKeepsItsOwnFieldsWhenAnEventParsesAnotherNameDuringItsWait) {
    ForgetFileSystemClocks();
    TestFsMount share(drive.Path(QStringLiteral("share")));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    QStringList names;
    for (const char* author : {"Ann-Other", "Bob-Brown", "Cy-Clark"}) {
        Dictation d;
        d.author = QString::fromLatin1(author);
        d.fileNumber = QStringLiteral("%1").arg(names.size() + 1, 4, 10, QLatin1Char('0'));
        d.pin = 20 + int(names.size());
        d.dept = 2 + int(names.size());
        d.reference = QStringLiteral("R%1").arg(names.size() + 5);
        names << d.Name();
        WriteOldFile(share.backing() + u'/' + d.Name(), "x");
    }
    for (const QString& name : std::as_const(names))
        AwaitSettledNow(share.backing() + u'/' + name);
    // Every call to the server outlasts the quiet wait: each file's work lets
    // the interface run.
    ASSERT_TRUE(share.setDelayMicroseconds(2000L * FolderAnswer::kQuietMs));
    state.ActiveSourceFolder = share.mountPoint() + u'/';

    // Another dictation's name, parsed by whatever handler the events run.
    Dictation other;
    other.author = QStringLiteral("Zed-Other");
    other.fileNumber = QStringLiteral("9999");
    other.pin = 99;
    other.dept = 9;
    other.reference = QStringLiteral("R99");
    int parses = 0;
    QTimer elsewhere;
    elsewhere.setInterval(0);
    QObject::connect(&elsewhere, &QTimer::timeout, [&] {
        ++parses;
        ParseDemographicFileName(state, clock, source, other.Name());
    });
    elsewhere.start();
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    elsewhere.stop();
    EXPECT_GT(parses, 0) << "no event ran during the build";

    QStringList listed = view.FileNames();
    listed.sort();
    ASSERT_EQ(listed, names);
    for (const AvailableRow& row : std::as_const(view.rows)) {
        SCOPED_TRACE(row.FileName.toStdString());
        const int i = int(names.indexOf(row.FileName));
        EXPECT_EQ(row.AuthorDisplayName, row.FileName.section(u' ', 2, 2).replace(u'-', u' '));
        EXPECT_EQ(row.AuthorPin, 20 + i);
        EXPECT_EQ(row.Reference, QStringLiteral("R%1").arg(i + 5));
        EXPECT_EQ(row.FileNumber, row.FileName.left(4));
    }
}

} // namespace
} // namespace velmora::test
