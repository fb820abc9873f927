/*
 * Runs the program's start behind a small splash window. Load goes through its checks in a fixed
 * order: trial mark, runs still ending, an upgrade at work, the single-instance lock, an
 * interrupted upgrade, and then the settings database. It stops at the first that fails, and
 * otherwise starts two timers and asks for the splash to be shown. One timer moves the progress
 * bar; the other, or a double click on the logo, leads to StartupHandOver, which checks for an
 * upgrade and opens the main window through a callback. Titles, version text and the driver choice
 * pass to the rest of the program through the shared RunState. The wait cursor is an
 * application-wide override, so the window must take it off again when it hands over or is
 * destroyed.
 */
#include "shell/init_splash_window.h"

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "settings/database_upkeep.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/settings_view.h"
#include "shell/form_builder.h"
#include "shell/twips.h"
#include "startup/program_ending.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_check.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace velmora {

namespace {

// Converts twips to a pixel rectangle. Width and height are converted by themselves, not worked
// out from converted edges, so two controls that touch in twips need not meet to the pixel.
QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

// Used both inside a style sheet and as a QColor, so the value has to stay in a form that both can
// read, such as "#RRGGBB".
const QString kLightYellow = QStringLiteral("#FFFFC0");

// The parent owns the label and deletes it. `at` is already in pixels, relative to the parent; the
// callers convert it with TwipsRect.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect at, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(at);
    return label;
}

} // namespace

