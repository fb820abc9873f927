// The player panel, its status bar and wallpaper, and the video area.
#include "shell/main_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "shell/caption_label.h"
#include "shell/form_builder.h"
#include "shell/status_panel_bar.h"

namespace velmora {

// Creates the player panel's controls and the video area at fixed positions. The panel is built
// inside framePlayer, which must exist already, while the video area sits directly on client_, to
// the right of the panel. Small helpers give separators, slider steps and transport buttons a
// common form. Controls made later lie over earlier ones, so the wallpaper has to come first. The
// panel's main buttons end up disabled and wait for other code to enable them.
const QString frmMain::kStatusBarHeightPrompt =
    QStringLiteral("DOUBLE-CLICK HERE one or more times to Adjust the Height of the Status Bar");

namespace {
QFrame* BlueLine(QWidget* parent, const char* name, int left, int top, int height) {
    auto* line = form::Frame(parent, name, left, top, 15, height);
    // A child widget does not paint its palette's Window colour unless it fills its own
    // background; without this the line would not be blue.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Qt::blue);
    line->setPalette(p);
    return line;
}

// The steps of the arrow keys and of Page Up and Page Down.
void SetSteps(QSlider* slider, int small, int large) {
    slider->setSingleStep(small);
    slider->setPageStep(large);
}

// Fixes the top at 900 and the height at 330, so the skip, rewind and forward buttons form one
// row. Stop and Play are made separately, with their own top and height.
QPushButton* Transport(QWidget* parent, const char* name, const QString& caption, int left,
                       int width) {
    QPushButton* button = form::Button(parent, name, caption, left, 900, width, 330);
    button->setProperty("face", QStringLiteral("transport"));
    return button;
}
} // namespace

void frmMain::BuildPlayerPanel() {
    QWidget* p = framePlayer;
    p->setAutoFillBackground(true);
    // Changes only the Window colour in a copy of the palette, so the other colours stay as they
    // were.
    QPalette dark = p->palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 48));
    p->setPalette(dark);

    // The wallpaper lies behind every other control of the panel.
    imageFaciaB = new WallpaperPicture(p);
    form::Place(imageFaciaB, 0, 0, 9600, 1560);
    connect(imageFaciaB, &WallpaperPicture::DblClick, this, [this] { imageFaciaB_DblClick(); });

    const char* headingNames[3] = {"lblTimeHeading(0)", "lblTimeHeading(1)", "lblTimeHeading(2)"};
    const QString headingCaptions[3] = {QStringLiteral("Total"), QStringLiteral("Current"),
                                        QStringLiteral("Remaining")};
    // Columns are 1140 apart and 1080 wide, which gives left edges of 60, 1200 and 2340. The time
    // labels below repeat these numbers, so a change here must be made there too.
    for (int i = 0; i < 3; ++i) {
        lblTimeHeading[size_t(i)] =
            form::Label(p, headingNames[i], headingCaptions[i], 60 + i * 1140, 30, 1080, 225);
        lblTimeHeading[size_t(i)]->setAlignment(Qt::AlignCenter);
        lblTimeHeading[size_t(i)]->setProperty("look", QStringLiteral("panel"));
    }
    // The generic parameter returns the pointer in its own type, so the CaptionLabel is not
    // reduced to a QLabel when it is stored.
    auto timeLabel = [](auto* label, const char* name, int left) {
        label->setObjectName(QLatin1String(name));
        form::Place(label, left, 255, 1080, 300);
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("look", QStringLiteral("time"));
        return label;
    };
    const QString zero = QStringLiteral("00:00:00");
    lblFileLengthHMS = timeLabel(new QLabel(zero, p), "lblFileLengthHMS", 60);
    lblFilePositionHMS = timeLabel(new CaptionLabel(zero, p), "lblFilePositionHMS", 1200);
    lblFileRemainingHMS = timeLabel(new QLabel(zero, p), "lblFileRemainingHMS", 2340);
    slPosition = form::Slider(p, "slPosition", 0, 100, 60, 600, 3420, 285);
    // On a range of 0 to 100, an arrow key moves one hundredth of the whole and a page key five.
    SetSteps(slPosition, 1, 5);

    // The row keeps gaps of 45: 60 + 435 = 495, next 540; 975, next 1020; 1740, next 1785; 2505,
    // next 2550; 2985, next 3030. Widening one button means moving all those after it.
    cmdSkipBeg = Transport(p, "cmdSkipBeg", QStringLiteral("|<"), 60, 435);
    cmdRewind = Transport(p, "cmdRewind", QStringLiteral("<"), 540, 435);
    // The preview's Stop lies exactly over the transport Stop (the load step
    // puts its top at 940) and above it, so one Stop is seen where both are
    // shown; the row ends above the status bar.
    cmdStop = form::Button(p, "cmdStop", QStringLiteral("Stop"), 1020, 940, 720, 315);
    cmdImportCompleteSnipetStop =
        form::Button(p, "cmdImportCompleteSnipetStop", QStringLiteral("Stop"), 1020, 940, 720, 315);
    // Left out of the list disabled at the end, so showing it is enough to make it usable.
    cmdImportCompleteSnipetStop->hide();
    cmdPlay = form::Button(p, "cmdPlay", QStringLiteral("Play"), 1785, 940, 720, 315);
    cmdForward = Transport(p, "cmdForward", QStringLiteral(">"), 2550, 435);
    cmdSkipEnd = Transport(p, "cmdSkipEnd", QStringLiteral(">|"), 3030, 435);

    // The separators stop at 1245, just above the status bar at 1260, and divide the panel into
    // three sections.
    BlueLine(p, "lineSeparator1", 3540, 0, 1245);
    BlueLine(p, "lineSeparator2", 7160, 0, 1245);

    // Rows start at 60, 465 and 870, and the sliders and buttons beside the labels use the same
    // tops. The last row ends at 1200, clear of the status bar.
    auto levelLabel = [p](const char* name, const QString& caption, int top) {
        QLabel* label = form::Label(p, name, caption, 3630, top, 780, 330);
        label->setProperty("look", QStringLiteral("panel"));
        return label;
    };
    lblSpeed = levelLabel("lblSpeed", QStringLiteral("Speed"), 60);
    Slider1 = form::Slider(p, "Slider1", -20, 20, 4440, 60, 1500, 330);
    // Both steps are 5, so four presses lead from the middle, 0, to either end.
    SetSteps(Slider1, 5, 5);
    cmdSpeedLower = form::Button(p, "cmdSpeedLower", QStringLiteral("-"), 5985, 60, 345, 330);
    cmdNormalSpeed = form::Button(p, "cmdNormalSpeed", QStringLiteral("^"), 6375, 60, 345, 330);
    cmdSpeedHigher = form::Button(p, "cmdSpeedHigher", QStringLiteral("+"), 6765, 60, 345, 330);
    lblVolume = levelLabel("lblVolume", QStringLiteral("Volume"), 465);
    sldVol = form::Slider(p, "sldVol", 0, 10, 4440, 465, 1500, 330);
    SetSteps(sldVol, 2, 2);
    lblBalance = levelLabel("lblBalance", QStringLiteral("Balance"), 870);
    sliderBalance = form::Slider(p, "sliderBalance", -10000, 10000, 4440, 870, 1500, 330);
    // From 0 to an end takes 100 arrow steps or 10 page steps.
    SetSteps(sliderBalance, 100, 1000);
    cmdNormalBalance =
        form::Button(p, "cmdNormalBalance", QStringLiteral("^"), 5985, 870, 345, 330);

    cmdSkip = form::Button(p, "cmdSkip", QStringLiteral("Skip"), 7215, 60, 1005, 330);
    cmdSave = form::Button(p, "cmdSave", QStringLiteral("Save"), 8250, 60, 990, 330);
    cmdComplete = form::Button(p, "cmdComplete", QStringLiteral("Completed"), 7215, 465, 1005, 330);
    cmdEditReference =
        form::Button(p, "cmdEditReference", QStringLiteral("Reference"), 8250, 465, 990, 330);
    cmdToolbox = form::Button(p, "cmdToolbox", QStringLiteral("Toolbox"), 7215, 870, 2025, 330);

    StatusBar1 = new StatusPanelBar(p);
    form::Place(StatusBar1, 0, 1260, 9255, 285);

    // The player and the job actions enable the panel's buttons.
    for (QPushButton* button : {cmdSkipBeg, cmdRewind, cmdStop, cmdPlay, cmdForward, cmdSkipEnd,
                                cmdSpeedLower, cmdNormalSpeed, cmdSpeedHigher, cmdNormalBalance,
                                cmdSkip, cmdSave, cmdComplete, cmdEditReference, cmdToolbox})
        button->setEnabled(false);
}

// The video surface is a bare widget without content of its own. It ends at 5505, exactly where
// the two buttons begin, so its height and their top must change together.
void frmMain::BuildVideoArea() {
    MoviePlayer1 = new QWidget(client_);
    MoviePlayer1->setObjectName(QStringLiteral("MoviePlayer1"));
    form::Place(MoviePlayer1, 9600, 0, 4395, 5505);
    cmdVideoSize =
        form::Button(client_, "cmdVideoSize", QStringLiteral("Enlarge"), 9540, 5505, 1095, 270);
    cmdVideoSnapshot = form::Button(client_, "cmdVideoSnapshot", QStringLiteral("Snapshot"), 10680,
                                    5505, 1095, 270);
    cmdVideoSnapshot->setToolTip(QStringLiteral("Save a snapshot of the current frame"));
}

} // namespace velmora
