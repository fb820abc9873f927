/*
 * Runs the settings dialog, a window that is hidden and shown again instead of being destroyed on
 * closing. The constructor builds the pages and ties them by callbacks to the settings, the run
 * state and the main window. cmdToolbox_Click loads the stored values at the first opening and
 * swaps the windows, and Form_Activate refreshes the controls at each opening. CloseAndSave writes
 * the settings and brings the main window back. Many handlers are also called from code, so flags
 * such as SuppressDateOptionClick and ConfigurationLoaded tell the program's own changes from the
 * user's.
 */
#include "config/ui/frm_configuration.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>

#include <cmath>

#include "config/date_format.h"
#include "config/pedal_settings.h"
#include "config/toolbox_close.h"
#include "config/ui/pages/cross_reference_frame.h"
#include "config/ui/pages/dictation_source_page.h"
#include "config/ui/pages/email_alerts_page.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/general_options_group.h"
#include "config/ui/pages/general_settings_page.h"
#include "config/ui/pages/maintenance_commands.h"
#include "config/ui/pages/player_pedal_group.h"
#include "config/ui/pages/work_filter_buttons.h"
#include "config/ui/pages/work_filters_page.h"
#include "config/ui/reference_heading.h"
#include "config/value_codes.h"
#include "intake/routing.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/number_text.h"
#include "platform/ui/window_topmost.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/settings_view.h"
#include "settings/work_filter_criteria.h"
#include "shell/filter_name_list.h"
#include "shell/form_builder.h"
#include "shell/main_window.h"
#include "shell/menu_bar_keys.h"
#include "shell/tab_stops.h"
#include "shell/twips.h"
#include "worklists/cross_reference_names.h"

namespace velmora {

namespace {

// The outer size in twips, 1440 to the inch, used to centre the window. The height leaves 6840 -
// 6165 = 675 twips for the caption and the menu bar.
constexpr int kWidthTwips = 10180;
constexpr int kHeightTwips = 6840;
// The client area under the caption and the menu bar.
constexpr int kClientHeightTwips = 6165;

// Tahoma 8 as the form has it; Qt takes a close font where it is missing.
const char* const kStyleSheet = R"(
QWidget { font: 8pt "Tahoma", "DejaVu Sans Condensed"; }
QGroupBox { font-weight: bold; }
QTabBar::tab { font-weight: bold; }
QPushButton[face="yellow"], QPushButton[face="red"] {
    background-color: rgb(255, 255, 192); border: 1px solid #808080; border-radius: 2px;
    padding: 0px; }
QPushButton[face="red"] { background-color: rgb(255, 192, 192); }
QPushButton[face="yellow"]:focus, QPushButton[face="red"]:focus { border: 1px dashed #000080; }
QPushButton[face="yellow"]:pressed, QPushButton[face="red"]:pressed { background-color: #E6E6B4; }
QPushButton[face="yellow"]:disabled, QPushButton[face="red"]:disabled { color: #A0A0A0; }
)";

// Sets a check box from code; true when its state changed (its handler is
// then due, as for a click).
bool SetTicked(QCheckBox* box, bool ticked) {
    if (box->isChecked() == ticked) return false;
    // A check box changed from code raises toggled but not clicked, so handlers tied to clicked
    // stay silent and the caller has to run them.
    box->setChecked(ticked);
    return true;
}

// A slider set from a number held as text. The box takes the slider's value
// back when the stored one lay outside the slider's range.
void SetSliderFrom(QSlider* slider, QString& box) {
    const int position = SliderPosition(box, slider->minimum(), slider->maximum());
    slider->setValue(position);
    const double stored = LeadingNumber(box);
    // A number in range leaves the text as it is: on a slider from 0 to 10, "7.5" stays "7.5",
    // while "15" is replaced by the slider's position.
    if (!(stored >= slider->minimum() && stored <= slider->maximum()))
        box = QString::number(position);
}

} // namespace

// The order of building matters: the pages come first, then the helpers that work on their
// controls, then the signals. The stored values are filled in later, by EnsureLoaded, so building
// the dialog early does not run the load.
frmConfiguration::frmConfiguration(const QString& programFolder, RunState& state,
                                   GeneralSettings& settings, WorkFilterCriteria& criteria,
                                   SettingsDatabase& database, Dialogs& dialogs, const Clock& clock,
                                   frmMain& mainWindow, ConfigurationHooks hooks, QWidget* parent)
    : QMainWindow(parent), programFolder_(programFolder), state_(state), settings_(settings),
      criteria_(criteria), database_(database), dialogs_(dialogs), clock_(clock), main_(mainWindow),
      hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmConfiguration"));
    setWindowTitle(QStringLiteral("Velmora - Toolbox"));
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    // Fixed single border: no minimise and no maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    mnuClose = menuBar()->addAction(QStringLiteral("Close"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    // Alt and F10 light the bar, as in the main window.
    new MenuBarKeys(menuBar(), nullptr);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmConfigurationClient"));
    client->setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kClientHeightTwips));
    setCentralWidget(client);