// Qt keeps override cursors on a stack. Changing the top entry when there is one keeps the stack
// from growing, since mouseMoveEvent calls this again and again.
void SetWaitCursor() {
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

// Takes off every override on the stack, including ones set elsewhere, so the normal cursor is
// back however many were pushed.
void SetNormalCursor() {
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Builds the window but checks nothing yet: the single-instance object is made here, while the
// lock itself is tried for in Load. The references are kept as they are, with no copies made.
InitSplashWindow::InitSplashWindow(const QString& programFolder, RunState& state,
                                   SettingsDatabase& database, Clock& clock, Dialogs& dialogs,
                                   Shell& shell)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      programFolder_(programFolder), state_(state), database_(database), clock_(clock),
      dialogs_(dialogs), shell_(shell), instance_(std::make_unique<SingleInstance>(programFolder)) {
    setObjectName(QStringLiteral("frmInitSplash"));
    setWindowTitle(QStringLiteral("Velmora "));
    setFixedSize(TwipsToPixels(6615), TwipsToPixels(4680));
    setFont(form::NamedFont(QStringLiteral("Tahoma"), 8.25));
    // Without tracking, Qt sends mouse moves only while a button is held, and mouseMoveEvent could
    // not keep the wait cursor up.
    setMouseTracking(true);
    BuildControls();
    // A default that the owner may replace. Exit code 0 marks a normal end, and the call takes
    // effect through the running event loop.
    endProgram = [] { QCoreApplication::exit(0); };
}

InitSplashWindow::~InitSplashWindow() {
    // The override cursor belongs to the application, not to this window, and would stay after the
    // window is gone.
    SetNormalCursor();
}

// Creates the controls in stacking order: a later sibling lies above an earlier one unless it is
// raised or lowered. The parents own them all. The timers are only set up here; Load starts them
// once its checks have passed.
void InitSplashWindow::BuildControls() {
    picVelmora_ =
        MakeLabel(this, "picVelmora", TwipsRect(120, 120, 2100, 660), QStringLiteral("Velmora"));
    picVelmora_->setAlignment(Qt::AlignCenter);
    // The font is set in the sheet, so the substitute family is named here too instead of coming
    // from NamedFont.
    picVelmora_->setStyleSheet(QStringLiteral("background: #C0C0C0; color: #1C3F94; font: bold "
                                              "italic 22pt 'Arial', 'DejaVu Sans Condensed';"));
    // The label receives its own mouse events, so the window has to watch it to see the double
    // click that eventFilter acts on.
    picVelmora_->installEventFilter(this);

    // Drawn first, so that the frame lies on top of its outline.
    auto* shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("shapeStartupMessage"));
    // Slightly larger than the yellow frame below, so that its border shows around it: 1185
    // against 1200 on the left, and 1185 + 4500 = 5685 against 1200 + 4455 = 5655 on the right,
    // all in twips.
    shape->setGeometry(TwipsRect(1185, 1545, 4500, 900));
    shape->setStyleSheet(QStringLiteral("QFrame { border: 1px solid blue; }"));

    cmdUseTreadwire_ = new QPushButton(QStringLiteral("Use Treadwire Driver"), this);
    cmdUseTreadwire_->setObjectName(QStringLiteral("cmdUseTreadwire"));
    cmdUseTreadwire_->setGeometry(TwipsRect(4560, 120, 1935, 315));
    cmdUseTreadwire_->setStyleSheet(QStringLiteral("background: %1;").arg(kLightYellow));
    connect(cmdUseTreadwire_, &QPushButton::clicked, this, &InitSplashWindow::UseTreadwireClicked);

    txtSetFocus_ = new QLineEdit(this);
    txtSetFocus_->setObjectName(QStringLiteral("txtSetFocus"));
    txtSetFocus_->setGeometry(TwipsRect(240, 240, 255, 285));
    // Sent to the bottom of the stack. Its place (240 to 495 across, 240 to 525 down) lies within
    // the logo's (120 to 2220, 120 to 780), so the logo covers it while it can still hold the
    // focus.
    txtSetFocus_->lower();

    auto* tagline = MakeLabel(this, "lblAudioVideoTranscriber", TwipsRect(2520, 720, 3975, 375),
                              QStringLiteral("AUDIO VIDEO TRANSCRIBER "));
    tagline->setFont(form::NamedFont(QStringLiteral("Arial"), 12, true, true));
    tagline->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* credit = MakeLabel(this, "lblByKelmorCorporation", TwipsRect(0, 840, 1815, 255),
                             QStringLiteral("by Kelmor Corporation"));
    credit->setFont(form::NamedFont(QStringLiteral("Arial"), 8.25));
    credit->setAlignment(Qt::AlignCenter);
    credit->setStyleSheet(QStringLiteral("color: blue;"));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameStartUpProcessing"));
    frame->setGeometry(TwipsRect(1200, 1560, 4455, 855));
    frame->setFrameShape(QFrame::NoFrame);
    // A child widget does not paint its palette's window colour by itself; without this the yellow
    // set below would not show.
    frame->setAutoFillBackground(true);
    QPalette yellow = frame->palette();
    yellow.setColor(QPalette::Window, QColor(kLightYellow));
    frame->setPalette(yellow);

    progressBar1_ = new QProgressBar(frame);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setGeometry(TwipsRect(240, 240, 3975, 255));
    // The range matches TickProgressBar, which keeps the step between 0 and 10. Change both
    // together.
    progressBar1_->setRange(0, 10);
    progressBar1_->setValue(0);
    progressBar1_->setTextVisible(false);

    auto* message = MakeLabel(frame, "lblStartupMessage", TwipsRect(720, 550, 3015, 255),
                              QStringLiteral("Loading data..."));
    message->setFont(form::NamedFont(QStringLiteral("Tahoma"), 8.25));
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("color: blue;"));

    lblVersion_ =
        MakeLabel(this, "lblVersion", TwipsRect(3840, 3600, 2535, 855), QStringLiteral("Version:"));
    lblVersion_->setAlignment(Qt::AlignRight | Qt::AlignTop);

    tmrProgressBar_ = new QTimer(this);
    tmrProgressBar_->setObjectName(QStringLiteral("tmrProgressBar"));
    // Half a second a step: about ten steps fit in the 5000 ms of the start-up delay, so the bar
    // fills roughly once before the hand-over.
    tmrProgressBar_->setInterval(500);
    connect(tmrProgressBar_, &QTimer::timeout, this, &InitSplashWindow::TickProgressBar);

    tmrStartupDelay_ = new QTimer(this);
    tmrStartupDelay_->setObjectName(QStringLiteral("tmrStartupDelay"));
    tmrStartupDelay_->setInterval(5000);
    connect(tmrStartupDelay_, &QTimer::timeout, this, &InitSplashWindow::StartupHandOver);
}

