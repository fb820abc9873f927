// The Download (FTP) and Import views.
#include "shell/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>

#include "shell/form_builder.h"
#include "startup/list_columns.h"

namespace velmora {

using form::ButtonFace;

// Lays out the Download and Import views as child controls of frameFiles, which must exist first.
// Each method makes its outer frame, then the controls inside it, and keeps them in members of
// frmMain for other code to use. Positions inside a frame count from that frame's own corner. The
// order of creation matters, because a control made later lies over an earlier sibling where the
// two overlap. Tool tips come last, once the pointers they use are set, and the Download view then
// switches off what needs a connected folder.
void frmMain::BuildDownloadView() {
    frameFtp = form::Frame(frameFiles, "frameFtp", 0, 0, 9255, 4215);
    // A plain frame has no caption that assistive tools could read, so the view's name is given
    // separately.
    frameFtp->setAccessibleName(QStringLiteral("DOWNLOAD"));
    QWidget* v = frameFtp;
    lblDownload = form::Heading(v, "lblDownload", QStringLiteral("DOWNLOAD"), 180, 40, 3615, 255);

    // Borderless: its caption is not drawn.
    frameFtpConnectionStatus = form::Frame(v, "frameFtpConnectionStatus", 0, 360, 9135, 735);
    frameFtpConnectionStatus->setAccessibleName(QStringLiteral("FTP Folder Name"));
    QWidget* c = frameFtpConnectionStatus;
    // The label runs from 40 to 295 while the combo starts at 260, so their boxes share 35 units.
    lblFTPFolderName =
        form::Label(c, "lblFTPFolderName", QStringLiteral("FTP Folder"), 140, 40, 1815, 255);
    // Its box reaches into the combo's top edge; the text keeps to the top.
    lblFTPFolderName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    comboFtpServerNames = form::Combo(c, "comboFtpServerNames", 120, 260, 2175, 315);
    // Made directly rather than through a form helper, so its object name and place are set by
    // hand. No range is set here, and until other code sets one Qt's default of 0 to 99 holds.
    UpDownFTPFolderRecall = new QSpinBox(c);
    UpDownFTPFolderRecall->setObjectName(QStringLiteral("UpDownFTPFolderRecall"));
    // Tab reaches the arrows; Up and Down move the folder as they do.
    UpDownFTPFolderRecall->setFocusPolicy(Qt::TabFocus);
    // The combo ends at 120 + 2175 = 2295, so starting at 2280 lets the arrows overlap its edge by
    // 15 and look joined to it.
    form::Place(UpDownFTPFolderRecall, 2280, 220, 255, 375);
    bConnect = form::Button(c, "bConnect", QStringLiteral("Connect"), 2640, 240, 1360, 340);
    // A line wider than the box is shown whole, in two lines or a smaller font.
    eMessage = new StatusLineBox(c);
    eMessage->setObjectName(QStringLiteral("eMessage"));
    // 4080 + 5055 = 9135, which is exactly the width of the enclosing frame; a wider box would be
    // cut off there.
    form::Place(eMessage, 4080, 260, 5055, 340);
    // Read-only stops typing but not setText, so code can still write the status. The focus policy
    // below also keeps Tab and clicks from putting the cursor here.
    eMessage->setReadOnly(true);
    eMessage->setFocusPolicy(Qt::NoFocus);

    // It reaches into the empty right end of the borderless frame above: made
    // after it, it lies over it and takes its clicks.
    cmdFTPFolderNameDefaultSort = form::Button(
        v, "cmdFTPFolderNameDefaultSort", QStringLiteral("Default Sort"), 7800, 240, 1355, 280);

    // The count is plain caption text and does not follow the list by itself, so code that fills
    // or empties the list has to write the caption too.
    frameFtpFilename = form::Group(v, "frameFtpFilename", QStringLiteral("Files in FTP Folder: 0"),
                                   120, 1080, 4200, 3015);
    QWidget* f = frameFtpFilename;
    comboFtpFileTypesToList = form::Combo(f, "comboFtpFileTypesToList", 120, 240, 1935, 315);
    // A text field: a folder's own file-type text can stand in it.
    comboFtpFileTypesToList->setEditable(true);
    // Without this, pressing Enter in the editable field would add the typed text to the list as a
    // new entry.
    comboFtpFileTypesToList->setInsertPolicy(QComboBox::NoInsert);
    chkFtpIncludeBytesInFileList = form::Check(f, "chkFtpIncludeBytesInFileList",
                                               QStringLiteral("File Size"), 2160, 280, 975, 255);
    bList = form::Button(f, "bList", QStringLiteral("Refresh"), 3180, 240, 855, 280);
    listFtpList = form::List(f, "listFtpList", 120, 600, 3960, 2295);
    // Ctrl and Shift clicks can mark several files at once. The queue list below is given no mode
    // here and keeps the one form::List sets.
    listFtpList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A folder of many thousand files is laid out a batch at a time, letting
    // the window run between batches.
    listFtpList->setLayoutMode(QListView::Batched);

    // Picture buttons between the two lists: to the download list and back.
    cmdFtpListToDownload = form::Button(v, "cmdFtpListToDownload", QString(), 4360, 2400, 495, 600,
                                        ButtonFace::Picture);
    cmdFtpListToDownload->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowRight));
    // Both picture buttons stand in the gap between the two groups, which runs from 120 + 4200 =
    // 4320 to 4920. At 4360 and 495 wide they end at 4855 and touch neither group.
    cmdFtpDownloadToList = form::Button(v, "cmdFtpDownloadToList", QString(), 4360, 3120, 495, 600,
                                        ButtonFace::Picture);
    cmdFtpDownloadToList->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowLeft));

    // Same top, width and height as the folder's group, and its list has the same place inside, so
    // the two lists line up side by side.
    frameFtpDownloadList =
        form::Group(v, "frameFtpDownloadList", QStringLiteral("Files Queued for Download: 0"), 4920,
                    1080, 4200, 3015);
    QWidget* d = frameFtpDownloadList;
    bDownload = form::Button(d, "bDownload", QStringLiteral("Download"), 130, 240, 980, 280);
    eByteCount = form::Box(d, "eByteCount", QString(), 1200, 240, 2895, 285);
    // Shows text set by code only; like the status line it takes no typing and is skipped by Tab.
    eByteCount->setReadOnly(true);
    eByteCount->setFocusPolicy(Qt::NoFocus);
    listFtpDownloadList = form::List(d, "listFtpDownloadList", 120, 600, 3960, 2295);
    listFtpDownloadList->setLayoutMode(QListView::Batched);

    // It would cover the upper part of the queue group, from 1080 down to 120 + 2415 = 2535. An
    // explicit hide() holds even when the parent view is shown later, so it stays out of sight
    // until code shows it.
    listViewWorkarea = form::ListView(v, "listViewWorkarea", 15, 4920, 120, 3960, 2415);
    listViewWorkarea->hide();
    lblFtpWait =
        form::ProgressText(v, "lblFtpWait", QStringLiteral("please wait"), 2880, 1920, 3615, 735);
    // This text runs from 1440 to 2175 and the wait text starts at 1920, so they share 255 units;
    // being made later, this one lies on top there.
    lblFtpParsing = form::ProgressText(v, "lblFtpParsing", QStringLiteral("Processing files..."),
                                       2880, 1440, 3615, 735);
    // Hidden at design: the download shows them while it parses.
    lblFtpWait->hide();
    lblFtpParsing->hide();

    frameFtpSupport = form::Group(v, "frameFtpSupport", QStringLiteral("Ftp Support Items"), 7200,
                                  960, 2775, 1335);
    txtFtpServerSelection =
        form::Box(frameFtpSupport, "txtFtpServerSelection", QString(), 120, 300, 900, 300);
    txtFtpParseImportDirPointer =
        form::Box(frameFtpSupport, "txtFtpParseImportDirPointer", QString(), 1080, 300, 900, 300);
    eTempFileList = form::Box(frameFtpSupport, "eTempFileList", QString(), 2040, 300, 900, 300);
    // Hiding the group hides its three boxes as well, so they need no hide() of their own. Their
    // text can still be read and set while they are hidden.
    frameFtpSupport->hide();

    // The table copies the pointers as they are at this moment, so it must stay below the creation
    // of every control it lists. A new control's tip needs only one more row.
    const std::pair<QWidget*, const char*> tips[] = {
        {comboFtpServerNames, "Select the FTP Folder to access"},
        {UpDownFTPFolderRecall, "Change the position of the current FTP Folder Name (move it "
                                "higher or lower in the FTP Folders list)"},
        {bConnect, "Connect to log-in to the FTP Folder.  Disconect to log-out of the FTP Folder"},
        {eMessage, "FTP Folder Status"},
        {cmdFTPFolderNameDefaultSort, "Reset the FTP Folder list to the default sequence"},
        {comboFtpFileTypesToList, "File type to show"},
        {chkFtpIncludeBytesInFileList, "Uncheck for faster file listing and a chronological sort"},
        {bList, "Refresh the list of files in the FTP Folder that meet the selected file type"},
        {listFtpList, "Click one or more files to move them to the Files Queued for Download list"},
        {cmdFtpListToDownload, "Move all files to the Files Queued for Download list"},
        {cmdFtpDownloadToList, "Remove all files from the Files Queued for Download list"},
        {bDownload, "Begin downloading the queued files.  Halt to stop downloading after the "
                    "current file has downloaded"},
        {listFtpDownloadList,
         "Click one or more files to remove them from the Files Queued for Download list"},
    };
    // The texts are decoded as Latin-1, so a tip with a character outside that set would be shown
    // wrongly.
    for (const auto& [control, tip] : tips)
        control->setToolTip(QString::fromLatin1(tip));

    // Off until a folder is connected, listed and files queued.
    for (QWidget* c : std::initializer_list<QWidget*>{comboFtpFileTypesToList, bList,
                                                      cmdFtpListToDownload, cmdFtpDownloadToList,
                                                      frameFtpDownloadList, bDownload, eByteCount})
        c->setEnabled(false);
}