    txtFocus = form::FocusBox(client, 9900, 60, 195, 195);
    tabConfiguration = new QTabBar(client);
    tabConfiguration->setObjectName(QStringLiteral("tabConfiguration"));
    // The captions stand in the order of ConfigPage, since tabConfiguration_Click turns a tab's
    // index plus one into a page.
    for (const char* caption :
         {"GENERAL SETTINGS", "WORK FILTERS", "DICTATION SOURCE", "FTP SETTINGS", "EMAIL ALERTS"})
        tabConfiguration->addTab(QLatin1String(caption));
    tabConfiguration->setExpanding(true);
    tabConfiguration->setDrawBase(true);
    form::Place(tabConfiguration, 0, 0, 10080, 360);

    general = new GeneralSettingsPage(settings_, state_, client);
    workFilters = new WorkFiltersPage(criteria_, client);
    dictationSource = new DictationSourcePage(programFolder_, settings_, state_, dialogs_, client);
    frameFtp = form::Frame(client, "frameFtp", 120, 360, 9855, 5700);
    emailAlerts = new EmailAlertsPage(settings_, state_, client);
    maintenance = new MaintenanceCommands(programFolder_, *general, state_, settings_, dialogs_,
                                          clock_, main_, *this);
    // The page's own combo under a second name, so that the handlers here reach it directly.
    comboFilterRecall = workFilters->comboFilterRecall;
    // The main window's filter combos and this one show one list.
    comboFilterRecall->setModel(main_.filterNames);
    // Under its siblings, so that the tab strip, which overlaps it, covers it.
    txtFocus->lower();
    tabStops_ = new TabStops(this, txtFocus, TabOrder::Reading);
    // The tab signal is not connected yet, so the first page has to be shown by hand.
    ShowPage(ConfigPage::GeneralSettings);

    crossReferences = new CrossReferenceFrame(database_, dialogs_, state_, general);
    crossReferences->focusBox = [this] { FocusBox(); };
    FilterCriteriaControls& criteriaControls = *workFilters->criteriaControls;
    // These two controls belong to the Work Filters page; the frame is handed them so that it can
    // work with the filter's criteria.
    crossReferences->workCriterion = criteriaControls.work;
    crossReferences->deptCriterion = criteriaControls.dept;
    criteriaControls.focusBox = [this] { FocusBox(); };
    // Asked at the time of use, so a date order changed on the General Settings page counts at
    // once.
    criteriaControls.dateOrder = [this] { return state_.DateOrder; };
    criteriaControls.tellExcAsgRange = [this] {
        state_.MsgAnswer = dialogs_.Ask(state_.ProductTitle + QStringLiteral(" - Exc/Asg"),
                                        QStringLiteral("Exclusive Assignment range is 0 to 89."),
                                        DialogButtons::Ok, DialogIcon::Information);
    };
    general->focusBox = [this] { FocusBox(); };
    GeneralOptionsHooks optionHooks;
    // Reads the flag at the moment of the click, which lets ShowMirrors raise it just around its
    // own changes.
    optionHooks.alertOptionClickSuppressed = [this] { return SuppressAlertOptionClick; };
    optionHooks.setDialogTopmost = [this](bool topmost) { SetWindowTopmost(this, topmost); };
    optionHooks.focusBox = [this] { FocusBox(); };
    optionHooks.showFtpDownloadView = [this] {
        // The hook is looked up when it is called, not when it is tied in, and an empty one is
        // passed over.
        if (hooks_.showFtpDownloadView) hooks_.showFtpDownloadView();
    };
    optionHooks.loadWindowsUserName = [this] {
        if (hooks_.loadWindowsUserName) hooks_.loadWindowsUserName();
    };
    options = new GeneralOptionsGroup(*general, settings_, state_, main_, std::move(optionHooks));
    pedals = new PlayerPedalGroup(*general, settings_, [this] { FocusBox(); });
    workFilters->focusBox = [this] { FocusBox(); };
    workFilters->dictationSourceShown = [this] { return dictationSource->isVisible(); };
    dictationSource->focusBox = [this] { FocusBox(); };
    dictationSource->descriptionsChanged = [this] { RebuildSourceCombo(); };
    emailAlerts->focusBox = [this] { FocusBox(); };
    maintenance->focusBox = [this] { FocusBox(); };

    connect(mnuClose, &QAction::triggered, this, [this] { mnuClose_Click(); });
    // Escape closes the dialog as its Close menu does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, mnuClose, &QAction::trigger);
    // An open list takes its Escape first (see eventFilter).
    qApp->installEventFilter(this);
    // A combo raises activated for the user's choice and not for an index set from code, so
    // SelectFilterSource and RebuildSourceCombo leave chosenSource_ alone.
    connect(workFilters->comboFilterPoolPath, &QComboBox::activated, this,
            [this](int index) { chosenSource_ = index; });
    // A recall (or any other write of the choice) makes the stored source the
    // current one again.
    connect(main_.txtFilterPoolPathChoice, &QLineEdit::textChanged, this,
            [this] { chosenSource_ = -1; });
    connect(tabConfiguration, &QTabBar::currentChanged, this, [this] { tabConfiguration_Click(); });
    // Tied to clicked, so a button set from code runs nothing; ShowMirrors calls the handlers
    // itself.
    connect(general->optMMDDYYYY, &QRadioButton::clicked, this, [this] { optMMDDYYYY_Click(); });
    connect(general->optDDMMYYYY, &QRadioButton::clicked, this, [this] { optDDMMYYYY_Click(); });
    connect(general->chkUseTreadwire, &QCheckBox::clicked, this, [this](bool checked) {
        settings_.UseTreadwire = checked;
        chkUseTreadwire_Click();
    });
    // Code that sets the index has to call the handler too, as SelectFilterRecall and ChooseFilter
    // do.
    connect(comboFilterRecall, &QComboBox::activated, this, [this] { comboFilterRecall_Click(); });