// Hides the driver button when the settings already choose that driver. It runs before
// ProvideDatabase has checked or repaired the file, so a database that does not open, or has no
// row, is passed over without a message and the button stays.
void InitSplashWindow::ReadPedalReaderSetting() {
    SettingsDatabase& db = database_;
    if (db.Open(SettingsDatabase::LivePath(programFolder_))) {
        SettingsView dataGeneralSettings(db, SettingsTable::GeneralSettings);
        if (dataGeneralSettings.Open() && dataGeneralSettings.HasRow() &&
            dataGeneralSettings.Field(QStringLiteral("UseTreadwire")).toBool())
            cmdUseTreadwire_->hide();
    }
    // Reached whether or not the open worked. The view has gone out of scope by now, and the
    // database is closed before the upkeep works on its file.
    db.Close();
}

// Fills the version text and logo code from the live database. A missing or empty revision fails
// the start; a missing logo code does not. The false returns leave the database open, and Load
// answers them with SayDatabaseCannotBeRead, which closes it through CannotStart.
bool InitSplashWindow::ReadRevisionAndOem() {
    SettingsDatabase& db = database_;
    if (!db.Open(SettingsDatabase::LivePath(programFolder_))) return false;
    SettingsView dataSetup(db, SettingsTable::RevisionInfo);
    if (!dataSetup.Open() || !dataSetup.HasRow()) return false;
    const QString revision = dataSetup.Text(QStringLiteral("Revision"));
    if (revision.isEmpty()) return false;
    state_.VersionText = BuildVersionText(revision);
    lblVersion_->setText(state_.VersionText);

    // The default holds when the settings have no row or the field is null. A field that is there
    // but empty still replaces it.
    state_.OemLogoCode = QStringLiteral("VM");
    SettingsView settings(db, SettingsTable::GeneralSettings);
    if (settings.Open() && settings.HasRow()) {
        const QVariant oem = settings.Field(QStringLiteral("OEMLogo"));
        if (oem.isValid() && !oem.isNull()) state_.OemLogoCode = oem.toString();
    }
    db.Close();
    return true;
}

// Closes the database before the box is shown, so the file is not held open while the user reads.
// It only tells: the caller must still end the start. The title comes from RunState, so
// ProductTitle has to be set first.
void InitSplashWindow::CannotStart(const QString& why) {
    database_.Close();
    dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Cannot Start"),
                  why + QStringLiteral("\n\r") + state_.ProductTitle +
                      QStringLiteral(" cannot start."),
                  DialogIcon::Critical);
}

void InitSplashWindow::SayDatabaseCannotBeRead() {
    CannotStart(QStringLiteral("The settings database \"%1\" cannot be read.")
                    .arg(QDir::toNativeSeparators(SettingsDatabase::LivePath(programFolder_))));
}

