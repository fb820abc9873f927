/*
 * Builds about boxes on a real main window, with scripted dialogs and a recording shell in place
 * of the desktop, and checks where a box stands, what it says, how it follows the settings and how
 * it goes away. The fixture holds the settings, the run state and the main window, and box_
 * follows the open box so that it is deleted once at most. Some tests build a box directly and
 * call its methods; others go through ShowAboutBox, where a closed box disappears after its
 * deferred delete has been sent.
 */
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/about_box_window.h"
#include "support/fake_clock.h"

#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// PATH pointed at a folder of our own for the test's life.
class PathFolder {
  public:
    // Both members are ready before the body runs, so the old PATH is saved before it is
    // overwritten.
    PathFolder() : old_(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(dir_.path())); }
    // This body runs before dir_ is destroyed, so PATH no longer names the folder when the folder
    // is deleted.
    ~PathFolder() { qputenv("PATH", old_); }
    QString AddProgram(const QString& name) {
        const QString path = dir_.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        // A newly written file has no execute bit, and a search of PATH for programs passes over
        // such a file.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

  private:
    QTemporaryDir dir_;
    QByteArray old_;
};

class AboutBoxTest : public ::testing::Test {
  protected:
    AboutBoxTest() {
        state_.VersionText = QStringLiteral("Version:\n\r22.04.04.VM\n\rR1\n\rBuild: 040415:1240");
        main_.resize(400, 300);
    }
    AboutBoxWindow* Open() {
        box_ = new AboutBoxWindow(settings_, state_, dialogs_, shell_, &main_);
        return box_;
    }
    // box_ turns null when the box is deleted elsewhere, and deleting null does nothing, so a test
    // may close or delete its box itself. The box goes here before the members it was built with.
    ~AboutBoxTest() override { delete box_.data(); }

    test::TempDrive drive_;
    FakeClock clock_;
    test::ScriptedDialogs dialogs_;
    test::RecordingShell shell_;
    RunState state_;
    GeneralSettings settings_;
    QMainWindow main_;
    QPointer<AboutBoxWindow> box_;
};

TEST_F(AboutBoxTest, PlacedAboveAndLeftOfMainWindowEvenOffScreen) {
    struct Case {
        QPoint main;
        QPoint about;
    };
    // The box stands 33 pixels left of and above the main window: 200 - 33 = 167 and 150 - 33 =
    // 117. From 0, 0 that gives -33, -33, which must not be pulled back onto the screen.
    for (const Case& c : {Case{{0, 0}, {-33, -33}}, Case{{200, 150}, {167, 117}}}) {
        main_.move(c.main);
        AboutBoxWindow* box = Open();
        EXPECT_EQ(box->pos(), c.about);
        delete box;
    }
}

TEST_F(AboutBoxTest, ControlsAndActivationTexts) {
    AboutBoxWindow* box = Open();
    EXPECT_EQ(box->objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Velmora - About"));
    for (const char* name : {"picVelmora", "lblByKelmorCorporation", "lblAudioVideoTranscriber",
                             "lblEULA", "lblVersion", "lblCopyright"})
        EXPECT_NE(box->findChild<QLabel*>(QLatin1String(name)), nullptr) << name;
    auto* version = box->findChild<QLabel*>(QStringLiteral("lblVersion"));
    EXPECT_EQ(version->geometry(), QRect(248, 152, 180, 57));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblAudioVideoTranscriber"))->text(),
              QStringLiteral("AUDIO VIDEO TRANSCRIBER "));

    box->OnActivate();
    EXPECT_EQ(version->text(), state_.VersionText);
    const QString rights = box->findChild<QLabel*>(QStringLiteral("lblCopyright"))->text();
    // Two "\n\r" breaks make three parts. With two line feeds in the whole text, none stands
    // outside those breaks.
    EXPECT_EQ(rights.split(QStringLiteral("\n\r")).size(), 3);
    EXPECT_EQ(rights.count(QLatin1Char('\n')), 2);
}