    WorkFilterButtonsHooks buttonHooks;
    buttonHooks.chooseFilter = [this](int position) { ChooseFilter(position); };
    buttonHooks.focusBox = [this] { FocusBox(); };
    filterButtons_ =
        std::make_unique<WorkFilterButtons>(state_, database_, dialogs_, criteria_, *workFilters,
                                            *main_.filterNames, std::move(buttonHooks));
    // The number is captured by value, so each button passes its own position.
    for (int i = 0; i < int(workFilters->cmdFilterButtons.size()); ++i)
        connect(workFilters->cmdFilterButtons[std::size_t(i)], &QPushButton::clicked, this,
                [this, i] { filterButtons_->cmdFilterButtons_Click(i); });
    // The arrows stand at 0 between presses; a press reads +1 or -1.
    connect(workFilters->UpDown1FilterRecall, &QSpinBox::valueChanged, this, [this](int value) {
        // Going back to 0 raises valueChanged as well, but matches neither test, so one press
        // counts once.
        if (value > 0) filterButtons_->UpDown1FilterRecall_UpClick();
        if (value < 0) filterButtons_->UpDown1FilterRecall_DownClick();
    });
    // A heading takes this path: the box changes, txtSubjectHeading_Change stores it and emits
    // ReferenceHeadingChanged, and ShowReferenceHeading writes it to the places in both windows.
    connect(crossReferences->txtSubjectHeading, &QLineEdit::textChanged, this,
            [this] { txtSubjectHeading_Change(); });
    connect(this, &frmConfiguration::ReferenceHeadingChanged, this,
            [this](const QString& heading) { ShowReferenceHeading(heading); });
}

// Deleting through std::unique_ptr needs the whole WorkFilterButtons type, which is included here.
frmConfiguration::~frmConfiguration() = default;

// The pages call this after their actions, to park the focus on the hidden box so that no button
// or option keeps it after a mouse click.
void frmConfiguration::FocusBox() {
    // While the dialog is hidden, as during the first load, the handlers that end here must not
    // move the focus.
    if (!isVisible()) return;
    // Worked from the keyboard, the control the keys are on keeps them: on
    // the hidden box, Space would act on nothing the user sees.
    const QWidget* at = focusWidget();
    if (keysLast_ && at && at != txtFocus && IsTabStop(at)) return;
    txtFocus->setFocus();
}

// --- Load ------------------------------------------------------------------------

void frmConfiguration::EnsureLoaded() {
    if (loaded_) return;
    // Raised before the work, so a call made during the load returns at once.
    loaded_ = true;
    RunState& s = state_;

    // The fixed client area settles the size, which is then locked.
    adjustSize();
    setFixedSize(size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The whole screen is the measure, not just the part free of task bars.
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - TwipsToPixels(kWidthTwips)) / 2,
             area.y() + (area.height() - TwipsToPixels(kHeightTwips)) / 2);
    }
    // The first chkUseTreadwire_Click after this clears the flag and shows no notice.
    s.ConfigurationLoaded = true;

    // The settings object was read before the dialog: a row that cannot be
    // read now leaves the values it holds (the defaults when it never was
    // read) and is told once.
    SettingsView row(database_, SettingsTable::GeneralSettings);
    if (!row.Open() || !row.HasRow())
        dialogs_.Tell(s.ProductTitle + QStringLiteral(" - Toolbox"),
                      QStringLiteral("The stored settings could not be read. The Toolbox shows "
                                     "the default settings until they can be stored again."),
                      DialogIcon::Warning);

    // The stored heading arrives in its box, and from there in every place.
    crossReferences->txtSubjectHeading->setText(settings_.SubjectHeading);
    // Called outright as well, because setText raises no change when the box already holds that
    // text. An empty stored heading would then not be refilled, nor reach the other places.
    txtSubjectHeading_Change();

    const QDate today = clock_.Now().date();
    for (QDateEdit* picker : {workFilters->DTPickerDictatedFrom, workFilters->DTPickerDictatedTo}) {
        // The pickers' own setting writes no date into the filter.
        const QSignalBlocker quiet(picker);
        picker->setMaximumDate(today);
        picker->setDate(today);
    }
    // The date order and the source descriptions come from the row as read.
    const QString order = DateOrderFor(settings_.DateFormatFlag);
    s.DateOrder = order;
    const FilterDateTexts texts = FilterDateTextsFor(order);
    workFilters->txtInQueueFilterDateFrom->setToolTip(texts.fromTooltip);
    workFilters->txtInQueueFilterDateTo->setToolTip(texts.toTooltip);
    // The combo needs its four entries before SelectFilterSource can set an index in it.
    FillSourceDescriptions();
    SelectFilterSource();

    QStringList names;
    // The names go to the shared list in one refill. If the table does not open, the list is
    // emptied and the recall below is skipped.
    SettingsView filters(database_, SettingsTable::FilterDefinitions);
    if (filters.Open())
        for (filters.MoveFirst(); filters.HasRow(); filters.MoveNext())
            names << filters.Text(QStringLiteral("FilterName"));
    main_.filterNames->Refill(names);
    // The first filter is recalled; the main window's load then chooses the
    // stored one.
    if (comboFilterRecall->count() > 0) {
        comboFilterRecall->setCurrentIndex(0);
        comboFilterRecall_Click();
        main_.comboFilterChoice->setCurrentIndex(0);
        main_.comboFilterChoiceCompleted->setCurrentIndex(0);
    }
    // The box shows the stored choice; its click, which this runs, only
    // clears ConfigurationLoaded.
    if (settings_.UseTreadwire) {
        // Setting the box from code raises no click, so the handler is run by hand.
        general->chkUseTreadwire->setChecked(true);
        chkUseTreadwire_Click();
    }
    options->LoadStoredOptions();
    pedals->ShowStoredSettings();
    // The port opens once the whole row is in, so the stored type always
    // counts, whichever field was read first.
    pedals->txtUSBorSerialFootPedal_Change();
    // This call opens the serial port; with any pedal type other than "S" it returns at once.
    txtSerialFootPedalComPort_Change();
    // The pages' boxes get the stored row last; their change handling runs.
    dictationSource->ShowStored();
    emailAlerts->ShowStored();
    maintenance->ShowStored();
}

