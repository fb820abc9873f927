/*
 * Runs the maintenance buttons of the settings page: they act on the main window, the stored
 * wallpaper and the source's auxiliary files, and step the WAV rate. The constructor adds the
 * wallpaper and rate controls to the page and routes the clicks here, the toolbox buttons by
 * index. A command that would discard something asks first, acts on Yes, and then hands the focus
 * back through focusBox. The constructor fills neither the rate box nor the picture; ShowStored
 * and ShowCurrentWallpaper do that.
 */
#include "config/ui/pages/maintenance_commands.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/maintenance.h"
#include "config/ui/pages/general_settings_page.h"
#include "intake/source_housekeeping.h"
#include "platform/core/dialogs.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"

namespace velmora {

// The page is the QObject parent, so it deletes this object with itself. The page's buttons must
// already exist, since the loops below dereference them.
MaintenanceCommands::MaintenanceCommands(const QString& programFolder, GeneralSettingsPage& page,
                                         RunState& state, GeneralSettings& settings,
                                         Dialogs& dialogs, const Clock& clock, frmMain& mainWindow,
                                         QWidget& dialog)
    : QObject(&page), programFolder_(programFolder), page_(page), state_(state),
      settings_(settings), dialogs_(dialogs), clock_(clock), main_(mainWindow), dialog_(dialog) {
    // The page owns buttons 0 to 3 and this array only borrows them; button 4 is made below, on
    // the picture.
    for (int i = 0; i < 4; ++i)
        cmdTooboxCommands[i] = page.cmdTooboxCommands[i];
    imageFaciaA = new WallpaperPicture(&page);
    imageFaciaA->setObjectName(QStringLiteral("imageFaciaA"));
    form::Place(imageFaciaA, 0, 5080, 2415, 540);
    cmdTooboxCommands[4] = form::Button(imageFaciaA, "cmdTooboxCommands",
                                        QStringLiteral("Change Wallpaper"), 360, 120, 1680, 255);
    cmdTooboxCommands[4]->setProperty("index", 4);
    for (int i = 0; i < 5; ++i) {
        cmdTooboxCommands[i]->setProperty("face", QStringLiteral("yellow"));
        // The index is captured by value, so each button keeps its own number after the loop has
        // ended.
        connect(cmdTooboxCommands[i], &QPushButton::clicked, this,
                [this, i] { cmdTooboxCommands_Click(i); });
    }
    // A QFrame has no double-click signal, so the double-click is picked up in eventFilter.
    page.frameCenterMiniPlayer->installEventFilter(this);

    QWidget* options = page.frameConfigOptions;
    lblWavConversionMode =
        form::Label(options, "lblWavConversionMode", QStringLiteral("DSS to WAV Conversion Rate"),
                    240, 5280, 2175, 255);
    cmdWavConvMode =
        form::Button(options, "cmdWavConvMode", QStringLiteral(">"), 2400, 5280, 255, 220);
    cmdWavConvMode->setProperty("face", QStringLiteral("yellow"));
    cmdWavConvMode->setToolTip(
        QStringLiteral("Select conversion mode to use when converting DSS files to WAV files"));
    txtWavConvMode = form::Box(options, "txtWavConvMode", QString(), 2640, 5280, 375, 285);
    txtWavConvMode->setReadOnly(true);
    txtWavConvMode->setMaxLength(2);
    txtWavConvMode->setAlignment(Qt::AlignCenter);
    txtWavConvMode->setToolTip(QStringLiteral("WAV mode:  8, 11, 12, 16, 22, or 44 KHz"));
    connect(cmdWavConvMode, &QPushButton::clicked, this, [this] { cmdWavConvMode_Click(); });
}

void MaintenanceCommands::Focus() {
    if (focusBox) focusBox();
}

// Returning true consumes the double-click; every other event goes on to its widget.
bool MaintenanceCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_.frameCenterMiniPlayer && event->type() == QEvent::MouseButtonDblClick) {
        frameCenterMiniPlayer_DblClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MaintenanceCommands::ShowStored() {
    txtWavConvMode->setText(settings_.WavConvMode);
}

// An index outside the list, such as -1 for no choice or any index while the list is empty, leaves
// the picture as it is.
void MaintenanceCommands::ShowCurrentWallpaper() {
    const int entry = main_.listFasciaImagesIndex;
    if (entry < 0 || entry >= main_.listFasciaImages.size()) return;
    imageFaciaA->LoadPicture(programFolder_ + QStringLiteral("/Fascia/") +
                             main_.listFasciaImages[entry]);
}

void MaintenanceCommands::cmdTooboxCommands_Click(int index) {
    switch (index) {
    case 0:
        DefaultColumnWidths();
        break;
    case 1:
        ResetMiniPlayerPosition();
        break;
    case 2:
        AdjustStatusBarHeight();
        break;
    case 3:
        ClearFileAuxData();
        break;
    case 4:
        ChangeWallpaper();
        break;
    default:
        break;
    }
}

void MaintenanceCommands::DefaultColumnWidths() {
    state_.MsgAnswer =
        dialogs_.Ask(state_.ProductTitle + QStringLiteral(" - Reset Columns"),
                     ResetColumnsQuestion(), DialogButtons::YesNo, DialogIcon::Question);
    if (state_.MsgAnswer == DialogAnswer::Yes) main_.ResetListColumnWidths();
    Focus();
}

// The move comes before the save, and both are done before the message: it reports a finished step
// and offers no way back.
void MaintenanceCommands::ResetMiniPlayerPosition() {
    main_.MoveTwips(0, 0);
    main_.SavePlayerPosition();
    state_.MsgAnswer = dialogs_.Ask(
        state_.ProductTitle + QStringLiteral(" - Reset Mini-Player Position"),
        QStringLiteral("The position of the mini-player has been set to upper-left-screen"),
        DialogButtons::Ok, DialogIcon::Information);
    Focus();
}

// The same reset as button 1, but without the message.
void MaintenanceCommands::frameCenterMiniPlayer_DblClick() {
    main_.MoveTwips(0, 0);
    main_.SavePlayerPosition();
    Focus();
}

// Leaves the settings dialog for the main window, where the prompt is played. While a job is
// started it returns before anything is hidden or disabled.
void MaintenanceCommands::AdjustStatusBarHeight() {
    // A dictation open in the player would be replaced by the prompt.
    if (state_.JobStarted) return;
    // Hidden without the close's steps: nothing is saved or reloaded.
    dialog_.hide();
    main_.show();
    if (streamWorkFromMedia) streamWorkFromMedia(-1);
    // Keeps the adjustment from being started a second time; this class does not enable the button
    // again.
    cmdTooboxCommands[2]->setEnabled(false);
    Focus();
}

void MaintenanceCommands::ClearFileAuxData() {
    state_.MsgAnswer = dialogs_.Ask(state_.ProductTitle + QStringLiteral(" - Clear Aux File Data"),
                                    ClearAuxDataQuestion(state_.ActiveSourceFolder),
                                    DialogButtons::YesNo, DialogIcon::Question);
    if (state_.MsgAnswer == DialogAnswer::Yes)
        SourceHousekeeping(state_, main_, clock_).PurgeAuxFileData();
    Focus();
}

// The stored index counts from 1 and the list from 0. If the next index is 3, the run state gets
// 3, the setting "3", and the main window's list index becomes 2, which is also the entry loaded.
// With no next index nothing changes, and only the focus moves.
void MaintenanceCommands::ChangeWallpaper() {
    const auto next =
        NextWallpaperIndex(state_.FasciaImageIndex, int(main_.listFasciaImages.size()));
    if (next) {
        state_.FasciaImageIndex = *next;
        main_.listFasciaImagesIndex = *next - 1;
        settings_.FaciaImagePointer = QString::number(*next);
        // A picture that does not load leaves each picture as it was.
        const QString path =
            programFolder_ + QStringLiteral("/Fascia/") + main_.listFasciaImages[*next - 1];
        main_.imageFaciaB->LoadPicture(path);
        imageFaciaA->LoadPicture(path);
    }
    Focus();
}

// The next rate follows from the text in the box, not from the setting, so ShowStored must have
// filled the box first. Setting, box and run state are then updated together; changing only one
// would let the shown rate and the rate in use drift apart.
void MaintenanceCommands::cmdWavConvMode_Click() {
    settings_.WavConvMode = GeneralSettings::NextWavConvMode(txtWavConvMode->text());
    txtWavConvMode->setText(settings_.WavConvMode);
    state_.WavConversionRate = ConversionRateCopy(settings_.WavConvMode);
    Focus();
}

} // namespace velmora
