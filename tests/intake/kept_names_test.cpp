// Every intake move that keeps an arriving file beside an earlier one of the
// same name keeps its description: the kept name parses to the same fields.
#include "conversion_fixture.h"
#include "intake/conversion_failure.h"
#include "intake/dictation_moves.h"
#include "routing_fixture.h"
#include "support/kept_names.h"

#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Where an arriving file meets an earlier one: the extension it needs there,
// the folder both end in, the name the earlier one has there, how the
// arriving one is put in place and the step that moves it.
struct KeepPath {
    const char* what;
    QString extension;
    QString folder;
    std::function<QString(const QString&)> targetName;
    std::function<void(const QString& name, const QByteArray& data)> arrive;
    std::function<void()> step;
};

} // namespace

TEST_F(RoutingTest, EveryKeptCopyKeepsItsDescription) {
    ConversionExitRecorder failure(dialogs);
    const QString ds2Queue = QueueFolderPath("dS2Queue") + "/";
    const QString dssQueue = QueueFolderPath("dssQueue") + "/";
    run.DssQueueFolder = dssQueue;
    auto same = [](const QString& name) { return name; };
    const KeepPath paths[] = {
        {"FTP queue into the source", "wav", run.ActiveSourceFolder, same,
         [&](const QString& n, const QByteArray& d) { Queue(n, d); },
         [&] { Routing().RouteFtpQueueFiles(); }},
        {"FTP queue into the DSS queue", "DSS", dssQueue, same,
         [&](const QString& n, const QByteArray& d) { Queue(n, d); },
         [&] { Routing().RouteFtpQueueFiles(); }},
        {"source into the DSS queue", "DSS", dssQueue, same,
         [&](const QString& n, const QByteArray& d) { Source(n, d); },
         [&] { Routing().SortInQueueFiles(); }},
        {"m4a renamed in the source", "m4a", run.ActiveSourceFolder, M4vName,
         [&](const QString& n, const QByteArray& d) { Source(n, d); },
         [&] { Routing().SortInQueueFiles(); }},
        {"quarantine of a DS2 recording", "DS2", P("Files/InQueue/UnplayableDS2/"), same,
         [&](const QString& n, const QByteArray& d) { Source(n, d); },
         [&] { Routing().SortInQueueFiles(); }},
        {"backup of a rejected recording", "dS2", ConversionBackupFolder("dS2Queue") + "/", same,
         [&](const QString& n, const QByteArray& d) { WriteOldFile(ds2Queue + n, d); },
         [&] {
             const QString name = QDir(ds2Queue).entryList(QDir::Files).value(0);
             EXPECT_TRUE(HandleFailedConversion("dS2Queue", ds2Queue, name, QString(), run, dialogs,
                                                failure));
         }},
        {"backup of a marked recording at start-up", "dss",
         ConversionBackupFolder("dssQueue") + "/", same,
         [&](const QString& n, const QByteArray& d) {
             WriteOldFile(dssQueue + n, d);
             WriteOldFile(ConversionErrorFolder("dssQueue") + "/" + n, kConversionErrorMarkerLine);
         },
         [&] { ClearConversionErrorFolders(); }},
        {"quarantine of an unconverted DSS recording", "DSS", P("Files/InQueue/UnplayableDSS/"),
         same,
         [&](const QString& n, const QByteArray& d) {
             WriteOldFile(dssQueue + n, d);
             WriteOldFile(dssQueue + n.chopped(4) + ".wav", "");
         },
         [&] { QuarantineUnconvertedDss(dialogs); }},
    };
    for (const KeepPath& p : paths) {
        for (const KeptNameCase& c : KeptNameCases(p.extension)) {
            SCOPED_TRACE(std::string(p.what) + ", " + c.what);
            QDir(P("Files")).removeRecursively();
            for (const QString& f :
                 {run.ActiveSourceFolder, run.FtpQueueFolder, dssQueue, ds2Queue})
                QDir().mkpath(f);
            const QString target = p.targetName(c.name);
            WriteOldFile(p.folder + target, "earlier recording");
            p.arrive(c.name, "arriving recording");

            p.step();

            ExpectKeptBeside(p.folder, target, "earlier recording", "arriving recording");
            EXPECT_FALSE(failure.exitRequested);
        }
    }
}

// A dictation name carries the copy number in its second field while the
// name fits in 255 bytes; beyond that there is no kept name (the file stays
// where it is). Any other name takes the number before its extension and
// gives up the end of its stem to stay within 255 bytes.
TEST(KeptDictationNameTest, StaysWithin255Bytes) {
    const QString at255 = ReservedDictationName("wav", 255);
    const QString at254 = ReservedDictationName("wav", 254);
    // 250 characters, 255 bytes: ten "x" of the author become five two-byte
    // letters.
    QString wide = at255;
    wide.replace(20, 10, QString(5, QChar(0x00e9)));
    const QString wideForeign = QString(125, QChar(0x00e9)) + ".wav"; // 254 bytes
    const QString foreign = QString(251, QLatin1Char('t')) + ".wav";
    const struct {
        const char* what;
        QString name;
        int n;
        QString kept;
    } cases[] = {
        {"255 characters, one digit", at255, 9, QString(at255).replace(5, 1, "9")},
        {"255 characters, two digits", at255, 10, QString()},
        {"254 characters, two digits", at254, 10, QString(at254).replace(5, 1, "10")},
        {"254 characters, three digits", at254, 100, QString()},
        {"outside the layout, 255 characters", foreign, 1,
         QString(249, QLatin1Char('t')) + "_1.wav"},
        {"outside the layout, 255 characters, 3 digits", foreign, 100,
         QString(247, QLatin1Char('t')) + "_100.wav"},
        {"outside the layout, short", "talk.wav", 12, "talk_12.wav"},
        {"255 bytes in 250 characters, two digits", wide, 10, QString()},
        {"255 bytes in 250 characters, one digit", wide, 3, QString(wide).replace(5, 1, "3")},
        {"outside the layout, 254 bytes in 129 characters", wideForeign, 1,
         QString(124, QChar(0x00e9)) + "_1.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString kept = KeptDictationName(c.name, c.n);
        EXPECT_EQ(kept, c.kept);
        EXPECT_LE(QFile::encodeName(kept).size(), 255);
    }
}