namespace {

using Health = DatabaseUpkeep::Health;

// What the check found of a file, as the end of a sentence about it.
QString HealthWords(Health health, const QString& holder = QString()) {
    // `holder` matters only for Busy, where a known program is named. Missing leaves the switch
    // for the last return, so the function gives words for any value.
    switch (health) {
    case Health::Sound:
        return QStringLiteral("is sound");
    case Health::Damaged:
        return QStringLiteral("is damaged");
    case Health::Busy:
        return holder.isEmpty() ? QStringLiteral("is locked by another program")
                                : QStringLiteral("is locked by another program, %1").arg(holder);
    case Health::Denied:
        return QStringLiteral("may not be read by this user");
    case Health::Unreadable:
        return QStringLiteral("cannot be read");
    case Health::Missing:
        break;
    }
    return QStringLiteral("is missing");
}

// What the backup was, as a sentence. `now` is where it is: under its own
// name or kept aside. A link is told as a link, with where it leads.
QString BackupWas(const QString& backup, const QString& now, Health health,
                  const QString& holder = QString()) {
    // The file is looked at where it is now, but the sentence names it by the name the user knows.
    const QFileInfo info(now);
    const QString shown = QDir::toNativeSeparators(backup);
    // A link to itself is kept as one: it led to the backup's own name.
    const QString target =
        info.symLinkTarget() == info.absoluteFilePath() ? backup : info.symLinkTarget();
    // Links are tested before folders because isDir follows a link: a link to a folder would
    // otherwise be told as a plain folder. The three texts go in with a single arg call, so a path
    // that itself contains "%3" is not taken for a placeholder.
    if (info.isSymLink())
        return QStringLiteral("The backup \"%1\" is a link to \"%2\", %3.")
            .arg(shown, QDir::toNativeSeparators(target),
                 info.isDir() ? QStringLiteral("a folder, not a settings file")
                              : QStringLiteral("which ") + HealthWords(health, holder));
    if (info.isDir())
        return QStringLiteral("The backup \"%1\" was a folder, not a settings file.").arg(shown);
    return QStringLiteral("The backup \"%1\" %2.").arg(shown, HealthWords(health, holder));
}

} // namespace

// ProvideDatabase calls this when the live file is usable and the result names a kept backup. The
// file has moved by then, so it is examined under its new name and told under the old one.
void InitSplashWindow::TellBackupKeptAside(const DatabaseUpkeep::Result& result) {
    const QString backup = programFolder_ + QLatin1Char('/') + DatabaseUpkeep::BackupName();
    dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Backup Kept Aside"),
                  BackupWas(backup, result.keptBackup, result.keptBackupHealth) +
                      QStringLiteral("\n\r") +
                      QStringLiteral("It was kept as \"%1\"; a new backup of the settings in use "
                                     "took its place.")
                          .arg(QDir::toNativeSeparators(result.keptBackup)),
                  DialogIcon::Warning);
}

// The backup has not moved, so its name and its place are the same path. A locked backup gets only
// the lock and the fact that it stays; in the other cases the system's error text and the advice
// to move the file are added.
void InitSplashWindow::TellBackupNotReplaced(const DatabaseUpkeep::Result& result) {
    const QString backup = programFolder_ + QLatin1Char('/') + DatabaseUpkeep::BackupName();
    const QString stays = QStringLiteral("It was left as it is, and no new backup of the settings "
                                         "in use was made at this start.");
    dialogs_.Tell(
        state_.ProductTitle + QStringLiteral(" - Backup Not Replaced"),
        BackupWas(backup, backup, result.keptBackupHealth, result.backupHolder) +
            QStringLiteral("\n\r") +
            (result.keptBackupHealth == Health::Busy
                 ? stays
                 : QStringLiteral("It could not be kept under another name (%1).")
                           .arg(qt_error_string(result.backupRefusal)) +
                       QStringLiteral("\n\r") + stays +
                       QStringLiteral(" Move it out of the program folder; the next start then "
                                      "makes a new backup.")),
        DialogIcon::Warning);
}