void frmConfiguration::txtSerialFootPedalComPort_Change() {
    // Only a serial pedal needs a port; for another type the stored port text stays as it is.
    if (settings_.USBorSerialFootPedal != QLatin1String("S")) return;
    // The box holds one character: its number, no number giving 0.
    settings_.SerialFootPedalComPort = SerialPortText(settings_.SerialFootPedalComPort);
    // Read from the tidied text, so the port that is opened and the one named in the warning
    // agree: "3x" becomes "3" and opens port 3.
    const int number = LeadingWholeNumber(settings_.SerialFootPedalComPort);
    // Without a hook nothing can open the port, so that case ends in the warning too.
    if (hooks_.openSerialFootPedal && hooks_.openSerialFootPedal(number)) return;
    dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Serial Port"),
                  SerialPortUnavailableText(settings_.SerialFootPedalComPort), DialogIcon::Warning);
}

void frmConfiguration::SetPedalLamp(Pedal pedal, bool held) {
    pedals->SetPedalLamp(pedal, held);
}

void frmConfiguration::ShowTreadwireData(const QString& value) {
    pedals->ShowTreadwireData(value);
}

void frmConfiguration::FillSourceDescriptions() {
    QComboBox* combo = workFilters->comboFilterPoolPath;
    // Refilling loses the former selection, so each caller selects a source again afterwards.
    // Position 0 is Source 1.
    combo->clear();
    combo->addItems({settings_.InQueuePathName, settings_.InQueuePathPool1Name,
                     settings_.InQueuePathPool2Name, settings_.InQueuePathPool3Name});
}

// Unlike SelectFilterSource, this does not call ApplyFilterSource: changed descriptions are no
// reason to set ActiveSourceFolder anew.
void frmConfiguration::RebuildSourceCombo() {
    FillSourceDescriptions();
    const int position = int(std::lround(LeadingNumber(main_.txtFilterPoolPathChoice->text())));
    // An empty choice counts as 0, the first source. A number outside 0 to 3 leaves the combo as
    // the refill left it.
    if (position < 0 || position > 3) return;
    workFilters->comboFilterPoolPath->setCurrentIndex(position);
    workFilters->comboFilterPoolPath_Click();
}

void frmConfiguration::SelectFilterSource() {
    // Sets ActiveSourceFolder and hands back the position, so the folder and the combo follow the
    // same number.
    const int position = ApplyFilterSource(state_, main_.txtFilterPoolPathChoice->text());
    if (position < 0 || position > 3) return;
    workFilters->comboFilterPoolPath->setCurrentIndex(position);
    // The index set from code raises no activated, so the page's own click handling is called
    // here.
    workFilters->comboFilterPoolPath_Click();
}

// --- Toolbox button --------------------------------------------------------------

void frmConfiguration::cmdToolbox_Click() {
    RunState& s = state_;
    // While a job action runs, the dialog stays shut without a message and the main window gets
    // the focus back.
    if (s.JobActionBusy) {
        main_.FocusBox();
        return;
    }
    // Whether a connection is open is read from the button's caption, so a change to that
    // caption's wording must be matched in IsFtpConnectionOpen.
    if (IsFtpConnectionOpen(main_.bConnect->text())) {
        s.MsgAnswer = dialogs_.Ask(
            s.ProductTitle + QStringLiteral(" - Toolbox"),
            QStringLiteral("DISCONNECT the FTP connection before entering the Toolbox."),
            DialogButtons::Ok, DialogIcon::Information);
        main_.FocusBox();
        return;
    }
    // Loaded before the windows change over, so a warning from the load appears while the main
    // window is still up.
    EnsureLoaded();
    // The main window's position is taken while it is still shown, and waits in the settings for
    // the next write.
    settings_.PlayerTop = QString::number(main_.TopTwips());
    settings_.PlayerLeft = QString::number(main_.LeftTwips());
    main_.hide();
    show();
    raise();
    activateWindow();
    // Called by hand at each opening and after show, since FocusBox does nothing while the dialog
    // is hidden.
    Form_Activate();
}

