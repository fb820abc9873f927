// A delivered restart bootstrap that passes the program check but does not
// take the upgrade over, through Velmora's own start and the installed
// programs run for real: one that ends with 1 at once, one that hangs
// without a word, and a sound one (the built bootstrap, slow to begin) ended
// before it answered by a kill, a log-out's hang-up or a shutdown's
// terminate. The start that accepted the upgrade tells it by its cause and
// shows its window on what it had, the installed bootstrap in place; the
// next start offers the upgrade again and it goes through: with the
// installed bootstrap when the new one failed, with the new one (then put in
// place) when something from outside ended it.
#include "upgrade_end_to_end_fixture.h"

#include "startup/hand_over.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace velmora::test {
namespace {

struct NotAnswering {
    const char* name;
    // The new bootstrap after its "#!/bin/sh" line; empty: the built one,
    // begun only once the test's hold is gone.
    QByteArray body;
    int signal; // sent from outside to the sound one, as it waits; 0: none
    HandedOver how;
};
void PrintTo(const NotAnswering& n, std::ostream* os) {
    *os << n.name;
}

class RestartBootstrapNotAnswering : public UpgradeEndToEnd,
                                     public ::testing::WithParamInterface<NotAnswering> {};

TEST_P(RestartBootstrapNotAnswering, IsToldByItsCauseAndTheUpgradeIsOfferedAgain) {
    const NotAnswering n = GetParam();
    const bool sound = n.body.isEmpty();
    InstallBootstraps();
    const QString installed = Path("VelmoraRestartBootstrap/Velmora Restart Bootstrap");
    const QByteArray built = ReadAll(installed);
    PutProgram("Velmora", NotingProgram("installed"));
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    const QString revision = Sql(live, "SELECT Revision FROM RevisionInfo").toString();
    const QString hold = scratch.path() + "/hold";
    const QString pid = scratch.path() + "/pid";
    const QByteArray delivered =
        "#!/bin/sh\n# a restart bootstrap of 5.0\n" +
        (sound ? "if [ -e '" + QFile::encodeName(hold) + "' ]; then echo $$ > '" +
                     QFile::encodeName(pid) + "'; sleep 600; fi\nexec '" +
                     QFile::encodeName(kBuilt + "restart/Velmora Restart Bootstrap") + "' \"$@\"\n"
               : n.body);
    PutProgram("Upgrade/Velmora Restart Bootstrap", delivered);
    PutProgram("Upgrade/Velmora", NotingProgram("delivered"));
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");

    // The sound one is ended from outside as soon as it waits.
    QProcess ender;
    if (sound) {
        WriteOldFile(hold, "hold");
        ender.start("/bin/sh", {"-c",
                                "while [ ! -s \"$1\" ]; do sleep 0.02; done; kill -\"$2\" "
                                "\"$(cat \"$1\")\"; rm -f \"$3\"",
                                "ender", pid, QString::number(n.signal), hold});
        ASSERT_TRUE(ender.waitForStarted());
    }

    // The start that accepts the upgrade.
    ScriptedDialogs dialogs;
    dialogs.Answer(DialogAnswer::Ok);
    LaunchingShell shell(output);
    const Started first = StartVelmora(dialogs, shell);
    if (sound) EXPECT_TRUE(ender.waitForFinished(30000));
    EXPECT_EQ(first.ended, 0);
    EXPECT_EQ(first.mainShown, 1);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Upgrade Now?");
    EXPECT_EQ(dialogs.shown()[1].title, "Velmora - Upgrade Not Started");
    const QString text = dialogs.shown()[1].text;
    const QString leftovers =
        QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs).value(0);
    QStringList parts = {
        QStringLiteral("The upgrade could not be started: the new restart bootstrap \"%1\" %2.")
            .arg(QDir::toNativeSeparators(Path("Upgrade/Velmora Restart Bootstrap")),
                 HandOverFailure(n.how)),
        QStringLiteral("the installed one \"%1\" stays in place.")
            .arg(QDir::toNativeSeparators(installed)),
        QStringLiteral("\n\rVelmora starts without upgrading, and offers the upgrade again at its "
                       "next start.")};
    if (sound) {
        // Not its own fault: it stays to be tried again.
        parts
            << QStringLiteral("It stays in \"%1\";").arg(QDir::toNativeSeparators(Path("Upgrade")));
        EXPECT_TRUE(leftovers.isEmpty());
        EXPECT_EQ(ReadAll(Path("Upgrade/Velmora Restart Bootstrap")), delivered);
    } else {
        ASSERT_FALSE(leftovers.isEmpty()) << text.toStdString();
        const QString aside = "Temp/" + leftovers + "/Velmora Restart Bootstrap";
        parts << QStringLiteral("It was set aside as \"%1\";")
                     .arg(QDir::toNativeSeparators(Path(aside)))
              << QStringLiteral("Ask for a copy of \"Velmora Restart Bootstrap\" that runs on this "
                                "computer, put it into \"%1\", then start Velmora again.")
                     .arg(QDir::toNativeSeparators(Path("Upgrade")));
        EXPECT_EQ(ReadAll(Path(aside)), delivered);
        EXPECT_FALSE(QFileInfo::exists(Path("Upgrade/Velmora Restart Bootstrap")));
    }
    for (const QString& part : parts)
        EXPECT_TRUE(text.contains(part))
            << "lacks: " << part.toStdString() << "\nin: " << text.toStdString();
    EXPECT_FALSE(text.contains("Put a whole copy")) << text.toStdString();
    // Velmora goes on with what it had; nothing of the new bootstrap runs on.
    EXPECT_EQ(ReadAll(installed), built);
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro");
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), revision);
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    ASSERT_FALSE(HasFailure());

    // The next start offers the upgrade again, and it goes through.
    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgraded");
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully and "
                                  "will restart now."))
        << terminal.toStdString();
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("delivered"));
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), "Revision: 5.0");
    // The new bootstrap in place once it has run here; else the installed one.
    EXPECT_EQ(ReadAll(installed), sound ? delivered : built);
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    QFile::remove(Path("Velmora.started"));
    ExpectAPlainStart();
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, RestartBootstrapNotAnswering,
    ::testing::Values(
        NotAnswering{"EndsWithOneAtOnce", "exit 1\n", 0, HandedOver::EndedAtOnce},
        NotAnswering{"Hangs", "exec sleep 600\n", 0, HandedOver::Silent},
        NotAnswering{"KilledBeforeItAnswers", "", SIGKILL, HandedOver::EndedByOthers},
        NotAnswering{"HungUpByALogOutBeforeItAnswers", "", SIGHUP, HandedOver::EndedByOthers},
        NotAnswering{"EndedByAShutdownBeforeItAnswers", "", SIGTERM, HandedOver::EndedByOthers}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora::test