// Uses the same parent and rectangle as the Download view, so if both were shown one would cover
// the other. Neither method shows or hides its outer frame; choosing the visible view is left to
// other code.
void frmMain::BuildImportView() {
    frameImport =
        form::Group(frameFiles, "frameImport", QStringLiteral("Import Menu:"), 0, 0, 9255, 4215);
    QWidget* v = frameImport;
    listViewImport = form::ListView(v, "listViewImport", 3, 120, 300, 4860, 2880);
    // Headings come from the shared column table, in its order. setHeaderLabels adds columns when
    // it gets more labels than the view has, so a longer table also widens the list.
    QStringList headings;
    for (const ListColumn& column : ImportListColumns())
        headings << QString::fromLatin1(column.heading);
    listViewImport->setHeaderLabels(headings);

    chkImportSynchronize =
        form::Check(v, "chkImportSynchronize", QStringLiteral("Link"), 120, 3300, 720, 300);
    txtImportSynchronize = form::Box(v, "txtImportSynchronize", QString(), 120, 3660, 480, 300);
    txtImportSynchronize->hide();
    txtWavImportSubdirectory =
        form::Box(v, "txtWavImportSubdirectory", QStringLiteral("0"), 900, 3285, 540, 330);
    // Neither Tab nor a click gives this box the focus, so the number cannot be typed over; the
    // scroll bar beside it carries the same tip.
    txtWavImportSubdirectory->setFocusPolicy(Qt::NoFocus);
    // Qt starts a scroll bar at 0 with a range of 0 to 99, which agrees with the "0" in the box.
    // No other range is set here.
    scrollImportWavSubDirectories = new QScrollBar(Qt::Vertical, v);
    scrollImportWavSubDirectories->setObjectName(QStringLiteral("scrollImportWavSubDirectories"));
    // Same top and height as the box and 15 to the right of its end at 1440, so the two read as
    // one control.
    form::Place(scrollImportWavSubDirectories, 1455, 3285, 255, 330);
    // The three buttons are 1020 wide with gaps of 60: 1800 to 2820, 2880 to 3900, 3960 to 4980.
    // The last ends level with the list, at 120 + 4860 = 4980.
    cmdRefreshImportList =
        form::Button(v, "cmdRefreshImportList", QStringLiteral("Refresh"), 1800, 3278, 1020, 345);
    cmdDeleteOneImportFile = form::Button(v, "cmdDeleteOneImportFile", QStringLiteral("Delete One"),
                                          2880, 3278, 1020, 345, ButtonFace::Delete);
    cmdDeleteAllImportFile = form::Button(v, "cmdDeleteAllImportFile", QStringLiteral("Delete All"),
                                          3960, 3278, 1020, 345, ButtonFace::Delete);
    lblRefreshingImportList1 = form::ProgressText(
        v, "lblRefreshingImportList1", QStringLiteral("Refreshing list..."), 120, 1020, 4860, 600);
    lblRefreshingImportList2 = form::ProgressText(
        v, "lblRefreshingImportList2", QStringLiteral("please standby"), 120, 1680, 4860, 600);

    frameImportDemographics = form::Group(v, "frameImportDemographics",
                                          QStringLiteral("Author Profile"), 5100, 240, 4035, 3870);
    QWidget* a = frameImportDemographics;
    comboAuthorLastName = form::Combo(a, "comboAuthorLastName", 120, 300, 3795, 330);
    txtImportAuthorLastName =
        form::Box(a, "txtImportAuthorLastName", QString(), 120, 705, 3795, 315);
    // Paired boxes fill the same width as the full rows: 120 + 1860 = 1980, a gap of 75, then 2055
    // + 1860 = 3915, which equals 120 + 3795.
    txtImportAuthorID = form::Box(a, "txtImportAuthorID", QString(), 120, 1080, 1860, 315);
    txtImportSystemID = form::Box(a, "txtImportSystemID", QString(), 2055, 1080, 1860, 315);
    txtImportDepartment = form::Box(a, "txtImportDepartment", QString(), 120, 1455, 1860, 315);
    txtImportWorktype = form::Box(a, "txtImportWorktype", QString(), 2055, 1455, 1860, 315);
    txtImportSubject = form::Box(a, "txtImportSubject", QString(), 120, 1830, 3795, 315);
    lblImportSubject =
        form::Label(a, "lblImportSubject", QStringLiteral("Subject"), 2220, 2250, 1695, 255);
    // A label otherwise guesses the format, and a text that looks like HTML would be rendered as
    // markup instead of being shown as it is.
    lblImportSubject->setTextFormat(Qt::PlainText);
    chkImportPriority =
        form::Check(a, "chkImportPriority", QStringLiteral("Priority"), 120, 2220, 1500, 300);
    txtImportPriority = form::Box(a, "txtImportPriority", QString(), 1680, 2220, 480, 300);
    txtImportPriority->hide();
    txtImportAuthorCount = form::Box(a, "txtImportAuthorCount", QString(), 2220, 2220, 480, 300);
    // This box starts at the same left edge as the subject label and lies over it, so showing it
    // would cover the label's beginning.
    txtImportAuthorCount->hide();
    cmdSendImportFileToQueue =
        form::Button(a, "cmdSendImportFileToQueue", QStringLiteral("Send One to Available"), 120,
                     2640, 3795, 345);
    cmdSendAllImportFilesToQueue =
        form::Button(a, "cmdSendAllImportFilesToQueue", QStringLiteral("Send All to Available"),
                     120, 3060, 3795, 345);

    // Qt passes a tip request up to the parent when a control has no tip of its own. The frame's
    // tip therefore also appears over controls missing from this table, such as the subject box.
    const std::pair<QWidget*, const char*> tips[] = {
        {frameImport, "Import non-Ravelin Demographic formatted dictations from the "
                      "\"c:\\Kelmor\\Velmora\\Files\\ImportQueue\" folders"},
        {chkImportSynchronize,
         "Check to link each of the 26 import directories with each of the corresponding 26 "
         "author profiles, respectively.  Uncheck to link every import directory with the first "
         "author profile only."},
        {txtWavImportSubdirectory, "Select an import directory"},
        {scrollImportWavSubDirectories, "Select an import directory"},
        {cmdRefreshImportList, "Refresh the Import Work list"},
        {cmdDeleteAllImportFile, "Delete all the displayed files"},
        {comboAuthorLastName, "Select an author profile"},
        {cmdSendAllImportFilesToQueue, "Apply the demographics to all of the displayed files and "
                                       "send them to the Available Work list"},
        {cmdSendImportFileToQueue,
         "Apply the demographics to the selected file and send it to the Available Work list"},
        {cmdDeleteOneImportFile, "Delete the selected file"},
    };
    for (const auto& [control, tip] : tips)
        control->setToolTip(QString::fromLatin1(tip));
}

} // namespace velmora