// Upkeep does the work on the files; this method turns its result into a message and a yes or no.
// True lets Load go on to read the settings. False means that CannotStart has already told the
// user, so the caller adds no message.
bool InitSplashWindow::ProvideDatabase() {
    const QString live = QDir::toNativeSeparators(SettingsDatabase::LivePath(programFolder_));
    DatabaseUpkeep upkeep(programFolder_, clock_, database_.BusyTimeout());
    const QString backup = QDir::toNativeSeparators(upkeep.BackupPath());
    // Run comes before the sentences below, since they look at files under the names it has given
    // them. The sentences are all built whatever the outcome, and each branch takes those that
    // fit.
    const DatabaseUpkeep::Result result = upkeep.Run();
    const QString nl = QStringLiteral("\n\r");
    // When nothing was kept aside the name in this sentence is empty, so use it only in branches
    // where a damaged file was kept.
    const QString kept = QStringLiteral("The damaged %1 was kept as \"%2\".")
                             .arg(QFileInfo(result.keptDamaged).isDir() ? QStringLiteral("folder")
                                                                        : QStringLiteral("file"),
                                  QDir::toNativeSeparators(result.keptDamaged));
    const QString restored =
        QStringLiteral("The settings were restored from the backup \"%1\".").arg(backup);
    // A folder under the settings file's name is kept aside like a damaged file.
    const QString wasDamaged =
        QFileInfo(result.keptDamaged).isDir()
            ? QStringLiteral("The settings database \"%1\" was a folder, not a settings file.")
                  .arg(live)
            : QStringLiteral("The settings database \"%1\" was damaged.").arg(live);
    // A backup that went aside is examined under its kept name, otherwise in its usual place,
    // which may by now hold a different file.
    const QString backupState = BackupWas(
        upkeep.BackupPath(), result.keptBackup.isEmpty() ? upkeep.BackupPath() : result.keptBackup,
        result.backupHealth, result.backupHolder);
    const QString fromShipped = QStringLiteral("Velmora starts with the settings it was installed "
                                               "with; the office's settings must be made again.");
    // Said once: a backup that is not sound goes aside at this start already.
    const QString backupLeft = !result.keptBackup.isEmpty()
                                   ? nl + QStringLiteral("The backup was kept as \"%1\".")
                                              .arg(QDir::toNativeSeparators(result.keptBackup))
                               : result.backupHealth == Health::Missing
                                   ? QString()
                                   : nl + QStringLiteral("The backup was left as it is.");
    switch (result.live) {
    case DatabaseUpkeep::LiveFile::Present:
        switch (result.liveHealth) {
        case Health::Sound:
        case Health::Missing: // only another letter case of the name: the read says so
            // At most one of the two boxes is shown, and neither stops the start: the live
            // settings are usable whatever became of the backup.
            if (!result.keptBackup.isEmpty())
                TellBackupKeptAside(result);
            else if (result.backupStays)
                TellBackupNotReplaced(result);
            return true;
        // This case and the next two end the start without calling the file damaged. They are kept
        // apart for the remedy they offer: close the other program, grant the right, or check the
        // drive.
        case Health::Busy:
            CannotStart(QStringLiteral("The settings database \"%1\" %2.")
                            .arg(live, HealthWords(Health::Busy, result.liveHolder)) +
                        nl + QStringLiteral("Close that program, then start Velmora again."));
            return false;
        case Health::Denied:
            CannotStart(QStringLiteral("The settings database \"%1\" may not be read by this "
                                       "user.")
                            .arg(live) +
                        nl +
                        QStringLiteral("Give this user the right to read and change it, then "
                                       "start Velmora again."));
            return false;
        case Health::Unreadable:
            CannotStart(QStringLiteral("The settings database \"%1\" cannot be read from the "
                                       "drive.")
                            .arg(live) +
                        nl + QStringLiteral("Check the drive, then start Velmora again."));
            return false;
        case Health::Damaged:
            break;
        }
        // Damaged, and neither the backup nor the shipped database could take
        // its place: it stays as it was.
        CannotStart(
            QStringLiteral("The settings database \"%1\" is damaged.").arg(live) + nl +
            (result.backupHealth == Health::Sound
                 ? QStringLiteral("It could not be restored from the backup \"%1\".").arg(backup)
                 : backupState) +
            nl +
            QStringLiteral("Move it out of the program folder (or put a sound copy of "
                           "it in its place), then start Velmora again."));
        return false;
    case DatabaseUpkeep::LiveFile::MadeFromShipped:
        // The first start has neither file; a backup that is there but not
        // sound is said.
        if (result.backupHealth == Health::Missing || result.backupHealth == Health::Sound)
            return true;
        // Reached when the backup was there but could not serve, so the user learns why the
        // installed settings are in use instead of the office's own.
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Settings Replaced"),
                      QStringLiteral("The settings database \"%1\" was missing.").arg(live) + nl +
                          backupState + nl + fromShipped + backupLeft,
                      DialogIcon::Warning);
        return true;
    // Unlike the case above, a damaged file was in the way, so the message also says under which
    // name it was kept.
    case DatabaseUpkeep::LiveFile::MadeOverDamaged:
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Settings Replaced"),
                      wasDamaged + nl + backupState + nl + fromShipped + nl + kept + backupLeft,
                      DialogIcon::Warning);
        return true;
    case DatabaseUpkeep::LiveFile::RestoredFromBackup:
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Settings Restored"),
                      QStringLiteral("The settings database \"%1\" was missing.").arg(live) + nl +
                          restored,
                      DialogIcon::Information);
        return true;
    case DatabaseUpkeep::LiveFile::RestoredOverDamaged:
        // The backup is the file as it was at the last start: what changed
        // since then is not in it.
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Settings Restored"),
                      wasDamaged + nl + restored + nl + kept + nl +
                          QStringLiteral("Settings changed since the last start may need to be "
                                         "made again."),
                      DialogIcon::Warning);
        return true;
    case DatabaseUpkeep::LiveFile::NotRestored:
        // An empty kept name means that there was no live file at all. Otherwise a damaged one was
        // moved aside, and the message says where it is now.
        if (result.keptDamaged.isEmpty())
            CannotStart(QStringLiteral("The settings database \"%1\" is missing and cannot be "
                                       "restored from the backup \"%2\".")
                            .arg(live, backup));
        else
            CannotStart(QStringLiteral("The settings database \"%1\" is damaged and cannot be "
                                       "restored from the backup \"%2\".")
                            .arg(live, backup) +
                        nl + kept);
        return false;
    case DatabaseUpkeep::LiveFile::NotMade:
        break;
    }
    CannotStart(QStringLiteral("The settings database \"%1\" cannot be created.").arg(live));
    return false;
}