// --- Activation --------------------------------------------------------------------

void frmConfiguration::Form_Activate() {
    // The controls are set from the settings again at each opening, because the values can change
    // while the dialog is hidden, for example through SetUseTreadwire.
    options->ShowStoredOptions();
    pedals->ShowStoredSettings();
    ShowMirrors();
    crossReferences->Activate();
    setWindowTitle(state_.ProductTitle + QStringLiteral(" - Toolbox"));
    // This command needs both: a list other than the completed one in view and no job started.
    general->cmdTooboxCommands[2]->setEnabled(state_.CurrentListView != QLatin1String("Complete") &&
                                              !state_.JobStarted);
    // The heading is the user's own text, and a bare ampersand in a check box caption would be
    // taken for an access key.
    general->chkCopyToClipboard[0]->setText(
        form::LiteralCaption(CopyReferenceCaption(settings_.SubjectHeading)));
    if (ftpPage_.showCurrentProfile) ftpPage_.showCurrentProfile();
    maintenance->ShowCurrentWallpaper();
    FocusBox();
}

// Brings the controls into line with the stored settings. SetTicked tells whether a box changed,
// and only then is its click handler run, so a box that was already right sets nothing off. What
// must hold in either case is set outside those tests.
void frmConfiguration::ShowMirrors() {
    GeneralSettings& g = settings_;
    GeneralSettingsPage& p = *general;
    const ShownSettings shown = ShowStoredSettings(g, state_.OmitFileLengths);

    // Set directly, because the handler of chkGeneralSettings[0] further down runs only when its
    // tick changes, while the window has to match the setting each time.
    SetWindowTopmost(this, shown.alwaysOnTop);
    if (SetTicked(p.chkGeneralSettings[4], shown.omitFileLengths))
        options->chkGeneralSettings_Click(4);
    // The second argument is the stored field itself, so a number outside the slider's range is
    // corrected in the settings as well.
    SetSliderFrom(p.sliderAutoPreview, g.AutoPreview);
    p.sliderABS->setValue(shown.autoBackspace);
    // Read back from the slider, which holds its value within its range, so the field, the display
    // and the frame's title all show the value in force.
    g.AutoBackspace = QString::number(p.sliderABS->value());
    p.txtAutoBackspaceDisplay->setText(g.AutoBackspace);
    p.frameAutoBackspace->setTitle(QStringLiteral("Auto Backspace:  ") + g.AutoBackspace);
    SetSliderFrom(p.sliderWindIncrement, g.WindIncrement);
    {
        // Showing the stored volume is no change of it.
        const QSignalBlocker quiet(p.sldPromptVol);
        SetSliderFrom(p.sldPromptVol, g.PromptVolume);
    }
    if (SetTicked(p.chkGeneralSettings[1], shown.minimizeOnPlay))
        options->chkGeneralSettings_Click(1);
    if (SetTicked(p.chkGeneralSettings[2], shown.autoQueue)) options->chkGeneralSettings_Click(2);
    // Set outside the test, so AutoQueueNext agrees with the setting even when the box did not
    // change and its handler was not run.
    state_.AutoQueueNext = shown.autoQueue;
    if (SetTicked(p.chkAutoImportMode, shown.autoImport)) p.chkAutoImportMode_Click();

    // While this is up, the two date handlers skip ApplyDateOrder, so showing the stored order
    // does not write it again.
    SuppressDateOptionClick = true;
    QRadioButton* date = shown.monthFirst ? p.optMMDDYYYY : p.optDDMMYYYY;
    if (!date->isChecked()) {
        date->setChecked(true);
        shown.monthFirst ? optMMDDYYYY_Click() : optDDMMYYYY_Click();
    }
    SuppressDateOptionClick = false;

    // The options group asks for this flag through alertOptionClickSuppressed, which lets it tell
    // the changes made here from the user's clicks. An early return before it is lowered would
    // leave the flag raised.
    SuppressAlertOptionClick = true;
    p.chkGeneralSettings[3]->setChecked(shown.announcement.ticked);
    p.optNewWorkWaitingAllJobs->setEnabled(shown.announcement.optionsEnabled);
    p.optNewWorkWaitingPriority->setEnabled(shown.announcement.optionsEnabled);
    (shown.announcement.anySelected ? p.optNewWorkWaitingAllJobs : p.optNewWorkWaitingPriority)
        ->setChecked(true);
    SuppressAlertOptionClick = false;

    p.chkAutoRefreshMode->setChecked(g.AutoRefreshMode);
    // Automatic refresh and the announcement lock each other out: while one is on, the other's box
    // is disabled. The refresh interval can be edited only while automatic refresh is on.
    if (g.AutoRefreshMode) {
        p.chkGeneralSettings[3]->setEnabled(false);
        p.txtAutoQueueRefreshInterval->setEnabled(true);
    } else {
        p.txtAutoQueueRefreshInterval->setEnabled(false);
    }
    const bool announcing = p.chkGeneralSettings[3]->isChecked();
    if (announcing) p.chkAutoRefreshMode->setEnabled(false);
    // This has the last word over optionsEnabled above: the interval and both choices follow the
    // box's tick.
    for (QWidget* w : {static_cast<QWidget*>(p.txtNewDictationAlertInterval),
                       static_cast<QWidget*>(p.optNewWorkWaitingAllJobs),
                       static_cast<QWidget*>(p.optNewWorkWaitingPriority)})
        w->setEnabled(announcing);
    p.txtNewDictationAlertInterval->setText(g.NewDictationAlertInterval);

    if (SetTicked(p.chkSkipBegEnd, shown.skipBegEnd)) p.chkSkipBegEnd_Click();
    if (SetTicked(p.chkSwapRewindForwardPedals, shown.transpose.ticked))
        p.chkSwapRewindForwardPedals_Click();
    // Set whether or not the box changed, since its handler is skipped when the tick was already
    // right.
    p.SetPedalLabels(shown.transpose.leftLabel, shown.transpose.rightLabel);
    if (SetTicked(p.chkAudioPrompts, shown.audioPrompts)) p.chkAudioPrompts_Click();
    if (SetTicked(p.chkGeneralSettings[0], shown.alwaysOnTop)) options->chkGeneralSettings_Click(0);
    if (SetTicked(p.chkAccelerateWindIncrement, shown.accelerateWind))
        p.chkAccelerateWindIncrement_Click();
}

