// The player and foot-pedal settings: the sliders with their captions, the
// pedal driver's notice, the pedal type and the serial port opened once the
// settings row is in, whatever it holds.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "config/ui/pages/general_settings_page.h"
#include "config/ui/pages/player_pedal_group.h"
#include "player/pedal_inputs.h"
#include "settings/general_settings.h"
#include "support/fake_serial_lines.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

// Drives the general settings page of a real dialog and reads back what reaches the settings, the
// recorded message boxes and the main window's serial poll timer. A test puts its stored values in
// settings() first and then calls Reload(), because the load is what reads them. Reload() joins
// two objects: the dialog opens the port through a hook into `inputs`, and `inputs` is given the
// dialog for the lamps. `serial` points into the fake port that `inputs` took over, so it has to
// be read afresh after each Reload().
class PlayerPedalSettingsTest : public ToolboxTest {
  protected:
    // The dialog goes first because its hook calls into `inputs`; the window whose timers `inputs`
    // was given goes last, with the base class. The base's own reset of `dialog` then finds it
    // empty.
    void TearDown() override {
        dialog.reset();
        inputs.reset();
        ToolboxTest::TearDown();
    }
    // A dialog loaded from the settings as they are now, its serial pedal
    // the main window's poll on a fake port.
    void Reload() {
        // Without these resets the new dialog would be built over the same window while the old
        // one still existed.
        dialog.reset();
        inputs.reset();
        ConfigurationHooks hooks;
        // `inputs` is looked up when the hook is called, not here, so the hook can be handed over
        // before `inputs` is built. It must not be called before then.
        hooks.openSerialFootPedal = [this](int port) { return inputs->OpenSerialFootPedal(port); };
        dialog = std::make_unique<frmConfiguration>(programFolder, runState, settings(), criteria,
                                                    database(), dialogs, clock, *window, hooks);
        auto port = std::make_unique<FakeSerialLineSource>();
        // The pointer is taken before the port is moved into PedalInputs; afterwards `port` is
        // empty.
        serial = port.get();
        serial->presentPorts = presentPorts;
        PedalInputHooks pedalHooks;
        pedalHooks.handleFootPedalState = [] {};
        pedalHooks.playEnabled = [] { return false; };
        pedalHooks.stopEnabled = [] { return false; };
        pedalHooks.getWatcherData = [] { return QByteArray(); };
        inputs = std::make_unique<PedalInputs>(state(), programFolder, window->TmrHIDRead,
                                               window->tmrSerialFootPedal, *dialog, std::move(port),
                                               pedalHooks);
        // Loading comes last because it may open the serial port, and the hook then needs `inputs`
        // in place.
        dialog->EnsureLoaded();
    }
    GeneralSettingsPage& page() { return *dialog->general; }

    // Ports the fake reports as present: a stored 3 opens, a stored 5 ends in the warning.
    QList<int> presentPorts{3};
    FakeSerialLineSource* serial = nullptr;
    std::unique_ptr<PedalInputs> inputs;
};

TEST_F(PlayerPedalSettingsTest, SlidersWriteTheirBoxAndCaptionAtEveryChange) {
    Reload();
    struct Case {
        // Pointers to members let the table name a control without a page object; page() supplies
        // it in the loop.
        QSlider* GeneralSettingsPage::*slider;
        int value;
        QString GeneralSettings::*field;
        QGroupBox* GeneralSettingsPage::*frame;
        const char* caption;
    };
    const Case cases[] = {
        {&GeneralSettingsPage::sliderAutoPreview, 9, &GeneralSettings::AutoPreview,
         &GeneralSettingsPage::frameAutoPreview, "Audio Preview:  9"},
        {&GeneralSettingsPage::sliderABS, 4, &GeneralSettings::AutoBackspace,
         &GeneralSettingsPage::frameAutoBackspace, "Auto Backspace:  4"},
        {&GeneralSettingsPage::sliderWindIncrement, 15, &GeneralSettings::WindIncrement,
         &GeneralSettingsPage::frameWindIncrement, "Rewind/F.Fwd:  15"},
    };
    for (const Case& c : cases) {
        (page().*c.slider)->setValue(c.value);
        // Read straight after setValue, with no focus change or close between: 9 on the slider is
        // already "9" in the settings.
        EXPECT_EQ(settings().*c.field, QString::number(c.value)) << c.caption;
        EXPECT_EQ((page().*c.frame)->title(), QLatin1String(c.caption));
    }
    EXPECT_EQ(page().txtAutoBackspaceDisplay->text(), "4");

    // The prompt volume is stored when a change ends: each keyboard step,
    // and a drag at its release, not on the way.
    QSlider* volume = page().sldPromptVol;
    // A known start for the key step: one press of Right adds 10, so 50 becomes 60.
    volume->setValue(50);
    QTest::keyClick(volume, Qt::Key_Right);
    EXPECT_EQ(volume->value(), 60);
    EXPECT_EQ(settings().PromptVolume, "60");
    // A slider held down stands for a drag: 30 and 20 pass by while "60" stays stored, and the
    // release stores the last value, 20.
    volume->setSliderDown(true);
    volume->setValue(30);
    volume->setValue(20);
    EXPECT_EQ(settings().PromptVolume, "60");
    volume->setSliderDown(false);
    EXPECT_EQ(settings().PromptVolume, "20");

    // Unticked first, so that the click is sure to tick it whatever was loaded.
    page().chkAutoBackspaceHalfStep->setChecked(false);
    page().chkAutoBackspaceHalfStep->click();
    EXPECT_TRUE(settings().AutoBackSpaceHalfStep);
}