// The order matters: what can end the start without the lock comes first, then the lock, then the
// work on the program folder and the settings. Each return of EndProgram leaves the timers
// unstarted and the splash unshown.
InitSplashWindow::LoadResult InitSplashWindow::Load() {
    // Started with the mark of a trial that is over, or that does not watch
    // it (a launcher detached it): it is not the program on trial, and no
    // ordinary start either. It ends at once and touches nothing; the user
    // was told how the upgrade ended.
    if (!trialMark.isEmpty() && !RunningOnTrial(programFolder_, trialMark))
        return LoadResult::EndProgram;

    RunState& rs = state_;
    // Set before the first message can appear, because the box titles and many of the texts below
    // are built from it.
    rs.ProductTitle = QStringLiteral("Velmora");
    rs.PedalReaderChosenAtStart = false;

    // A run on this drive whose window has closed still ends (work it left
    // on a share ends first): this start is told why and touches nothing.
    if (const std::optional<QStringList> waits = EndingRunWaitsFor(programFolder_)) {
        // The list may be empty and still count: having a value means that a run is ending, and
        // the folders only say what it waits for.
        TellStillEnding(*waits);
        return LoadResult::EndProgram;
    }

    ReadPedalReaderSetting();

    // Done before the lock is tried, so a start that finds another copy running appends its marker
    // further down after any earlier one was removed. Remove simply returns false when there is no
    // file.
    QFile::remove(PopUpMarkerPath(programFolder_));

    // A bootstrap at work takes the program folder when it is ready: this
    // start must neither take it first nor hand the upgrade over again.
    if (UpgradeBeingFinished(programFolder_, trialMark)) {
        dialogs_.Tell(rs.ProductTitle + QStringLiteral(" - Upgrade Being Finished"),
                      QStringLiteral("An upgrade of Velmora is being finished.") +
                          QStringLiteral("\n\r") +
                          QStringLiteral("Velmora starts by itself when it is done."),
                      DialogIcon::Information);
        return LoadResult::EndProgram;
    }

    // A refused lock has three readings, tested in turn: a leftover that cannot be removed, a lock
    // that cannot be created, and, when neither holds, another copy that is running.
    if (!instance_->TryTake()) {
        const QString nl = QStringLiteral("\n\r");
        const QString folder = QDir::toNativeSeparators(programFolder_);
        if (instance_->StaleAndStuck()) {
            // Left by a run that has ended: no copy runs, and the folder
            // does not let the lock go.
            CannotStart(
                QStringLiteral("The program folder \"%1\" cannot be written: the lock "
                               "\"%2\" left by an earlier run cannot be removed.")
                    .arg(folder, QDir::toNativeSeparators(InstanceLockPath(programFolder_))) +
                nl +
                QStringLiteral("Give this user the right to change the folder, then start "
                               "Velmora again."));
            return LoadResult::EndProgram;
        }
        if (instance_->CannotBeMade()) {
            // Nothing could be kept, and a second start would go unnoticed.
            if (IsDriveFull(programFolder_))
                CannotStart(
                    QStringLiteral("The drive of the program folder \"%1\" is full.").arg(folder) +
                    nl + QStringLiteral("Make room on the drive, then start Velmora again."));
            else
                CannotStart(
                    QStringLiteral("The program folder \"%1\" cannot be written.").arg(folder));
            return LoadResult::EndProgram;
        }
        // The box is the fallback. When the marker can be written this start ends without a word
        // of its own; the user is told here only if writing it fails.
        if (!AppendPopUpMarker(programFolder_, rs.ProductTitle, clock_.Now()))
            dialogs_.Tell(rs.ProductTitle + QStringLiteral(" - Is Already Running"),
                          rs.ProductTitle + QStringLiteral(" appears to already be running.") +
                              QStringLiteral("\n\r") + QStringLiteral("If you see ") +
                              rs.ProductTitle +
                              QStringLiteral(" in the task bar, click on it to open it."),
                          DialogIcon::Information);
        return LoadResult::EndProgram;
    }

    // A note a killed run left while it ended.
    QFile::remove(EndingNotePath(programFolder_));

    // An upgrade ended part-way is put back before anything reads the
    // settings (they may be the new program's); the new program on trial
    // itself goes on.
    if (!RunningOnTrial(programFolder_, trialMark) &&
        !FinishInterruptedUpgrade(programFolder_, clock_.Now(), dialogs_))
        return LoadResult::EndProgram;
    // Only a start that holds the lock gets this far, so a second start cannot clear temporary
    // files while another copy runs.
    RemoveStaleProgramTemps(programFolder_);
    // Upkeep must come before the read below, which needs a live file in place and has no repair
    // of its own.
    if (!ProvideDatabase()) return LoadResult::EndProgram;
    if (!ReadRevisionAndOem()) {
        SayDatabaseCannotBeRead();
        return LoadResult::EndProgram;
    }
    move(CentredPosition());

    // The five seconds count from here, not from the moment the splash appears. The timers fire
    // only once an event loop runs, so the rest of Load is not interrupted by them.
    rs.ProgressStep = 0;
    SetWaitCursor();
    tmrProgressBar_->start();
    tmrStartupDelay_->start();

    rs.AlertProgramPresent = IsAlertProgramPresent();
    return LoadResult::Show;
}