// --- Pages -------------------------------------------------------------------------

void frmConfiguration::ShowPage(ConfigPage page) {
    // Each page is tested against the same value, so showing one hides the other four. The tab
    // strip is not moved from here.
    general->setVisible(page == ConfigPage::GeneralSettings);
    workFilters->setVisible(page == ConfigPage::WorkFilters);
    dictationSource->setVisible(page == ConfigPage::DictationSource);
    frameFtp->setVisible(page == ConfigPage::FtpSettings);
    emailAlerts->setVisible(page == ConfigPage::EmailAlerts);
    shownPage_ = page;
}

void frmConfiguration::tabConfiguration_Click() {
    // Tabs count from 0 and pages from 1: the third tab, index 2, gives 3, the Dictation Source
    // page.
    const auto page = static_cast<ConfigPage>(tabConfiguration->currentIndex() + 1);
    if (const auto refusal = RefusalFor(page, state_.JobStarted, state_.ProductTitle)) {
        state_.MsgAnswer =
            dialogs_.Ask(refusal->title, refusal->text, DialogButtons::Ok, DialogIcon::Information);
        return;
    }
    // A page chosen by the arrow keys keeps them on the tabs: entering it
    // hands the focus to the hidden box, where they would do nothing.
    const bool fromTabs = tabConfiguration->hasFocus();
    switch (page) {
    case ConfigPage::WorkFilters:
        EnterWorkFilters();
        break;
    case ConfigPage::DictationSource:
        EnterDictationSource();
        break;
    case ConfigPage::EmailAlerts:
        ShowPage(page);
        if (!state_.AlertProgramPresent) emailAlerts->cmdEditUserInstallClarivost->show();
        break;
    default:
        ShowPage(page);
        break;
    }
    if (fromTabs && isVisible() && !tabConfiguration->hasFocus())
        tabConfiguration->setFocus(Qt::OtherFocusReason);
}

// Playback is brought to rest before the filter is recalled: the snippet timer and the media stop,
// the pause runs with the work-list controls disabled, and the media are released. The filter's
// lists and pickers are set after that. A hook that is empty is left out and the remaining steps
// still run.
void frmConfiguration::EnterWorkFilters() {
    RunState& s = state_;
    ShowPage(ConfigPage::WorkFilters);
    main_.tmrPlaySnipet->stop();
    FillSourceDescriptions();
    SelectFilterSource();
    if (hooks_.stopMedia) hooks_.stopMedia();
    // Pausing stays up just for the pause itself. A return between here and the enabling below
    // would leave the flag raised and the work-list controls disabled.
    s.Pausing = true;
    if (hooks_.disableWorkListControls) hooks_.disableWorkListControls();
    if (hooks_.pause) hooks_.pause(0);
    s.Pausing = false;
    if (hooks_.enableWorkListControls) hooks_.enableWorkListControls();
    if (hooks_.releaseMedia) hooks_.releaseMedia();
    if (hooks_.filterRecall) hooks_.filterRecall();
    workFilters->cmdFilterButtons[4]->setEnabled(false);
    // Comes after the recall, as in comboFilterRecall_Click, so that the selection in the refilled
    // lists is made for the filter just recalled.
    FillFilterCrossReferences();
    workFilters->ResetPickers(FilterDateTextsFor(s.DateOrder).pickerFormat, clock_.Now().date());
    // Puts the arrows back at rest, so the next press reads +1 or -1 again.
    workFilters->UpDown1FilterRecall->setValue(0);
    workFilters->txtInQueueFilterSecretary->setReadOnly(true);
}

void frmConfiguration::EnterDictationSource() {
    ShowPage(ConfigPage::DictationSource);
    dictationSource->ShowSourceRows();
}

// --- Date format ---------------------------------------------------------------------

