/*
 * Builds the settings page that holds the paths, descriptions and retention days of four dictation
 * sources, plus a document path and several hidden groups of folder boxes. The boxes write
 * straight into the shared settings as the user types, and some also run a change handler that
 * normalises the text, colours the box or copies the value into the run state. Handlers react to
 * typing only, so code that fills a box has to run the matching handler itself, which is what the
 * Set and Show methods are for. The constructor creates the controls empty, apart from the browse
 * box, and ShowStored must run afterwards to load the stored values.
 */
#include "config/ui/pages/dictation_source_page.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/general_options.h"
#include "config/source_paths.h"
#include "platform/core/dialogs.h"
#include "platform/core/folder_answer.h"
#include "platform/core/paths.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"
#include "shell/twips.h"
#include "startup/load_settings.h"

namespace velmora {

namespace {

// A box bound to a settings field: what the user types is the setting.
void Bind(QLineEdit* box, QString& field, std::function<void()> changed = {}) {
    // The lambda keeps a reference to the field, so the settings object has to outlive the box;
    // the box as context object ends the connection when it is destroyed. textEdited is not
    // emitted by setText, so a handler may correct the box's text without being called again.
    QObject::connect(box, &QLineEdit::textEdited, box, [&field, box, changed] {
        // The raw text goes in first and the handler runs second, so a handler that cleans the
        // text has to store its result over this value.
        field = box->text();
        if (changed) changed();
    });
}

// With no drive root known, browsing starts at "/", turned into the platform's own separators like
// the folders chosen later.
QString DriveRootFolder() {
    const QString root = Paths::DriveRoot();
    return QDir::toNativeSeparators(root.isEmpty() ? QStringLiteral("/") : root);
}

} // namespace

DictationSourcePage::DictationSourcePage(const QString& programFolder, GeneralSettings& settings,
                                         RunState& state, Dialogs& dialogs, QWidget* parent)
    : QFrame(parent), programFolder_(programFolder), settings_(settings), state_(state),
      dialogs_(dialogs), browsedFolder_(DriveRootFolder()) {
    setObjectName(QStringLiteral("frameConfigAlternatePath"));
    setFrameShape(QFrame::NoFrame);
    form::Place(this, 120, 360, 9855, 5700);
    // The browsed folder is already set by the initialiser list at this point, and BuildBrowse
    // needs it to fill the read-only folder box.
    BuildBrowse();
    BuildSources();
    BuildStatusRecords();
    BuildHiddenFolders();
}

void DictationSourcePage::BuildBrowse() {
    frameDictationPathBrowseTo = form::Group(
        this, "frameDictationPathBrowseTo", QStringLiteral("Browse To Path"), 120, 240, 9495, 1935);
    frameDictationPathBrowseTo->setStyleSheet(
        QStringLiteral("QGroupBox { background-color: rgb(255, 255, 192); }"));
    form::Label(frameDictationPathBrowseTo, "lblBrowsedFolder", QStringLiteral("Folder"), 240, 420,
                735, 195);
    Dir1 = form::Box(frameDictationPathBrowseTo, "Dir1", browsedFolder_, 1080, 360, 6735, 285);
    // Read-only because the text mirrors browsedFolder_, which is what the "--->" buttons use;
    // typing here would make the two differ.
    Dir1->setReadOnly(true);
    Dir1->setToolTip(QStringLiteral("The folder that \"--->\" sets a source's path to"));
    cmdBrowse = form::Button(frameDictationPathBrowseTo, "cmdBrowse", QStringLiteral("Browse..."),
                             7920, 360, 1335, 285);
    cmdBrowse->setToolTip(QStringLiteral("Select a folder"));
    cmdBrowse->setProperty("face", QStringLiteral("yellow"));
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
}

void DictationSourcePage::BuildSources() {
    framePoolPaths = form::Group(this, "framePoolPaths", QStringLiteral("Dictation Source"), 120,
                                 2280, 9495, 1935);
    form::Label(framePoolPaths, "lblDictationSourcePath", QStringLiteral("Path"), 3000, 120, 600,
                195);
    form::Label(framePoolPaths, "lblDictationSourceDescription", QStringLiteral("Description"),
                5520, 120, 1200, 195);
    auto* line = new QFrame(framePoolPaths);
    line->setObjectName(QStringLiteral("lineQueuePathsPurge"));
    line->setFrameShape(QFrame::VLine);
    form::Place(line, 8640, 120, 15, 1700);
    QLabel* purge = form::Label(framePoolPaths, "lblDeleteCompletedFiles", QStringLiteral("Delete"),
                                8760, 120, 600, 195);
    QFont bold = purge->font();
    bold.setBold(true);
    purge->setFont(bold);

    const char* setNames[] = {"cmdSetInQueuePath", "cmdSetInQueuePathPool1",
                              "cmdSetInQueuePathPool2", "cmdSetInQueuePathPool3"};
    const char* pathNames[] = {"txtInQueuePath", "txtInQueuePathPool1", "txtInQueuePathPool2",
                               "txtInQueuePathPool3"};
    const char* nameNames[] = {"txtInQueuePathName", "txtInQueuePathPool1Name",
                               "txtInQueuePathPool2Name", "txtInQueuePathPool3Name"};
    const char* defaultNames[] = {"cmdInQueuePathDefault", "cmdInQueuePathDefaultPool1",
                                  "cmdInQueuePathDefaultPool2", "cmdInQueuePathDefaultPool3"};
    const char* purgeNames[] = {"txtDeleteCompletedFilesPool1", "txtDeleteCompletedFilesPool2",
                                "txtDeleteCompletedFilesPool3", "txtDeleteCompletedFilesPool4"};
    // The numbering differs between the settings: source 1 uses DeleteCompletedFilesPool1, but its
    // path is InQueuePath without a suffix, and InQueuePathPool1 belongs to source 2. Keep these
    // tables in source order, since the row index alone ties a box to its field.
    QString* purgeFields[] = {
        &settings_.DeleteCompletedFilesPool1, &settings_.DeleteCompletedFilesPool2,
        &settings_.DeleteCompletedFilesPool3, &settings_.DeleteCompletedFilesPool4};
    for (int k = 0; k < 4; ++k) {
        // Rows count from 0 for the arrays and sources from 1 for the labels, handlers and field
        // lookups. For k = 2 the row is source 3, placed at 360 + 360 * 2 = 1080.
        const int source = k + 1;
        const int top = 360 + 360 * k;
        const QString number = QString::number(source);
        lblSource[k] = form::Label(framePoolPaths, "lblSource", QStringLiteral("Source ") + number,
                                   120, top + 40, 855, 195);
        lblSource[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cmdSetPath[k] =
            form::Button(framePoolPaths, setNames[k], QStringLiteral("--->"), 1080, top, 375, 255);
        cmdSetPath[k]->setToolTip(QStringLiteral("Set this path to the current browsed to path"));
        txtPath[k] = form::Box(framePoolPaths, pathNames[k], QString(), 1560, top, 3855, 285);
        txtPath[k]->setToolTip(QStringLiteral("Source ") + number +
                               QStringLiteral(" path to audio and video files"));
        // Wider than the design's 2175 (into the gaps either side), so a
        // default description fits in the stand-in font and never scrolls.
        txtPathName[k] = form::Box(framePoolPaths, nameNames[k], QString(), 5450, top, 2280, 285);
        txtPathName[k]->setToolTip(QStringLiteral("Descriptive name for Source ") + number);
        cmdPathDefault[k] = form::Button(framePoolPaths, defaultNames[k], QStringLiteral("Default"),
                                         7800, top, 735, 255);
        cmdPathDefault[k]->setToolTip(DefaultSourceTip(source));
        for (QPushButton* b : {cmdSetPath[k], cmdPathDefault[k]})
            b->setProperty("face", QStringLiteral("yellow"));
        txtDeleteCompletedFilesPool[k] =
            form::Box(framePoolPaths, purgeNames[k], QString(), 8840, top, 400, 285);
        // Three characters limit the retention to 999 days at most.
        txtDeleteCompletedFilesPool[k]->setMaxLength(3);
        txtDeleteCompletedFilesPool[k]->setAlignment(Qt::AlignCenter);
        txtDeleteCompletedFilesPool[k]->setToolTip(
            QStringLiteral("Delete Source ") + number +
            QStringLiteral("'s Completed dictations after this many days.  Set to 0 to disable "
                           "deletion of this Source's Completed dictations"));

        // The handler gets the source number by value, because the loop variable is gone by the
        // time the user types.
        Bind(txtPath[k], PathField(source), [this, source] { txtInQueuePath_Change(source); });
        Bind(txtPathName[k], NameField(source),
             [this, source] { txtInQueuePathName_Change(source); });
        QLineEdit* days = txtDeleteCompletedFilesPool[k];
        // The pointer is copied out of the local table and leads into the settings, so it stays
        // valid in the lambda after this function returns.
        QString* daysField = purgeFields[k];
        Bind(days, *daysField, [days, daysField] {
            const QString cleaned = RetentionDaysText(days->text());
            // The box is rewritten only when cleaning changed something, because setText moves the
            // cursor to the end and would disturb typing in the middle of the number.
            if (cleaned != days->text()) days->setText(cleaned);
            *daysField = cleaned;
        });
        connect(cmdSetPath[k], &QPushButton::clicked, this,
                [this, source] { cmdSetInQueuePath_Click(source); });
        connect(cmdPathDefault[k], &QPushButton::clicked, this,
                [this, source] { cmdInQueuePathDefault_Click(source); });
    }
}

void DictationSourcePage::BuildStatusRecords() {
    // This group takes the same place as the source rows, so just one of the two may be visible at
    // a time; it starts hidden.
    frameTallywrightPaths = form::Group(this, "frameTallywrightPaths",
                                        QStringLiteral("Tallywright Data"), 120, 2280, 9495, 1935);
    frameTallywrightPaths->hide();
    QString* folders[] = {&settings_.TallywrightDataPath1, &settings_.TallywrightDataPath2,
                          &settings_.TallywrightDataPath3, &settings_.TallywrightDataPath4};
    for (int i = 0; i < 4; ++i) {
        txtTallywrightPath[i] = form::Box(frameTallywrightPaths, "txtTallywrightPath", QString(),
                                          1560, 360 + 360 * i, 6135, 285);
        // The four boxes share one object name, and the index property, 0 to 3, tells them apart.
        txtTallywrightPath[i]->setProperty("index", i);
        Bind(txtTallywrightPath[i], *folders[i], [this, i] { txtTallywrightPath_Change(i); });
    }
    lblTallywrightMirotanName =
        form::Label(this, "lblTallywrightMirotanName", QStringLiteral("Transcriptionist"), 240,
                    4380, 1500, 195);
    txtTallywrightMirotanName =
        form::Box(this, "txtTallywrightMirotanName", QString(), 1800, 4320, 2055, 285);
    // The limit also cuts text set by code, so a longer stored name appears shortened to 15
    // characters while the setting keeps its full length until an edit.
    txtTallywrightMirotanName->setMaxLength(15);
    lblTallywrightTimeOffset = form::Label(this, "lblTallywrightTimeOffset",
                                           QStringLiteral("Time Offset"), 4200, 4380, 1200, 195);
    txtTallywrightTimeOffset =
        form::Box(this, "txtTallywrightTimeOffset", QString(), 5400, 4320, 615, 285);
    txtTallywrightTimeOffset->setMaxLength(2);
    cmdTimeOffsetAdjust[0] =
        form::Button(this, "cmdTimeOffsetAdjust", QStringLiteral("+"), 6120, 4320, 375, 285);
    cmdTimeOffsetAdjust[1] =
        form::Button(this, "cmdTimeOffsetAdjust", QStringLiteral("-"), 6540, 4320, 375, 285);
    for (int i = 0; i < 2; ++i)
        cmdTimeOffsetAdjust[i]->setProperty("index", i);
    Bind(txtTallywrightMirotanName, settings_.TallywrightTransName,
         [this] { txtTallywrightMirotanName_Change(); });
    // No handler is needed here: the typed offset goes to the setting as it stands and has no copy
    // in the run state.
    Bind(txtTallywrightTimeOffset, settings_.TallywrightTimeOffset);
}

void DictationSourcePage::BuildHiddenFolders() {
    frameFilePaths = form::Group(this, "frameFilePaths", QString(), 120, 2280, 9495, 1935);
    frameFilePaths->hide();
    // Each entry holds the address of the member pointer, so the loop can create the box and
    // assign it to the right member. The table is local, but the bound fields belong to the
    // settings and outlast it.
    const struct {
        QLineEdit** box;
        const char* name;
        QString* field;
    } queues[] = {
        {&txtWavQueuePath, "txtWavQueuePath", &settings_.WavQueuePath},
        {&txtDs2QueuePath, "txtDs2QueuePath", &settings_.Ds2QueuePath},
        {&txtEu2QueuePath, "txtEu2QueuePath", &settings_.Eu2QueuePath},
        {&txtEw2QueuePath, "txtEw2QueuePath", &settings_.Ew2QueuePath},
    };
    int top = 240;
    for (const auto& q : queues) {
        *q.box = form::Box(frameFilePaths, q.name, QString(), 1560, top, 6135, 285);
        // These four folders are stored as typed, without the folder check or the colouring that
        // the source and document paths get.
        Bind(*q.box, *q.field);
        top += 360;
    }
    frameDocumentPath = form::Group(this, "frameDocumentPath", QStringLiteral("Document Path"), 120,
                                    4200, 9495, 720);
    frameDocumentPath->hide();
    txtDocumentPath =
        form::Box(frameDocumentPath, "txtDocumentPath", QString(), 240, 300, 7455, 285);
    Bind(txtDocumentPath, settings_.DocumentPath, [this] { txtDocumentPath_Change(); });
}

QString& DictationSourcePage::PathField(int source) {
    // The source must be 1 to 4, as source - 1 indexes the table directly. The result is a
    // reference into the settings, so assigning to it changes the stored path.
    QString* fields[] = {&settings_.InQueuePath, &settings_.InQueuePathPool1,
                         &settings_.InQueuePathPool2, &settings_.InQueuePathPool3};
    return *fields[source - 1];
}

QString& DictationSourcePage::NameField(int source) {
    // Takes the same 1 to 4 numbering as PathField, and the two tables must list the sources in
    // the same order so that a description stays with its path.
    QString* fields[] = {&settings_.InQueuePathName, &settings_.InQueuePathPool1Name,
                         &settings_.InQueuePathPool2Name, &settings_.InQueuePathPool3Name};
    return *fields[source - 1];
}

void DictationSourcePage::Focus() {
    // The callback is optional; the button handlers call this last so that the page's owner can
    // move the focus off the button.
    if (focusBox) focusBox();
}

void DictationSourcePage::ShowSourceRows() {
    framePoolPaths->show();
    frameTallywrightPaths->hide();
    // resize takes pixels, so the height, given in twips like the layout, is converted first; the
    // width stays as it is.
    resize(width(), TwipsToPixels(5060));
    // These six controls are children of the page itself, so hiding the group above does not hide
    // them. The casts give the list one element type, which the loop needs to deduce it from
    // label, box and button pointers.
    for (QWidget* w : {static_cast<QWidget*>(lblTallywrightMirotanName),
                       static_cast<QWidget*>(lblTallywrightTimeOffset),
                       static_cast<QWidget*>(txtTallywrightMirotanName),
                       static_cast<QWidget*>(txtTallywrightTimeOffset),
                       static_cast<QWidget*>(cmdTimeOffsetAdjust[0]),
                       static_cast<QWidget*>(cmdTimeOffsetAdjust[1])})
        w->hide();
}

void DictationSourcePage::ShowStored() {
    // Every folder shown is looked for: asked all at once, shares that do
    // not answer cost one bound in all.
    QStringList shown;
    for (int source = 1; source <= 4; ++source)
        shown << Paths::MapStoredPath(PathField(source));
    // The document path joins the four source paths because SetDocumentPath checks it further
    // down; this makes five folders in one request, which has to come before the first single
    // check.
    shown << Paths::MapStoredPath(settings_.DocumentPath);
    FolderAnswer::Silent(shown);
    for (int source = 1; source <= 4; ++source) {
        // Set directly, without the description handler, so that descriptionsChanged runs once
        // after the loop and not once for each source.
        txtPathName[source - 1]->setText(NameField(source));
        // Showing a path runs the full check, so loading can replace a stored path with the
        // checked text and can raise the refusal message.
        ShowSourcePath(source);
    }
    if (descriptionsChanged) descriptionsChanged();
    const QString* purge[] = {
        &settings_.DeleteCompletedFilesPool1, &settings_.DeleteCompletedFilesPool2,
        &settings_.DeleteCompletedFilesPool3, &settings_.DeleteCompletedFilesPool4};
    for (int k = 0; k < 4; ++k)
        txtDeleteCompletedFilesPool[k]->setText(*purge[k]);
    txtWavQueuePath->setText(settings_.WavQueuePath);
    txtDs2QueuePath->setText(settings_.Ds2QueuePath);
    txtEu2QueuePath->setText(settings_.Eu2QueuePath);
    txtEw2QueuePath->setText(settings_.Ew2QueuePath);
    SetDocumentPath(settings_.DocumentPath);

    const QString* folders[] = {&settings_.TallywrightDataPath1, &settings_.TallywrightDataPath2,
                                &settings_.TallywrightDataPath3, &settings_.TallywrightDataPath4};
    for (int i = 0; i < 4; ++i) {
        txtTallywrightPath[i]->setText(*folders[i]);
        // Copies the loaded folder into the run state, which setText alone would leave at its
        // former value.
        txtTallywrightPath_Change(i);
    }
    // The stored name stays as stored until it is edited; the records use
    // its valid part.
    txtTallywrightMirotanName->setText(settings_.TallywrightTransName);
    // The name handler is bypassed here since it would overwrite the setting. The value set now is
    // also the earlier name that the handler compares the next edit with.
    state_.StatusReportTransName = StatusReportName(settings_.TallywrightTransName);
    txtTallywrightTimeOffset->setText(settings_.TallywrightTimeOffset);
}

void DictationSourcePage::cmdBrowse_Click() {
    // Without a chooser, or when it returns nothing, the browsed folder stays as it was. A new
    // choice alters no source until one of the "--->" buttons is pressed.
    const auto chosen =
        chooseFolder ? chooseFolder(state_.ProductTitle + QStringLiteral(" - Browse To Path"),
                                    browsedFolder_)
                     : std::nullopt;
    if (chosen) {
        browsedFolder_ = QDir::toNativeSeparators(*chosen);
        Dir1->setText(browsedFolder_);
    }
    Focus();
}

void DictationSourcePage::cmdSetInQueuePath_Click(int source) {
    // Testing the program folder before touching the box means a refused choice leaves the
    // source's current path in place.
    if (IsProgramFolder(browsedFolder_, programFolder_))
        dialogs_.Tell(QStringLiteral("Velmora - Dictation File Paths"),
                      ProgramFolderRefusal(programFolder_), DialogIcon::None);
    else
        SetSourcePath(source, browsedFolder_);
    Focus();
}

void DictationSourcePage::cmdInQueuePathDefault_Click(int source) {
    SetSourcePath(source, DefaultSourcePath(source, programFolder_));
    SetSourceDescription(source, DefaultSourceDescription(source));
    Focus();
}

void DictationSourcePage::SetSourcePath(int source, const QString& text) {
    // The handler runs even when the text is unchanged, so setting the same path again looks for
    // the folder anew and updates the colour.
    txtPath[source - 1]->setText(text);
    txtInQueuePath_Change(source);
}

void DictationSourcePage::ShowSourcePath(int source) {
    SetSourcePath(source, PathField(source));
}

void DictationSourcePage::SetSourceDescription(int source, const QString& text) {
    QLineEdit* box = txtPathName[source - 1];
    // An equal description stops here, which spares the listeners a needless descriptionsChanged;
    // restoring a default that is already shown does nothing.
    if (box->text() == text) return;
    box->setText(text);
    txtInQueuePathName_Change(source);
}

void DictationSourcePage::SetDocumentPath(const QString& text) {
    txtDocumentPath->setText(text);
    txtDocumentPath_Change();
}

void DictationSourcePage::SetStatusReportName(const QString& text) {
    // Goes through the same handler as typing, so a name set by code is validated against the
    // earlier one and reaches both the setting and the run state.
    txtTallywrightMirotanName->setText(text);
    txtTallywrightMirotanName_Change();
}

void DictationSourcePage::ShowFound(QLineEdit* box, bool found) {
    // One flag serves the four source boxes and the document box, so it tells the result of the
    // latest check only. After ShowStored it is that of the document path, which is checked last.
    FolderFound = found;
    box->setStyleSheet(found
                           ? QStringLiteral("QLineEdit { background-color: rgb(192, 255, 192); }")
                           : QStringLiteral("QLineEdit { background-color: rgb(255, 192, 192); }"));
}

void DictationSourcePage::txtInQueuePath_Change(int source) {
    QLineEdit* box = txtPath[source - 1];
    // Runs on each keystroke as well as on set paths. The check returns the text to keep, whether
    // the folder was found and whether the path was refused.
    const PathCheck check = CheckSourcePath(source, box->text(), programFolder_);
    if (check.refused)
        dialogs_.Tell(QStringLiteral("Velmora - Dictation File Paths"),
                      ProgramFolderRefusal(programFolder_), DialogIcon::None);
    // Box and setting both end with the checked text, replacing the raw text that typing stored.
    // The comparison keeps the cursor where it is when the check changed nothing.
    if (box->text() != check.text) box->setText(check.text);
    PathField(source) = check.text;
    ShowFound(box, check.found);
}

void DictationSourcePage::txtInQueuePathName_Change(int source) {
    NameField(source) = txtPathName[source - 1]->text();
    if (descriptionsChanged) descriptionsChanged();
}

void DictationSourcePage::txtDocumentPath_Change() {
    const PathCheck check = CheckDocumentPath(txtDocumentPath->text(), programFolder_);
    if (check.refused)
        dialogs_.Tell(QStringLiteral("Velmora - Document Path"),
                      ProgramFolderRefusal(programFolder_), DialogIcon::None);
    if (txtDocumentPath->text() != check.text) txtDocumentPath->setText(check.text);
    settings_.DocumentPath = check.text;
    // The run state holds a form of the path derived by FolderVariable, so it must be set again
    // whenever the setting changes, and from the checked text, not the typed one.
    state_.DocumentFolder = Paths::FolderVariable(check.text);
    ShowFound(txtDocumentPath, check.found);
}

void DictationSourcePage::txtTallywrightPath_Change(int index) {
    // The index runs from 0 to 3, unlike the source numbers. The setting needs no write here,
    // because typing has already stored it and ShowStored has just read from it.
    QString* copies[] = {&state_.StatusReportFolder1, &state_.StatusReportFolder2,
                         &state_.StatusReportFolder3, &state_.StatusReportFolder4};
    *copies[index] = txtTallywrightPath[index]->text();
}

void DictationSourcePage::txtTallywrightMirotanName_Change() {
    // The earlier valid name is passed along with the edited text, so the run state must not be
    // updated before this call. After an edit the box, the setting and the run state all hold the
    // same name, whereas after loading the setting may still differ from the run state.
    const QString name =
        StatusReportNameAfterEdit(txtTallywrightMirotanName->text(), state_.StatusReportTransName);
    if (txtTallywrightMirotanName->text() != name) txtTallywrightMirotanName->setText(name);
    settings_.TallywrightTransName = name;
    state_.StatusReportTransName = name;
}

} // namespace velmora