// Builds the text in parts. With no folders it says only that the program is still ending and to
// start it again later; with some, a middle line lists them in quotes, separated by commas.
void InitSplashWindow::TellStillEnding(const QStringList& waitsFor) {
    const QString nl = QStringLiteral("\n\r");
    const QString& title = state_.ProductTitle;
    QString text = title + QStringLiteral(" is still ending.");
    if (!waitsFor.isEmpty()) {
        QStringList folders;
        for (const QString& folder : waitsFor)
            folders << QStringLiteral("\"") + QDir::toNativeSeparators(folder) +
                           QStringLiteral("\"");
        text += nl + QStringLiteral("It waits for ") + folders.join(QStringLiteral(", ")) +
                QStringLiteral(" to answer again, so that the work it left there ends whole; "
                               "it ends by itself once the share answers.");
    }
    text += nl + QStringLiteral("Start ") + title + QStringLiteral(" again once it has ended.");
    dialogs_.Tell(title + QStringLiteral(" - Still Ending"), text, DialogIcon::Information);
}

std::unique_ptr<SingleInstance> InitSplashWindow::HandOverInstance() {
    // Leaves instance_ empty: a second call returns null, and Load, which uses the pointer
    // unchecked, must not run afterwards.
    return std::move(instance_);
}

QPoint InitSplashWindow::CentredPosition() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen at all there is nothing to centre on, so the window stays where it is.
    if (!screen) return pos();
    const QRect area = screen->geometry();
    // The screen's own corner is added so that this works on a second screen too. A window of 441
    // by 312 on a 1920 by 1080 screen that starts at (1920, 0) goes to (1920 + 739, 384).
    return area.topLeft() + QPoint((area.width() - width()) / 2, (area.height() - height()) / 2);
}

