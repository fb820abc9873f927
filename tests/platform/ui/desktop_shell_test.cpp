// The desktop shell through the desktop's opener: a stand-in xdg-open first
// on PATH, as on a desktop that has the opener but nothing it can open with.
#include "platform/ui/desktop_shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

class DesktopShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath_);
    }
    void TearDown() override { qputenv("PATH", oldPath_); }
    // xdg-open notes what it was given in `given`, then ends with `status`.
    void Opener(int status) {
        QFile::remove(Given());
        QFile script(bin.path() + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1.part\"\nmv \"%1.part\" "
                                    "\"%1\"\nexit %2\n")
                         .arg(Given())
                         .arg(status)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Given() const { return bin.path() + QStringLiteral("/given"); }

    QTemporaryDir bin;
    ScriptedDialogs dialogs;

  private:
    QByteArray oldPath_;
};

// xdg-open ending with 3 ("no method available") is told in the box for no
// opener at all, once it has ended; one ending with 0 tells nothing. The
// folder goes to the opener as it is.
TEST_F(DesktopShellTest, AnOpenerThatCannotOpenIsTold) {
    DesktopShell shell;
    const QString opened = bin.path() + QStringLiteral("/Documents one/");
    const QString refused = bin.path() + QStringLiteral("/Documents two/");
    Opener(0);
    ASSERT_TRUE(OpenOrTell(shell, dialogs, QStringLiteral("Velmora - Documents"),
                           DesktopItem::Folder, opened));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Exists(Given()); }, 60000));
    EXPECT_EQ(ReadAll(Given()), opened.toUtf8() + '\n');
    Opener(3);
    ASSERT_TRUE(OpenOrTell(shell, dialogs, QStringLiteral("Velmora - Documents"),
                           DesktopItem::Folder, refused));
    EXPECT_TRUE(dialogs.shown().isEmpty()); // told when the opener ends, not before
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown().isEmpty(); }, 60000));
    QTest::qWait(50);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Documents");
    EXPECT_EQ(dialogs.shown()[0].text,
              "The folder " + refused +
                  " could not be opened.\n\n\rNo program that shows folders was found on this "
                  "computer.");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Warning);
    EXPECT_EQ(ReadAll(Given()), refused.toUtf8() + '\n');

    // A page the same way.
    Opener(3);
    ASSERT_TRUE(OpenOrTell(shell, dialogs, QStringLiteral("Velmora - Updates"), DesktopItem::Page,
                           QStringLiteral("https://www.kelmor.example/Upgrade.html")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() == 2; }, 60000));
    EXPECT_EQ(dialogs.shown()[1].text,
              "The page https://www.kelmor.example/Upgrade.html could not be opened.\n\n\rNo web "
              "browser was found on this computer.");
    EXPECT_EQ(ReadAll(Given()), "https://www.kelmor.example/Upgrade.html\n");
}

} // namespace
} // namespace velmora::test
