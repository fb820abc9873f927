// The Available and Completed views and the lists' column set-up.
#include "shell/main_window.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "shell/filter_name_list.h"
#include "shell/form_builder.h"
#include "shell/twips.h"
#include "startup/list_columns.h"

namespace velmora {

namespace {
using form::ButtonFace;

// Gives the list one heading per column descriptor, in the order of the span. A descriptor whose
// heading pointer is null gets the text "Reference", so it still takes up its place and the
// columns after it keep their indexes. setHeaderLabels also adds columns to the tree when it has
// fewer than there are labels, so no separate column count is set here.
void SetHeadings(QTreeWidget* list, std::span<const ListColumn> columns) {
    QStringList headings;
    for (const ListColumn& column : columns)
        headings << (column.heading ? QString::fromLatin1(column.heading)
                                    : QStringLiteral("Reference"));
    list->setHeaderLabels(headings);
}

// Sizes header sections by logical index, so a width stays with its column even if the columns are
// shown in another order. The headings must already be set, because a section that does not exist
// yet cannot be resized.
void ApplyDefaultWidths(QTreeWidget* list, std::span<const ListColumn> columns) {
    QHeaderView* header = list->header();
    for (int i = 0; i < int(columns.size()); ++i)
        header->resizeSection(i, TwipsToPixels(columns[size_t(i)].defaultWidth));
}
} // namespace

// Must run before BuildCompletedView, which takes over the filterNames model and also reaches the
// first report button made here.
void frmMain::BuildAvailableView() {
    // BuildCompletedView gives its frame this same rectangle inside frameFiles, so the two views
    // lie on top of each other and are meant to be seen one at a time.
    frameInQueue = form::Frame(frameFiles, "frameInQueue", 0, 0, 9255, 4215);
    QWidget* v = frameInQueue;
    lblInQueue = form::Heading(v, "lblInQueue", QStringLiteral("AVAILABLE:"), 120, 60, 3480, 300);
    lblFerrovantUserName =
        form::Label(v, "lblFerrovantUserName", QStringLiteral("User: "), 3660, 90, 1380, 255);
    // Stays hidden until MainWindowWorkstationView::ShowFerrovantUserName gives it a text and
    // shows it.
    lblFerrovantUserName->hide();
    lblPoolFilterDropdown = form::Label(v, "lblPoolFilterDropdown", QStringLiteral("Work Filters"),
                                        5100, 90, 1440, 255);
    lblPoolFilterDropdown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    comboFilterChoice = form::Combo(v, "comboFilterChoice", 6600, 45, 2595, 330);
    // The window is the parent because setModel does not take ownership and the combo box of the
    // Completed view uses the same model. Both boxes therefore offer the same names, while each
    // keeps its own current choice.
    filterNames = new FilterNameList(this);
    comboFilterChoice->setModel(filterNames);

    listViewInQueue = form::ListView(v, "listViewInQueue", 15, 60, 420, 9135, 3000);
    SetHeadings(listViewInQueue, AvailableListColumns());

    cmdUpdateFileList =
        form::Button(v, "cmdUpdateFileList", QStringLiteral("Refresh List"), 60, 3510, 1140, 345);
    // Off until the first refresh has ended.
    cmdUpdateFileList->setEnabled(false);
    // Send To and Copy To with their destinations below them, wide enough
    // for the longest destination text.
    cmdUploadTo[0] =
        form::Button(v, "cmdUploadTo(0)", QStringLiteral("Send To"), 1200, 3480, 1005, 280);
    cmdUploadTo[1] =
        form::Button(v, "cmdUploadTo(1)", QStringLiteral("Copy To"), 2300, 3480, 1005, 280);
    // Sits 40 units below the two buttons, which end at 3480 + 280 = 3760. It runs from 1200 to
    // 3615, so a wider box would soon meet the Default Sort button at 3720.
    comboUploadTo = form::Combo(v, "comboUploadTo", 1200, 3800, 2415, 315);
    cmdUploadTo[0]->setToolTip(QStringLiteral("Send the selected file to the selected FTP Folder"));
    cmdUploadTo[1]->setToolTip(QStringLiteral("Copy the selected file to the selected FTP Folder"));
    comboUploadTo->setToolTip(
        QStringLiteral("FTP Folder choices to Send or Copy dictations to.  These are "
                       "\"Parcelry\\Intake Path\\Velmora\" subfolders"));
    cmdResetAvailableWorkSort = form::Button(v, "cmdResetAvailableWorkSort",
                                             QStringLiteral("Default Sort"), 3720, 3510, 1140, 345);
    cmdResetAvailableWorkSort->setToolTip(QStringLiteral(
        "Reset the Available Work list sort to oldest work with highest priority first"));
    // Index 0 is this view's report button and index 1 the Completed view's. The tooltip for both
    // is set in BuildCompletedView, once the second exists.
    cmdPrintAvailableCompletedList[0] =
        form::Button(v, "cmdPrintAvailableCompletedList(0)", QStringLiteral(" Open Report"), 4920,
                     3510, 1260, 345);
    // A text field that is read-only except while the list is open.
    comboUploadTo->setEditable(true);
    // With NoInsert, text entered in the field is not added to the list as a new destination. The
    // lineEdit() call that follows relies on setEditable(true) having run, since a combo box that
    // is not editable has no line edit and returns null.
    comboUploadTo->setInsertPolicy(QComboBox::NoInsert);
    comboUploadTo->lineEdit()->setReadOnly(true);

    // Intake lights under their captions; the Cancel button works only
    // while a refresh runs.
    frameQueueRefreshProgress = form::Frame(v, "frameQueueRefreshProgress", 7500, 3420, 1695, 765);
    // Children of this panel are placed relative to it, not to the view: the first light at 165
    // appears at 7500 + 165 = 7665 in the view.
    QWidget* p = frameQueueRefreshProgress;
    lblQueueRefreshProgress = form::Label(
        p, "lblQueueRefreshProgress", QStringLiteral(" FTP   DSS   QUEUE    "), 0, 0, 1695, 225);
    lblQueueRefreshProgress->setProperty("look", QStringLiteral("small"));
    shapeFtp = form::Light(p, "shapeFtp", 165, 255, 195, 165);
    shapeImport = form::Light(p, "shapeImport", 585, 255, 195, 165);
    shapedS2 = form::Light(p, "shapedS2", 825, 255, 195, 165);
    shapeUpdateFileList = form::Light(p, "shapeUpdateFileList", 1185, 255, 195, 165);
    shapeeU2 = form::Light(p, "shapeeU2", 1425, 255, 105, 165);
    // This light and shapeeW2 start hidden, unlike the other four; their places in the row stay
    // reserved, at 1425 to 1530 and 1545 to 1650.
    shapeeU2->hide();
    shapeeW2 = form::Light(p, "shapeeW2", 1545, 255, 105, 165);
    shapeeW2->hide();
    cmdQueueRefreshHalt =
        form::Button(p, "cmdQueueRefreshHalt", QStringLiteral("Cancel"), 0, 450, 1695, 300);
    cmdQueueRefreshHalt->setEnabled(false);

    // Shown only while the daily purge of old completed dictations runs.
    frameDeleteOldJobsHalt = form::Frame(v, "frameDeleteOldJobsHalt", 7500, 3420, 1695, 765);
    cmdDeleteOldCompletedJobsHalt =
        form::Button(frameDeleteOldJobsHalt, "cmdDeleteOldCompletedJobsHalt",
                     QStringLiteral("Cancel"), 0, 450, 1695, 300);
    // This frame covers exactly the same area as frameQueueRefreshProgress and, being created
    // later, lies above it. Left visible, it would hide the lights and take the clicks meant for
    // the refresh's Cancel button. Hiding the frame hides its own button too.
    frameDeleteOldJobsHalt->hide();
    // The two progress texts lie across the list's area, which spans 420 to 3420. They are created
    // after the list so that they are stacked above it.
    lblAutoRefreshQueueList1 =
        form::ProgressText(v, "lblAutoRefreshQueueList1",
                           QStringLiteral("Deleting old completed jobs..."), 60, 1260, 9135, 600);
    lblAutoRefreshQueueList2 = form::ProgressText(
        v, "lblAutoRefreshQueueList2", QStringLiteral("please wait"), 60, 1920, 9135, 600);
}

// Relies on BuildAvailableView having run: filterNames and the first report button are used here
// without a check.
void frmMain::BuildCompletedView() {
    frameCompleted = form::Frame(frameFiles, "frameCompleted", 0, 0, 9255, 4215);
    frameCompleted->setAccessibleName(QStringLiteral("COMPLETED:"));
    QWidget* v = frameCompleted;
    lblCompleted =
        form::Heading(v, "lblCompleted", QStringLiteral("COMPLETED:"), 120, 60, 4920, 300);
    lblPoolFilterDropDownCompleted = form::Label(
        v, "lblPoolFilterDropDownCompleted", QStringLiteral("Work Filters"), 5100, 90, 1440, 255);
    lblPoolFilterDropDownCompleted->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    comboFilterChoiceCompleted = form::Combo(v, "comboFilterChoiceCompleted", 6600, 45, 2595, 330);
    comboFilterChoiceCompleted->setModel(filterNames);

    listViewCompleted = form::ListView(v, "listViewCompleted", 19, 60, 420, 9135, 3000);
    SetHeadings(listViewCompleted, CompletedListColumns());

    cmdUpdateCompletedList = form::Button(v, "cmdUpdateCompletedList",
                                          QStringLiteral("Refresh List"), 60, 3510, 1140, 345);
    cmdResetCompletedWorkSort = form::Button(v, "cmdResetCompletedWorkSort",
                                             QStringLiteral("Default Sort"), 1260, 3510, 1140, 345);
    cmdResetCompletedWorkSort->setToolTip(QStringLiteral(
        "Reset the Completed Work list sort to oldest work with highest priority first"));
    // The bottom row is spaced by 60: this button ends at 2460 + 1260 = 3720 and the next starts
    // at 3780. Changing one width means shifting every button to its right, up to the halt frame
    // at 8040.
    cmdPrintAvailableCompletedList[1] =
        form::Button(v, "cmdPrintAvailableCompletedList(1)", QStringLiteral(" Open Report"), 2460,
                     3510, 1260, 345);
    // Walks the whole array, so both report buttons must exist by now; that is why the loop stands
    // after the second one is made.
    for (QPushButton* report : cmdPrintAvailableCompletedList)
        report->setToolTip(
            QStringLiteral("Note:  Set your Word Processor's Page Setup, Orientation, to Landscape "
                           "mode"));
    cmdMoveToQueue = form::Button(v, "cmdMoveToQueue", QStringLiteral("Move to AVAILABLE"), 3780,
                                  3510, 1800, 345);
    cmdDeleteOneCompleted = form::Button(v, "cmdDeleteOneCompleted", QStringLiteral("Delete One"),
                                         5640, 3510, 1140, 345, ButtonFace::Delete);
    cmdDeleteAllCompleted = form::Button(v, "cmdDeleteAllCompleted", QStringLiteral("Delete All"),
                                         6840, 3510, 1140, 345, ButtonFace::Delete);
    cmdMoveToQueue->setToolTip(QStringLiteral("Move the selected file to the Available Work list"));
    cmdDeleteOneCompleted->setToolTip(QStringLiteral("Delete the selected Completed file"));
    cmdDeleteAllCompleted->setToolTip(QStringLiteral("Delete all the Completed files"));

    // Shown only while the Completed list is rebuilt.
    frameCompletedJobsHalt = form::Frame(v, "frameCompletedJobsHalt", 8040, 3420, 1155, 765);
    // The offset of 90 inside the frame puts the button at 3420 + 90 = 3510, level with the other
    // buttons of the row and of the same height.
    cmdCompletedJobsRefreshHalt =
        form::Button(frameCompletedJobsHalt, "cmdCompletedJobsRefreshHalt",
                     QStringLiteral("Cancel"), 0, 90, 1155, 345);
    frameCompletedJobsHalt->hide();
    lblRefreshing1 = form::ProgressText(v, "lblRefreshing1", QStringLiteral("Refreshing list..."),
                                        60, 1260, 9135, 600);
    lblRefreshing2 =
        form::ProgressText(v, "lblRefreshing2", QStringLiteral("please wait"), 60, 1920, 9135, 600);
}

// Discards the widths currently in force, whether dragged by the user or applied through
// SetListColumns, and leaves headings and column order alone. All three lists must exist,
// including listViewImport, which neither of the builders above creates.
void frmMain::ResetListColumnWidths() {
    ApplyDefaultWidths(listViewInQueue, AvailableListColumns());
    ApplyDefaultWidths(listViewCompleted, CompletedListColumns());
    ApplyDefaultWidths(listViewImport, ImportListColumns());
}

} // namespace velmora
