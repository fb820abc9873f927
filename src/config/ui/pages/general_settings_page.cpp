/*
 * Builds the general settings page in three columns, with sliders and tool buttons, the check box
 * options, and the foot pedal picture, and handles the controls that concern the page alone.
 * Building reads no stored values: the controls start with fixed defaults and are filled from
 * outside afterwards. The page's handlers turn a control's state into the stored text and, where
 * needed, update a title, the pedal letters or the run state. The check box options are created
 * here, but their clicks are handled by the option group that is given this page.
 */
#include "config/ui/pages/general_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "config/value_codes.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"

namespace velmora {

namespace {

// The settings written through this helper keep a tick as text, so a bool must not be assigned to
// them directly.
QString Code(bool ticked) {
    return ticked ? QStringLiteral("Y") : QStringLiteral("N");
}

// With TabFocus the option can be reached by the Tab key, but a mouse click does not move the
// keyboard focus to it.
QRadioButton* Option(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height) {
    QRadioButton* option = form::Option(parent, name, caption, left, top, width, height);
    option->setFocusPolicy(Qt::TabFocus);
    return option;
}

// The explicit hide matters: a child that was merely never shown would appear together with its
// parent. The box can still hold text while hidden.
QLineEdit* HiddenBox(QWidget* parent, const char* name) {
    QLineEdit* box = form::Box(parent, name, QString(), 0, 0, 255, 285);
    box->hide();
    return box;
}

} // namespace

// The option group takes its parents and signal senders from this page, so all three build steps
// must have run before that group is constructed.
GeneralSettingsPage::GeneralSettingsPage(GeneralSettings& settings, RunState& state,
                                         QWidget* parent)
    : QFrame(parent), settings_(settings), state_(state) {
    setObjectName(QStringLiteral("frameConfigSettings"));
    setFrameShape(QFrame::NoFrame);
    form::Place(this, 120, 360, 9855, 5700);
    BuildAdjustments();
    BuildOptions();
    BuildFootPedal();
}

void GeneralSettingsPage::BuildAdjustments() {
    frameConfigAdjustments = form::Frame(this, "frameConfigAdjustments", 0, 0, 2415, 3480);
    // One row describes a titled frame and the slider inside it. The rows hold the addresses of
    // the member pointers, so the loop can store each new widget in its member although the table
    // is const.
    struct SliderFrame {
        QGroupBox** frame;
        const char* frameName;
        const char* caption;
        int top;
        int height;
        const char* tooltip;
        QSlider** slider;
        const char* sliderName;
        int maximum;
        // Used for both the arrow keys and the page step. With a maximum of 60 and a step of 6 the
        // wind slider crosses its range in ten steps, and the preview slider, 15 by 3, in five.
        // Dragging can still stop at values in between.
        int step;
    };
    const SliderFrame frames[] = {
        {&frameAutoPreview, "frameAutoPreview", "Audio Preview", 120, 615,
         "Audio Preview time in seconds", &sliderAutoPreview, "sliderAutoPreview", 15, 3},
        {&frameAutoBackspace, "frameAutoBackspace", "Auto Backspace", 780, 810,
         "Auto Backspace time in seconds", &sliderABS, "sliderABS", 9, 1},
        {&frameWindIncrement, "frameWindIncrement", "Rewind/F.Fwd", 1640, 810,
         "Rewind/F.Fwd Increment in seconds", &sliderWindIncrement, "sliderWindIncrement", 60, 6},
        {&framePromptVolume, "framePromptVolume", "Prompt Volume", 2500, 855,
         "Prompt playback volume", &sldPromptVol, "sldPromptVol", 100, 10},
    };
    // The frame is created first in each round because the slider needs it as its parent.
    for (const SliderFrame& f : frames) {
        *f.frame = form::Group(frameConfigAdjustments, f.frameName, QLatin1String(f.caption), 120,
                               f.top, 2175, f.height);
        (*f.frame)->setToolTip(QLatin1String(f.tooltip));
        *f.slider = form::Slider(*f.frame, f.sliderName, 0, f.maximum, 120, 280, 1935, 255);
        (*f.slider)->setSingleStep(f.step);
        (*f.slider)->setPageStep(f.step);
        (*f.slider)->setToolTip(QLatin1String(f.tooltip));
    }
    // Replaces the tooltip the loop has just given this slider; the frame around it keeps the
    // longer text. It must therefore stay after the loop.
    sldPromptVol->setToolTip(QStringLiteral("Prompt volume"));
    // This and the check boxes below are children of the slider frames, whose pointers are set by
    // the loop above.
    txtAutoBackspaceDisplay = HiddenBox(frameAutoBackspace, "txtAutoBackspaceDisplay");
    chkAutoBackspaceHalfStep = form::Check(frameAutoBackspace, "chkAutoBackspaceHalfStep",
                                           QStringLiteral("Plus 0.5 seconds"), 200, 480, 1800, 255);
    chkAccelerateWindIncrement = form::Check(frameWindIncrement, "chkAccelerateWindIncrement",
                                             QStringLiteral("Accelerate"), 200, 500, 1800, 255);
    chkAccelerateWindIncrement->setToolTip(QStringLiteral(
        "Check to accelerate the Rewind/F.Fwd increment the longer the pedal is pressed"));
    chkAudioPrompts = form::Check(framePromptVolume, "chkAudioPrompts",
                                  QStringLiteral("Play Audio Prompts"), 200, 520, 1935, 255);

    frameCenterMiniPlayer = form::Frame(this, "frameCenterMiniPlayer", 0, 3500, 2415, 1480);
    const char* captions[] = {"Default Column Widths", "Reset Mini-Player Position",
                              "Adjust Status Bar Height", "Clear File Aux Data"};
    // The buttons stand 320 apart, at tops 160, 480, 800 and 1120. The last ends at 1375, inside
    // the frame's height of 1480, so a fifth button would need a taller frame.
    for (int i = 0; i < 4; ++i) {
        cmdTooboxCommands[i] =
            form::Button(frameCenterMiniPlayer, "cmdTooboxCommands", QLatin1String(captions[i]),
                         120, 160 + 320 * i, 2175, 255);
        // The four buttons share one object name, so this property is what tells them apart. The
        // option and clipboard check boxes are numbered in the same way.
        cmdTooboxCommands[i]->setProperty("index", i);
    }
    cmdTooboxCommands[0]->setToolTip(
        QStringLiteral("Reset the column widths of the Available and Completed Work lists"));

    // valueChanged also fires when code moves the slider, so loading a stored value brings the
    // title up to date without a further call. Setting the value the slider already has emits
    // nothing, and the title then stays as it was.
    connect(sliderAutoPreview, &QSlider::valueChanged, this,
            [this] { sliderAutoPreview_Change(); });
    connect(sliderWindIncrement, &QSlider::valueChanged, this,
            [this] { sliderWindIncrement_Change(); });
    // The check boxes use clicked instead, which a setChecked from code does not emit, so filling
    // them does not write the settings back.
    connect(chkAccelerateWindIncrement, &QCheckBox::clicked, this,
            [this] { chkAccelerateWindIncrement_Click(); });
    connect(chkAudioPrompts, &QCheckBox::clicked, this, [this] { chkAudioPrompts_Click(); });
}

// Creates the visible options and also several hidden controls whose state other code still reads
// or sets.
void GeneralSettingsPage::BuildOptions() {
    frameConfigOptions = form::Frame(this, "frameConfigOptions", 2520, 0, 4290, 5655);
    struct Box {
        const char* caption;
        int top;
        const char* tooltip;
    };
    // The position in this table is the option's index, which the option group's handler switches
    // on. The tops are not in the same order: options 8, 9 and 10 stand at 3080, 4880 and 3360. To
    // move an option on the page, change its top; reordering the rows would tie captions to the
    // wrong settings.
    const Box boxes[] = {
        {"Show on Top of Other Applications ", 180, nullptr},
        {"Minimize Upon Play", 400, nullptr},
        {"Auto Queue Next Dictation", 720,
         "After clicking Skip or Save or Completed, the next (non-Saved) file in the Available "
         "Work list will automatically be selected so that you may just press Play to begin "
         "transcribing it"},
        {"New Dictation Announcement Every", 960,
         "Announce when a New Dictation has arrived in the current Work Filter's path.  To "
         "receive New Dictation announcements, the Available Work list must be selected, though "
         "it may be minimized"},
        {"Accelerate List Refreshing (Omit File Lengths)", 1280,
         "Accelerate refreshing of the Available Work and Completed Work lists by omitting the "
         "File Length data"},
        {"Delete Original File After Import", 1520,
         "Delete the original file from the media after it has been imported"},
        {"Enable Alt Hot-Keys", 1760, "Enable Alt Hot-Key control of certain functions"},
        {"Bypass File Permissions", 2000,
         "Bypass File Permissions when a file is not accessible across a network.  DO NOT Bypass "
         "File Permissions if multiple transcriptionists access the same folder of work."},
        {"Show DOWNLOAD Menu Upon Startup", 3080, nullptr},
        {"Use Windows User as Transcriptionist's Name", 4880, nullptr},
        {"Document Retrieval Only Mode", 3360, "For use by client that only downloads documents"},
        {"Play Beep Tones in Rewind/F.Forward Mode", 2240,
         "Play beep tones instead of file audio during rewinding and fast forwarding"},
        {"Review Only Mode", 3600, "For use by user that only reviews dictations"},
    };
    // The loop is bounded by the array of boxes, not by the table, so a box added to the array
    // needs a row in the table as well.
    for (int i = 0; i < int(chkGeneralSettings.size()); ++i) {
        // Option 3 is narrower to leave room for the interval: 240 + 3060 = 3300, which is where
        // the interval box begins. At the full width of 3855 it would run underneath that box.
        const int width = i == 3 ? 3060 : 3855;
        chkGeneralSettings[i] =
            form::Check(frameConfigOptions, "chkGeneralSettings", QLatin1String(boxes[i].caption),
                        240, boxes[i].top, width, 195);
        chkGeneralSettings[i]->setProperty("index", i);
        // A null tooltip in the table means the option has none.
        if (boxes[i].tooltip) chkGeneralSettings[i]->setToolTip(QLatin1String(boxes[i].tooltip));
    }
    txtNewDictationAlertInterval = form::Box(frameConfigOptions, "txtNewDictationAlertInterval",
                                             QString(), 3300, 920, 285, 285);
    txtNewDictationAlertInterval->setAlignment(Qt::AlignCenter);
    // Two characters are enough for the longest interval kept, 60 seconds.
    txtNewDictationAlertInterval->setMaxLength(2);
    txtNewDictationAlertInterval->setToolTip(
        QStringLiteral("The number of seconds between each check if new dictations have arrived "
                       "in the current Work Filter path"));
    lblNewDictationAnnouncementSeconds =
        form::Label(frameConfigOptions, "lblNewDictationAnnouncementSeconds",
                    QStringLiteral("Seconds"), 3600, 960, 645, 195);
    const char* clipboard[] = {"Copy Reference to Clipboard Upon Initial Play",
                               "Copy Current Time to Clipboard Upon Stop"};
    // These two take the tops 2520 and 2760, filling the gap between option 11 at 2240 and option
    // 8 at 3080.
    for (int i = 0; i < 2; ++i) {
        chkCopyToClipboard[i] =
            form::Check(frameConfigOptions, "chkCopyToClipboard", QLatin1String(clipboard[i]), 240,
                        2520 + 240 * i, 3855, 195);
        chkCopyToClipboard[i]->setProperty("index", i);
        chkCopyToClipboard[i]->setToolTip(
            QStringLiteral("Use Ctrl-V to Paste into your Word Processor"));
    }
    // Neither of the pair is checked here. The option group reads the "Any" option when announcing
    // is ticked, so its state counts although it is not visible.
    optNewWorkWaitingPriority = Option(frameConfigOptions, "optNewWorkWaitingPriority",
                                       QStringLiteral("Priority"), 0, 0, 1000, 195);
    optNewWorkWaitingPriority->setToolTip(QStringLiteral(
        "Alert when a new priority dictation has arrived in one of the intake paths"));
    optNewWorkWaitingAllJobs = Option(frameConfigOptions, "optNewWorkWaitingAllJobs",
                                      QStringLiteral("Any"), 0, 0, 1000, 195);
    optNewWorkWaitingAllJobs->setToolTip(
        QStringLiteral("Alert when any new dictation has arrived in one of the intake paths"));
    // The two hidden options are a pair of their own, apart from the date's.
    auto* announcementPair = new QFrame(frameConfigOptions);
    announcementPair->hide();
    // Radio buttons exclude one another among children of the same parent, so the pair is moved
    // into its own frame. That frame is hidden and keeps both out of sight.
    optNewWorkWaitingPriority->setParent(announcementPair);
    optNewWorkWaitingAllJobs->setParent(announcementPair);
    chkAutoImportMode = form::Check(this, "chkAutoImportMode",
                                    QStringLiteral("Import DSS/Conveyan-DS2 files during Refresh"),
                                    0, 0, 3855, 195);
    chkAutoImportMode->hide();
    // Hidden but in use: the option group unticks and locks it while new dictations are being
    // announced.
    chkAutoRefreshMode =
        form::Check(this, "chkAutoRefreshMode", QStringLiteral("Auto Refresh Available Work List"),
                    0, 0, 3855, 195);
    chkAutoRefreshMode->hide();
    txtAutoQueueRefreshInterval = HiddenBox(frameConfigOptions, "txtAutoQueueRefreshInterval");
    chkDateFormatMode = form::Check(frameConfigOptions, "chkDateFormatMode",
                                    QStringLiteral("Date Format MM/DD/YYYY"), 0, 0, 2500, 195);
    chkDateFormatMode->hide();

    lblShowDateAs = form::Label(frameConfigOptions, "lblShowDateAs", QStringLiteral("Show Date as"),
                                240, 5080, 1140, 195);
    // On the label's line, between the check box above and the conversion
    // rate below.
    frameOptShowDateAs =
        form::Frame(frameConfigOptions, "frameOptShowDateAs", 1400, 5080, 2775, 195);
    // The two options fill their strip exactly: the first is 1380 wide, the second starts at 1395
    // and ends at 2775, the width given to the frame.
    optMMDDYYYY =
        Option(frameOptShowDateAs, "optMMDDYYYY", QStringLiteral("MM/DD/YYYY"), 0, 0, 1380, 195);
    optMMDDYYYY->setToolTip(QStringLiteral("Show the date in MM/DD/YYYY format"));
    optDDMMYYYY =
        Option(frameOptShowDateAs, "optDDMMYYYY", QStringLiteral("DD/MM/YYYY"), 1395, 0, 1380, 195);
    optDDMMYYYY->setToolTip(QStringLiteral("Show the date in DD/MM/YYYY format"));
    // Sharing a frame makes the two exclusive, so checking the other one clears this default.
    // Neither has a handler connected here.
    optMMDDYYYY->setChecked(true);
    // The options grew to hold their marks; their strip holds them whole.
    frameOptShowDateAs->resize(frameOptShowDateAs->width(), optMMDDYYYY->geometry().bottom() + 1);

    connect(chkAutoImportMode, &QCheckBox::clicked, this, [this] { chkAutoImportMode_Click(); });
}

// Later children are drawn over earlier ones, so the order of creation matters: the centre lamp
// comes first, then the side lamps, the treads and the letters. Creating the centre lamp last
// would cover the rest.
void GeneralSettingsPage::BuildFootPedal() {
    frameConfigFootPedal =
        form::Group(this, "frameConfigFootPedal", QStringLiteral("USB Foot Pedal  (press to test)"),
                    6840, 0, 2895, 2175);
    frameConfigFootPedal->setToolTip(QStringLiteral(
        "Press each foot pedal and it will be highlighted to confirm its operation"));
    ShapeCenterPedal = form::Light(frameConfigFootPedal, "ShapeCenterPedal", 240, 360, 2055, 855);
    ShapeLeftPedal = form::Light(frameConfigFootPedal, "ShapeLeftPedal", 360, 480, 255, 615);
    // Both side lamps get the same light grey as their starting colour.
    form::FillLight(ShapeLeftPedal, QColor(0xE0, 0xE0, 0xE0));
    ShapeRightPedal = form::Light(frameConfigFootPedal, "ShapeRightPedal", 1920, 480, 255, 615);
    form::FillLight(ShapeRightPedal, QColor(0xE0, 0xE0, 0xE0));
    // The treads of the drawn pedal, over the centre lamp.
    const struct {
        // Holds the address of the member pointer, as in the slider table, so the loop can fill
        // the three members.
        QFrame** line;
        const char* name;
        int top;
    } treads[] = {
        {&linePedal1, "linePedal1", 600}, {&linePedal2, "linePedal2", 720}, {&Line6, "Line6", 840}};
    for (const auto& t : treads) {
        *t.line = form::Frame(frameConfigFootPedal, t.name, 720, t.top, 1080, 30);
        (*t.line)->setStyleSheet(QStringLiteral("background: #808080;"));
    }
    // The transparent background lets the lamp's colour show behind the letters when a pedal
    // lights up.
    const QString look = QStringLiteral("color: blue; background: transparent; font-weight: bold;");
    // F on the left and R on the right are starting captions; SetPedalLabels replaces them when
    // the pedals are transposed.
    lblLeftPedal =
        form::Label(frameConfigFootPedal, "lblLeftPedal", QStringLiteral("F"), 435, 720, 180, 240);
    lblRightPedal = form::Label(frameConfigFootPedal, "lblRightPedal", QStringLiteral("R"), 1995,
                                720, 180, 240);
    lblPlay =
        form::Label(frameConfigFootPedal, "lblPlay", QStringLiteral("Play"), 1080, 960, 480, 240);
    for (QLabel* l : {lblLeftPedal, lblRightPedal, lblPlay})
        l->setStyleSheet(look);
    chkSwapRewindForwardPedals =
        form::Check(frameConfigFootPedal, "chkSwapRewindForwardPedals",
                    QStringLiteral("Transpose F/R Foot Pedals"), 240, 1320, 2535, 255);
    chkSwapRewindForwardPedals->setToolTip(
        QStringLiteral("Transpose the forward and rewind foot pedals"));
    chkSkipBegEnd = form::Check(frameConfigFootPedal, "chkSkipBegEnd",
                                QStringLiteral("Allow Skip Begin/End"), 240, 1560, 2175, 255);
    chkSkipBegEnd->setToolTip(
        QStringLiteral("Allow \"skip to beginning\" and \"skip to end\" by double pressing the "
                       "rewind or forward foot pedal"));
    chkUseTreadwire = form::Check(frameConfigFootPedal, "chkUseTreadwire",
                                  QStringLiteral("Use Treadwire Driver"), 240, 1800, 2175, 255);
    chkUseTreadwire->setToolTip(QStringLiteral("Check to use \"Treadwire2\", uncheck to use "
                                               "\"Pedalsense\"  Foot Pedal Driver"));
    txtTreadwireData =
        form::Box(frameConfigFootPedal, "txtTreadwireData", QString(), 2280, 1800, 255, 285);
    // Hidden explicitly, so that it stays out of sight when the pedal frame is shown.
    txtTreadwireData->hide();

    // Just these two pedal options are connected here; the driver option has no handler on this
    // page.
    connect(chkSwapRewindForwardPedals, &QCheckBox::clicked, this,
            [this] { chkSwapRewindForwardPedals_Click(); });
    connect(chkSkipBegEnd, &QCheckBox::clicked, this, [this] { chkSkipBegEnd_Click(); });
}

// The hook is optional, and without it the focus stays where the click left it.
void GeneralSettingsPage::Focus() {
    if (focusBox) focusBox();
}

void GeneralSettingsPage::chkAutoImportMode_Click() {
    settings_.AutoImportMode = Code(chkAutoImportMode->isChecked());
    Focus();
}

void GeneralSettingsPage::chkSkipBegEnd_Click() {
    settings_.SkipBegEndFlag = Code(chkSkipBegEnd->isChecked());
    Focus();
}

// The letters are derived from the flag just stored rather than from the tick, so the picture
// shows what the stored value means. The flag must therefore be written before the labels are set.
void GeneralSettingsPage::chkSwapRewindForwardPedals_Click() {
    const bool ticked = chkSwapRewindForwardPedals->isChecked();
    settings_.SwapRewFwdPedalFlag = TransposeFlagFor(ticked);
    const TransposeShown shown = ShowTransposeFlag(settings_.SwapRewFwdPedalFlag);
    SetPedalLabels(shown.leftLabel, shown.rightLabel);
    Focus();
}

// Written twice on purpose: the setting keeps the choice as text, and the run state carries it as
// a bool for the running program.
void GeneralSettingsPage::chkAudioPrompts_Click() {
    const bool ticked = chkAudioPrompts->isChecked();
    settings_.AudioPromptsFlag = Code(ticked);
    state_.AudioPromptsOn = ticked;
    Focus();
}

void GeneralSettingsPage::chkAccelerateWindIncrement_Click() {
    settings_.AccelerateWindIncrementFlag = Code(chkAccelerateWindIncrement->isChecked());
    Focus();
}

// The title is built from the stored text, so the two cannot differ: at 6 the setting becomes "6"
// and the title "Audio Preview:  6". The focus is not handed back here, so the arrow keys can go
// on moving the slider.
void GeneralSettingsPage::sliderAutoPreview_Change() {
    settings_.AutoPreview = QString::number(sliderAutoPreview->value());
    frameAutoPreview->setTitle(QStringLiteral("Audio Preview:  ") + settings_.AutoPreview);
}

// Works as for the preview slider: at 30 the setting becomes "30" and the title "Rewind/F.Fwd:
// 30".
void GeneralSettingsPage::sliderWindIncrement_Change() {
    settings_.WindIncrement = QString::number(sliderWindIncrement->value());
    frameWindIncrement->setTitle(QStringLiteral("Rewind/F.Fwd:  ") + settings_.WindIncrement);
}

// Changes just the letters on the drawn pedals. It stores nothing, so a caller that transposes the
// pedals must write the flag itself.
void GeneralSettingsPage::SetPedalLabels(QChar left, QChar right) {
    lblLeftPedal->setText(QString(left));
    lblRightPedal->setText(QString(right));
}

} // namespace velmora