// Whatever font stands in for Tahoma, every line of the two notices shows
// whole: nothing is cut at the label's edge.
TEST_F(AboutBoxTest, NoticesShowWhole) {
    AboutBoxWindow* box = Open();
    box->OnActivate();
    for (const char* name : {"lblCopyright", "lblVersion", "lblEULA"}) {
        const auto* label = box->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        // A wrapping label needs a height that depends on its width, so it is asked for the height
        // at the width it has. Its width check then holds by itself and the height check does the
        // work.
        const QSize needed = label->wordWrap()
                                 ? QSize(label->width(), label->heightForWidth(label->width()))
                                 : label->sizeHint();
        EXPECT_LE(needed.width(), label->width()) << name;
        EXPECT_LE(needed.height(), label->height()) << name;
    }
}

TEST_F(AboutBoxTest, TopmostFollowsTheLiveSettingAtEachActivation) {
    AboutBoxWindow* box = Open();
    box->OnActivate();
    EXPECT_FALSE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    // The setting changes while the same box stays open, so a flag read once at construction would
    // fail here.
    settings_.AlwaysOnTopFlag = QStringLiteral("Y");
    box->OnActivate();
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    settings_.AlwaysOnTopFlag = QStringLiteral("N");
    box->OnActivate();
    EXPECT_FALSE(box->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(AboutBoxTest, SystemInfoStartsFirstProgramFoundOnPath) {
    PathFolder path;
    // The list's first program is left out and its second and third are there, so the order of the
    // list decides.
    const QString second = path.AddProgram(AboutBoxWindow::SystemInfoPrograms().at(1));
    path.AddProgram(AboutBoxWindow::SystemInfoPrograms().at(2));
    Open()->findChild<QAction*>(QStringLiteral("mnuSystemInfo"))->trigger();
    ASSERT_EQ(shell_.started.size(), 1);
    EXPECT_EQ(shell_.started[0].program, second);
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(AboutBoxTest, SystemInfoUnavailable) {
    struct Case {
        const char* name;
        bool programThere;
        bool startSucceeds;
    };
    for (const Case& c : {Case{"none on PATH", false, true}, Case{"start refused", true, false}}) {
        PathFolder path;
        if (c.programThere) path.AddProgram(AboutBoxWindow::SystemInfoPrograms().at(0));
        shell_.startSucceeds = c.startSucceeds;
        // Fresh dialogs for each case, so a count of one belongs to this case alone.
        test::ScriptedDialogs dialogs;
        AboutBoxWindow box(settings_, state_, dialogs, shell_, &main_);
        box.StartSysInfo();
        ASSERT_EQ(dialogs.shown().size(), 1) << c.name;
        EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Velmora"));
        EXPECT_EQ(dialogs.shown()[0].text,
                  QStringLiteral("System Information Is Unavailable At This Time"));
        EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::Ok);
        EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::None);
    }
}

TEST_F(AboutBoxTest, OneBoxWhileItIsOpen) {
    main_.move(200, 150);
    AboutBoxWindow* first = ShowAboutBox(settings_, state_, dialogs_, shell_, &main_);
    box_ = first;
    // A second command that placed the box again would put it at 267, 267 and lose this position.
    first->move(10, 20); // moved by the user
    main_.move(300, 300);
    EXPECT_EQ(ShowAboutBox(settings_, state_, dialogs_, shell_, &main_), first);
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<AboutBoxWindow*>(w) != nullptr;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(first->pos(), QPoint(10, 20));

    // Closed, the next command loads it afresh beside the main window.
    first->close();
    // No event loop runs in the test, so the deferred delete is sent by hand. The pointer first is
    // dead from here on.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AboutBoxWindow* second = ShowAboutBox(settings_, state_, dialogs_, shell_, &main_);
    box_ = second;
    EXPECT_EQ(second->pos(), QPoint(267, 267));
}

TEST_F(AboutBoxTest, CloseRemovesTheBox) {
    AboutBoxWindow* box = ShowAboutBox(settings_, state_, dialogs_, shell_, &main_);
    // box_ is what can be asked after the delete; the plain pointer box would dangle.
    box_ = box;
    box->findChild<QAction*>(QStringLiteral("mnuClose"))->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box_.isNull());
}

} // namespace
} // namespace velmora
