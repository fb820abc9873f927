/*
 * Connects the player sliders and the foot-pedal controls of the settings page to the settings,
 * and shows pedal activity on the page. User actions arrive as Qt signals, are written to the
 * settings as text codes or flags, and in most cases end with the focus handed back through
 * focusBox. In the other direction, ShowStoredSettings and txtUSBorSerialFootPedal_Change bring
 * stored values into the controls. The controls belong to the page, which must be fully built
 * before this object is made.
 */
#include "config/ui/pages/player_pedal_group.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "config/pedal_settings.h"
#include "config/ui/pages/general_settings_page.h"
#include "settings/general_settings.h"
#include "shell/form_builder.h"

namespace velmora {

namespace {

const QColor kHeldLamp(0xFF, 0xFF, 0x00);
const QColor kReleasedLamp(0xC0, 0xC0, 0xC0);

// Both options share one left edge and size and differ in their top. They start hidden, but can
// still be checked by code.
QRadioButton* PedalOption(QWidget* parent, const char* name, const char* caption, int top,
                          const char* tooltip) {
    QRadioButton* option = form::Option(parent, name, QLatin1String(caption), 2280, top, 600, 195);
    option->setToolTip(QLatin1String(tooltip));
    option->hide();
    return option;
}

} // namespace

PlayerPedalGroup::PlayerPedalGroup(GeneralSettingsPage& page, GeneralSettings& settings,
                                   std::function<void()> focusBox)
    : QObject(&page), page_(page), settings_(settings), focusBox_(std::move(focusBox)) {
    optionSerial =
        PedalOption(page.frameConfigFootPedal, "optionSerial", "Serial", 840, "Serial foot pedal");
    optionUSB = PedalOption(page.frameConfigFootPedal, "optionUSB", "USB", 1080, "USB foot pedal");

    // valueChanged also fires when code moves the slider, so setting, hidden box and title follow
    // every change of value.
    connect(page.sliderABS, &QSlider::valueChanged, this, [this] { sliderABS_Change(); });
    // Stored when a change ends: at the release of a drag (not on the way),
    // and at each step of the keyboard or the wheel, which never release a
    // mouse button: a volume set without the mouse would otherwise be lost.
    connect(page.sldPromptVol, &QSlider::valueChanged, this, [this] {
        if (!page_.sldPromptVol->isSliderDown()) sldPromptVol_Change();
    });
    // A drag from 20 to 70 is skipped by the handler above while the slider is down, and "70" is
    // written once here.
    connect(page.sldPromptVol, &QSlider::sliderReleased, this, [this] { sldPromptVol_Change(); });
    // Only a mouse release hands the focus back. Keyboard steps emit no sliderReleased, so the
    // slider keeps the focus and can be stepped further.
    for (QSlider* slider :
         {page.sliderAutoPreview, page.sliderABS, page.sliderWindIncrement, page.sldPromptVol})
        connect(slider, &QSlider::sliderReleased, this, [this] {
            if (focusBox_) focusBox_();
        });
    // clicked is emitted for the user's clicks but not by setChecked, so ShowStoredSettings
    // neither writes the setting back nor moves the focus.
    connect(page.chkAutoBackspaceHalfStep, &QCheckBox::clicked, this,
            [this] { chkAutoBackspaceHalfStep_Click(); });
    connect(optionSerial, &QRadioButton::clicked, this, [this] {
        settings_.USBorSerialFootPedal = QStringLiteral("S");
        if (focusBox_) focusBox_();
    });
    connect(optionUSB, &QRadioButton::clicked, this, [this] {
        settings_.USBorSerialFootPedal = QStringLiteral("U");
        if (focusBox_) focusBox_();
    });
    page.frameConfigFootPedal->installEventFilter(this);
    page.txtTreadwireData->installEventFilter(this);
}

void PlayerPedalGroup::ShowStoredSettings() {
    page_.chkAutoBackspaceHalfStep->setChecked(settings_.AutoBackSpaceHalfStep);
}

void PlayerPedalGroup::sliderABS_Change() {
    settings_.AutoBackspace = QString::number(page_.sliderABS->value());
    page_.txtAutoBackspaceDisplay->setText(settings_.AutoBackspace);
    page_.frameAutoBackspace->setTitle(QStringLiteral("Auto Backspace:  ") +
                                       settings_.AutoBackspace);
}

void PlayerPedalGroup::sldPromptVol_Change() {
    settings_.PromptVolume = QString::number(page_.sldPromptVol->value());
}

void PlayerPedalGroup::chkAutoBackspaceHalfStep_Click() {
    settings_.AutoBackSpaceHalfStep = page_.chkAutoBackspaceHalfStep->isChecked();
    if (focusBox_) focusBox_();
}

// Checking an option from code emits no clicked signal, so the handlers in the constructor do not
// run; the code is therefore written back here, without a change of focus.
void PlayerPedalGroup::txtUSBorSerialFootPedal_Change() {
    const QString code = PedalTypeCode(settings_.USBorSerialFootPedal);
    (code == QLatin1String("U") ? optionUSB : optionSerial)->setChecked(true);
    settings_.USBorSerialFootPedal = code;
}

// Any pedal other than Left or Centre lights the right lamp.
void PlayerPedalGroup::SetPedalLamp(Pedal pedal, bool held) {
    QFrame* lamp = pedal == Pedal::Left     ? page_.ShapeLeftPedal
                   : pedal == Pedal::Centre ? page_.ShapeCenterPedal
                                            : page_.ShapeRightPedal;
    form::FillLight(lamp, held ? kHeldLamp : kReleasedLamp);
}

void PlayerPedalGroup::ShowTreadwireData(const QString& value) {
    page_.txtTreadwireData->setText(value);
}

// The double-click is not consumed: after the box is shown or hidden, the event still reaches the
// widget it was meant for.
bool PlayerPedalGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == page_.frameConfigFootPedal) page_.txtTreadwireData->show();
        if (watched == page_.txtTreadwireData) page_.txtTreadwireData->hide();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