// Called by event() at each activation, not just the first. It also replaces the title from the
// constructor, which ends in a space.
void InitSplashWindow::OnActivate() {
    state_.ListRefreshInProgress = false;
    state_.ProductTitle = QStringLiteral("Velmora");
    setWindowTitle(state_.ProductTitle);
}

// The timer is stopped during the step and started again after it, so the next half second counts
// from the end of this one.
void InitSplashWindow::TickProgressBar() {
    tmrProgressBar_->stop();
    int& step = state_.ProgressStep;
    // The step goes from 0 to 10 and then back to 0: at 10 it becomes 11, which is past the bar's
    // range, and is reset.
    if (++step > 10) step = 0;
    progressBar1_->setValue(step);
    tmrProgressBar_->start();
}

// Records the choice in RunState for this run; nothing is written to the settings here. Load
// clears the flag, so a choice counts only when it is made after Load.
void InitSplashWindow::UseTreadwireClicked() {
    state_.PedalReaderChosenAtStart = true;
    cmdUseTreadwire_->hide();
    // The button just hidden had the focus if it was clicked; giving it to this box by hand keeps
    // Qt from passing it to a control of its own choosing.
    txtSetFocus_->setFocus();
}

void InitSplashWindow::StartupHandOver() {
    if (handedOver_) return;
    // Set before anything that can run an event loop, such as the upgrade question, so a late
    // timer tick or double click returns at once. It also stops mouseMoveEvent from bringing the
    // wait cursor back.
    handedOver_ = true;
    SetNormalCursor();
    // Both timers repeat, so they must be stopped or they would go on firing behind the hidden
    // window.
    tmrStartupDelay_->stop();
    tmrProgressBar_->stop();
    // No window is visible while the upgrade question shows: that must not
    // count as the last window closing.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    UpgradeCheck check(programFolder_, state_.ProductTitle, clock_, dialogs_, shell_);
    if (check.CheckForUpgrade() == UpgradeOutcome::EndProgram) {
        // The main window is not shown on this path. Calling an empty std::function throws, hence
        // the test here and for showMainWindow below.
        if (endProgram) endProgram();
        return;
    }
    if (showMainWindow) showMainWindow();
    // Put back only after the main window has been shown; any earlier, and there could be no
    // visible window to keep the program running.
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
}

void InitSplashWindow::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps the window open when its close button is pressed. The hand-over is
    // not affected, as it hides the window instead of closing it.
    event->ignore();
}

void InitSplashWindow::mouseMoveEvent(QMouseEvent* event) {
    // Sets the wait cursor again on each move until the hand-over; after that it would stay over
    // the main window.
    if (!handedOver_) SetWaitCursor();
    QWidget::mouseMoveEvent(event);
}

bool InitSplashWindow::event(QEvent* event) {
    // Activation is only noted here: the event still goes to QWidget, which does its own work with
    // it.
    if (event->type() == QEvent::WindowActivate) OnActivate();
    return QWidget::event(event);
}

bool InitSplashWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only a double click on the logo is taken, as a way to skip the rest of the delay. Returning
    // true keeps it from the label; all other events pass on unchanged.
    if (watched == picVelmora_ && event->type() == QEvent::MouseButtonDblClick) {
        StartupHandOver();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