TEST_F(PlayerPedalSettingsTest, ShowingTheDialogStoresNoPromptVolume) {
    settings().PromptVolume = "";
    Reload();
    page().sldPromptVol->setValue(70);
    // Slider and setting now disagree, 70 against empty. Activating the dialog has to bring the
    // slider to 0 without writing "0" back.
    settings().PromptVolume = "";
    dialog->Form_Activate();
    EXPECT_EQ(page().sldPromptVol->value(), 0);
    EXPECT_EQ(settings().PromptVolume, "");
}

TEST_F(PlayerPedalSettingsTest, DriverNoticeOnlyForTheUsersChanges) {
    settings().UseTreadwire = true;
    Reload();
    EXPECT_TRUE(page().chkUseTreadwire->isChecked());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // Both directions are told.
    for (bool ticked : {false, true}) {
        page().chkUseTreadwire->click();
        EXPECT_EQ(settings().UseTreadwire, ticked);
        ASSERT_FALSE(dialogs.shown().isEmpty());
        EXPECT_EQ(dialogs.shown().last().title, "Foot Pedal Driver");
        EXPECT_EQ(dialogs.shown().last().text,
                  "The foot pedal driver change will be applied after you exit and restart "
                  "Velmora");
    }
    EXPECT_EQ(dialogs.shown().size(), 2);

    // After the notice the focus goes to the dialog's focus box.
    dialog->show();
    // A widget has the focus only in an active window, so the check below would fail without this
    // wait.
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    page().chkUseTreadwire->setFocus();
    page().chkUseTreadwire->click();
    EXPECT_EQ(dialogs.shown().size(), 3);
    EXPECT_TRUE(dialog->txtFocus->hasFocus());
}

TEST_F(PlayerPedalSettingsTest, SerialPortOpensOnceTheRowIsInForAnyStoredTypeButUsb) {
    struct Case {
        const char* type;
        const char* port;
        const char* typeAfter;
        bool opened;
    };
    const Case cases[] = {
        {"S", "3", "S", true}, {"", "3", "S", true}, {"x", "3", "S", true}, {"U", "3", "U", false}};
    for (const Case& c : cases) {
        settings().USBorSerialFootPedal = QLatin1String(c.type);
        settings().SerialFootPedalComPort = QLatin1String(c.port);
        // Stopped here so that a running timer after Reload() comes from this case and not the one
        // before.
        window->tmrSerialFootPedal->stop();
        Reload();
        EXPECT_EQ(settings().USBorSerialFootPedal, QLatin1String(c.typeAfter)) << c.type;
        EXPECT_EQ(dialog->pedals->optionUSB->isChecked(), !c.opened) << c.type;
        EXPECT_EQ(dialog->pedals->optionSerial->isChecked(), c.opened) << c.type;
        // Each Reload() makes a new fake port with its own list, so {3} means one opening in this
        // load.
        EXPECT_EQ(serial->opened, c.opened ? QList<int>{3} : QList<int>{}) << c.type;
        EXPECT_EQ(window->tmrSerialFootPedal->isActive(), c.opened) << c.type;
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(PlayerPedalSettingsTest, PortZeroOrAMissingDeviceWarnsAndLeavesThePollOff) {
    for (const char* port : {"0", "5", "x"}) {
        settings().USBorSerialFootPedal = "S";
        settings().SerialFootPedalComPort = QLatin1String(port);
        // Started on purpose: finding it off afterwards shows that the load stopped it.
        window->tmrSerialFootPedal->start();
        const qsizetype before = dialogs.shown().size();
        Reload();
        EXPECT_FALSE(window->tmrSerialFootPedal->isActive()) << port;
        ASSERT_EQ(dialogs.shown().size(), before + 1) << port;
        const QString shown = settings().SerialFootPedalComPort;
        // A port that is no number is stored as "0", and the warning names that value: "x" gives
        // "Serial port 0 is unavailable".
        EXPECT_EQ(shown, port == QLatin1String("x") ? QStringLiteral("0") : QLatin1String(port));
        EXPECT_EQ(dialogs.shown().last().title, "Velmora - Serial Port");
        EXPECT_EQ(dialogs.shown().last().text,
                  "Serial port " + shown + " is unavailable for the serial foot pedal.");
        EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Warning);
        for (const QFrame* lamp :
             {page().ShapeLeftPedal, page().ShapeCenterPedal, page().ShapeRightPedal})
            EXPECT_EQ(lamp->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    }
}

TEST_F(PlayerPedalSettingsTest, LampsFollowTheSerialLinesAndTheDiagnosticBoxToggles) {
    settings().USBorSerialFootPedal = "S";
    settings().SerialFootPedalComPort = "3";
    Reload();
    serial->lines = {false, true, false};
    // The timer's handler is called directly, so the test need not wait for a tick. Of the three
    // lines only the middle one is set, and only the centre lamp may turn yellow.
    inputs->tmrSerialFootPedal_Timer();
    EXPECT_EQ(page().ShapeCenterPedal->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0));
    EXPECT_EQ(page().ShapeLeftPedal->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));

    // The dialog is not shown in this test, so isHidden() is asked, which reads the box's own
    // state; isVisible() would be false throughout.
    EXPECT_TRUE(page().txtTreadwireData->isHidden());
    QTest::mouseDClick(page().frameConfigFootPedal, Qt::LeftButton);
    EXPECT_FALSE(page().txtTreadwireData->isHidden());
    dialog->ShowTreadwireData("2");
    EXPECT_EQ(page().txtTreadwireData->text(), "2");
    QTest::mouseDClick(page().txtTreadwireData, Qt::LeftButton);
    EXPECT_TRUE(page().txtTreadwireData->isHidden());
}

} // namespace
} // namespace velmora::test