void frmConfiguration::ApplyDateOrder(const QString& dateOrder) {
    // One order text feeds the run state, the tooltips, the pickers, the check box and the stored
    // flag, so they cannot disagree. For "DDMMYY" the flag ends as false.
    state_.DateOrder = dateOrder;
    const FilterDateTexts texts = FilterDateTextsFor(dateOrder);
    workFilters->txtInQueueFilterDateFrom->setToolTip(texts.fromTooltip);
    workFilters->txtInQueueFilterDateTo->setToolTip(texts.toTooltip);
    workFilters->SetPickerFormat(texts.pickerFormat, clock_.Now().date());
    const bool monthFirst = IsMonthFirst(dateOrder);
    general->chkDateFormatMode->setChecked(monthFirst);
    settings_.DateFormatFlag = monthFirst;
}

void frmConfiguration::optMMDDYYYY_Click() {
    // Only the change of order is suppressed; the focus goes back to the box either way.
    if (!SuppressDateOptionClick) ApplyDateOrder(DateOrderFor(true));
    FocusBox();
}

void frmConfiguration::optDDMMYYYY_Click() {
    if (!SuppressDateOptionClick) ApplyDateOrder(DateOrderFor(false));
    FocusBox();
}

// --- Closing ---------------------------------------------------------------------------

void frmConfiguration::mnuClose_Click() {
    CloseAndSave();
}

void frmConfiguration::closeEvent(QCloseEvent* event) {
    // The dialog is never unloaded: the close box closes as the menu does.
    event->ignore();
    // With the event ignored, Qt leaves the window open and the hiding is done here, after the
    // settings have been written.
    CloseAndSave();
}

bool frmConfiguration::focusNextPrevChild(bool next) {
    // The order of the controls comes from tabStops_ and not from Qt's own focus chain.
    return tabStops_->Move(next);
}

// Installed on the whole application, this sees the events of other windows too; the tests on
// window() limit its effects to this dialog. It remembers whether the keyboard or the mouse was
// used last and keeps Escape from closing the dialog while one of its lists is open.
bool frmConfiguration::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
        type == QEvent::MouseButtonDblClick) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // The last key or button press inside the dialog decides; FocusBox reads this to tell
        // whether the focus should stay where it is.
        if (widget && widget->window() == this) keysLast_ = type == QEvent::KeyPress;
    } else if (type == QEvent::Hide && watched == this) {
        // Opened again, the dialog gives its focus box the keys.
        keysLast_ = false;
    }
    // An open list of this dialog (a combo's, a date's calendar) shuts on
    // Escape and keeps it: left alone it shuts and lets the key on to the
    // dialog's Escape, which closes the dialog.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Qt sends ShortcutOverride before it tries the shortcuts, so accepting the event and
        // returning true here keeps the dialog's Escape shortcut from firing.
        QWidget* list = QApplication::activePopupWidget();
        // An open list is a window of its own, so its parent is asked which window it belongs to.
        if (list && list->parentWidget() && list->parentWidget()->window() == this) {
            event->accept();
            list->close();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmConfiguration::SaveWorkXRefConfigSettings() {
    crossReferences->SaveWorkXRefConfigSettings();
}

void frmConfiguration::SaveDeptXRefConfigSettings() {
    crossReferences->SaveDeptXRefConfigSettings();
}

// --- Reference heading -------------------------------------------------------------------

void frmConfiguration::txtSubjectHeading_Change() {
    QLineEdit* box = crossReferences->txtSubjectHeading;
    // The refill is a change of its own, which writes every place.
    if (box->text().isEmpty()) {
        box->setText(QStringLiteral("Reference"));
        return;
    }
    // Stored before the signal goes out, so a listener that calls ReferenceHeading already gets
    // the new text.
    settings_.SubjectHeading = box->text();
    emit ReferenceHeadingChanged(settings_.SubjectHeading);
}

QString frmConfiguration::ReferenceHeading() const {
    return settings_.SubjectHeading;
}

void frmConfiguration::ShowReferenceHeading(const QString& heading) {
    ReferenceHeadingPlaces places;
    places.lblImportSubject = main_.lblImportSubject;
    places.filterCriteria = workFilters->criteriaControls;
    places.StatusBar1 = main_.StatusBar1;
    places.cmdEditReference = main_.cmdEditReference;
    places.listViewInQueue = main_.listViewInQueue;
    places.listViewCompleted = main_.listViewCompleted;
    places.chkCopyToClipboard0 = general->chkCopyToClipboard[0];
    // The qualified name is needed: the bare one would find this member function, which takes a
    // single argument.
    velmora::ShowReferenceHeading(places, heading, state_.DemographicFields.Reference);
}

// Settles the paths and flags, saves, and then hands over to the main window. The steps after the
// save depend on their order: the session is reloaded first, the source chosen on the page is put
// in next, and the folder for it is selected last.
void frmConfiguration::CloseAndSave() {
    RunState& s = state_;
    if (ftpPage_.maskPassword) ftpPage_.maskPassword();
    // A mended source box runs its check, which only recolours it.
    for (const int source : MendProgramFolderSources(settings_, programFolder_))
        dictationSource->ShowSourcePath(source);
    // Comes after the mending, so the run-time folders are taken from the corrected paths.
    SetClosedFolders(s, settings_, programFolder_);
    // Box 8 has no handler that stores it at once, so its tick is passed along here on the way to
    // ShowDownloadMenuAtStartupFlag.
    TakeUnboundSettings(settings_, s, general->chkGeneralSettings[8]->isChecked());
    QString error;
    const bool saved = SaveToolboxSettings(
        database_, settings_,
        {[this] { return crossReferences->WriteNamesForClose(); }, ftpPage_.saveFtpConfigSettings},
        &error);
    // Only a committed save is followed by these refreshes; after a rollback the database holds
    // nothing new to show.
    if (saved) {
        crossReferences->RefillAfterClose();
        if (ftpPage_.afterSave) ftpPage_.afterSave();
    }
    // The windows change over even when the save failed; the message about it waits until the end,
    // when the main window is up.
    hide();
    main_.show();
    main_.Form_Activate();
    if (hooks_.reloadSessionSettings) hooks_.reloadSessionSettings();
    // A source the user chose on the page since the last recall is the
    // current work filter's source.
    if (chosenSource_ >= 0 && chosenSource_ <= 3)
        main_.txtFilterPoolPathChoice->setText(QString::number(chosenSource_));
    // Writing a different text above has already cleared this through textChanged. When the text
    // stays the same no signal comes, so it is cleared here as well.
    chosenSource_ = -1;
    // Runs once the choice is final, so ActiveSourceFolder follows it instead of the value that
    // SetClosedFolders gave.
    SelectFilterSource();
    CopyAlertRecipients(s, settings_);
    if (!saved)
        s.MsgAnswer = dialogs_.Ask(
            s.ProductTitle + QStringLiteral(" - Toolbox"),
            QStringLiteral("The settings could not be saved; the stored settings are unchanged. "
                           "The changes stay in effect until Velmora ends and are saved the next "
                           "time the Toolbox closes.") +
                (error.isEmpty() ? QString() : QStringLiteral("\n\n") + error),
            DialogButtons::Ok, DialogIcon::Warning);
}

// --- Controls the rest of the program sets -------------------------------------------

void frmConfiguration::SetUseTreadwire(bool checked) {
    // Setting the present value is no change, so no restart notice appears for it.
    if (settings_.UseTreadwire == checked) return;
    settings_.UseTreadwire = checked;
    // The box raises no click when set from code, so the field is written above and the handler
    // called below.
    general->chkUseTreadwire->setChecked(checked);
    chkUseTreadwire_Click();
}

void frmConfiguration::chkUseTreadwire_Click() {
    // The click that follows the dialog's load is not the user's.
    if (state_.ConfigurationLoaded) {
        // One call uses the flag up, so the next one shows the notice.
        state_.ConfigurationLoaded = false;
        return;
    }
    dialogs_.Tell(
        QStringLiteral("Foot Pedal Driver"),
        QStringLiteral(
            "The foot pedal driver change will be applied after you exit and restart Velmora"),
        DialogIcon::Information);
    FocusBox();
}

// True means that the position exists, even when it was already chosen and nothing was recalled.
// False leaves the selection as it was.
bool frmConfiguration::SelectFilterRecall(int index) {
    if (index < 0 || index >= comboFilterRecall->count()) return false;
    // Choosing the position already chosen is no choice: nothing recalled.
    if (comboFilterRecall->currentIndex() == index) return true;
    comboFilterRecall->setCurrentIndex(index);
    comboFilterRecall_Click();
    return true;
}

void frmConfiguration::comboFilterRecall_Click() {
    // The main window re-indexes the filter combos without recalling.
    if (state_.SyncingFilterChoice) return;
    // Runs before FilterChoice is written, so during the recall the settings still name the former
    // filter, while the combo already shows the new one.
    if (hooks_.filterRecall) hooks_.filterRecall();
    settings_.FilterChoice = comboFilterRecall->currentText();
    FillFilterCrossReferences();
    workFilters->LockFilterRecall();
    FocusBox();
}

// The rows are read from the database at each call, so names saved in the meantime appear at the
// next recall or entry to the page. One reading feeds both lists.
void frmConfiguration::FillFilterCrossReferences() {
    const QList<CrossReferenceRow> rows = WorkXRef(database_).Rows();
    workFilters->FillCrossReferences(NamesOf(rows, CrossReferenceColumn::Work),
                                     NamesOf(rows, CrossReferenceColumn::Dept));
    workFilters->SelectFilterCrossReferences();
}

// A position outside the list is passed over, which covers an empty list too. Unlike
// SelectFilterRecall, it recalls even when the position is already the current one.
void frmConfiguration::ChooseFilter(int position) {
    if (position < 0 || position >= comboFilterRecall->count()) return;
    // The lists were refilled: every selection is a new choice.
    comboFilterRecall->setCurrentIndex(position);
    comboFilterRecall_Click();
    if (hooks_.chooseFilterChoice) hooks_.chooseFilterChoice(position);
}

void frmConfiguration::SetFtpSettingsPage(QWidget* page, FtpSettingsPageHooks hooks) {
    ftpPage_ = std::move(hooks);
    // The hooks are taken over even without a page, so the opening and closing steps can use them
    // in either case.
    if (!page) return;
    // As a child of the frame, the page is shown and hidden with the FTP tab and is deleted along
    // with the frame.
    page->setParent(frameFtp);
    page->move(0, 0);
    // Changing a widget's parent hides it, so it has to be shown again.
    page->show();
}

} // namespace velmora
