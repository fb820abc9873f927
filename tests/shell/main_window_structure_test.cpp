// The window's structure: named controls, containers, menus, timers, the
// look of the layout.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <span>

#include "main_window_fixture.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"

namespace velmora::test {
namespace {

// A control by its name and the tool tip it carries.
struct ToolTipCase {
    // The object name to search for. Elements of an indexed group carry the index in the name, as
    // in cmdUploadTo(0), so each element has its own key.
    const char* name;
    // The whole expected text. It is compared character for character, so double spaces and
    // punctuation count.
    const char* tip;
};

// Shared by the two tool tip tests. Each case is looked up anywhere below the window, so a control
// can move to another frame without touching these tables. The function has to return void because
// ASSERT_NE leaves it with a plain return.
void ExpectToolTips(const frmMain& window, std::span<const ToolTipCase> cases) {
    for (const ToolTipCase& c : cases) {
        const QWidget* w = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        // A missing control ends this helper, since the next line would read through a null
        // pointer. The failure leaves only the helper and not the calling test, so the callers
        // make this call their last step.
        ASSERT_NE(w, nullptr) << c.name;
        // Both sides are compared as text: toStdString gives a std::string, and its comparison
        // with a const char* looks at the characters and not at the address. A wrong tip does not
        // stop the loop, so one run reports all wrong tips up to the first missing control.
        EXPECT_EQ(w->toolTip().toStdString(), c.tip) << c.name;
    }
}

// Looks up each name as a plain QWidget, so this test says nothing about a control's concrete type
// or parent. Other tests here reach controls by the same strings, which makes a renamed object
// fail in several places at once.
TEST_F(MainWindowTest, EveryNamedControlExists) {
    const char* names[] = {
        // containers
        "frameMainPlayer", "frameFiles", "framePlayer", "frameInQueue", "frameCompleted",
        "frameFtp", "frameImport", "frameExit", "frameSupportItems", "MoviePlayer1",
        // Available view
        "lblInQueue", "listViewInQueue", "comboFilterChoice", "lblPoolFilterDropdown",
        "cmdUpdateFileList", "cmdResetAvailableWorkSort", "cmdPrintAvailableCompletedList(0)",
        "frameQueueRefreshProgress", "cmdQueueRefreshHalt", "lblQueueRefreshProgress", "shapeFtp",
        "shapeImport", "shapedS2", "shapeUpdateFileList", "shapeeU2", "shapeeW2",
        "frameDeleteOldJobsHalt", "cmdDeleteOldCompletedJobsHalt", "lblAutoRefreshQueueList1",
        "lblAutoRefreshQueueList2", "cmdUploadTo(0)", "cmdUploadTo(1)", "comboUploadTo",
        "lblFerrovantUserName",
        // Completed view
        "lblCompleted", "listViewCompleted", "comboFilterChoiceCompleted",
        "lblPoolFilterDropDownCompleted", "cmdUpdateCompletedList", "cmdResetCompletedWorkSort",
        "cmdPrintAvailableCompletedList(1)", "cmdMoveToQueue", "cmdDeleteOneCompleted",
        "cmdDeleteAllCompleted", "frameCompletedJobsHalt", "cmdCompletedJobsRefreshHalt",
        "lblRefreshing1", "lblRefreshing2",
        // Download view
        "lblDownload", "cmdFTPFolderNameDefaultSort", "frameFtpConnectionStatus",
        "lblFTPFolderName", "comboFtpServerNames", "UpDownFTPFolderRecall", "bConnect", "eMessage",
        "frameFtpFilename", "comboFtpFileTypesToList", "chkFtpIncludeBytesInFileList", "bList",
        "listFtpList", "frameFtpDownloadList", "bDownload", "eByteCount", "listFtpDownloadList",
        "cmdFtpListToDownload", "cmdFtpDownloadToList", "listViewWorkarea", "lblFtpWait",
        "lblFtpParsing", "frameFtpSupport", "txtFtpServerSelection", "txtFtpParseImportDirPointer",
        "eTempFileList",
        // Import view
        "listViewImport", "chkImportSynchronize", "txtImportSynchronize",
        "txtWavImportSubdirectory", "scrollImportWavSubDirectories", "cmdRefreshImportList",
        "cmdDeleteOneImportFile", "cmdDeleteAllImportFile", "lblRefreshingImportList1",
        "lblRefreshingImportList2", "frameImportDemographics", "comboAuthorLastName",
        "txtImportAuthorLastName", "txtImportAuthorID", "txtImportDepartment", "txtImportWorktype",
        "txtImportSubject", "txtImportSystemID", "txtImportPriority", "txtImportAuthorCount",
        "chkImportPriority", "cmdSendImportFileToQueue", "cmdSendAllImportFilesToQueue",
        // OEM branding
        "picOrrisaneBitMap", "lblOrrisaneName",
        // player panel and video area
        "imageFaciaB", "lblTimeHeading(0)", "lblTimeHeading(1)", "lblTimeHeading(2)",
        "lblFileLengthHMS", "lblFilePositionHMS", "lblFileRemainingHMS", "slPosition", "cmdSkipBeg",
        "cmdRewind", "cmdStop", "cmdPlay", "cmdForward", "cmdSkipEnd",
        "cmdImportCompleteSnipetStop", "lblSpeed", "Slider1", "cmdSpeedLower", "cmdNormalSpeed",
        "cmdSpeedHigher", "lblVolume", "sldVol", "lblBalance", "sliderBalance", "cmdNormalBalance",
        "cmdSkip", "cmdSave", "cmdComplete", "cmdEditReference", "cmdToolbox", "StatusBar1",
        "cmdVideoSize", "cmdVideoSnapshot",
        // focus box, exit frame, support items
        "txtFocus", "shapeFrameExitBorder", "lblExit", "cmdExitYes", "cmdExitNo",
        "txtFilterPoolPathChoice", "txtFilterPoolEqChoice"};
    // EXPECT rather than ASSERT lets the loop go on after a miss, so a single run lists each
    // absent name.
    for (const char* name : names)
        EXPECT_NE(window->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // findChild searches below the window and never returns the window itself, so its own name
    // needs a separate check.
    EXPECT_EQ(window->objectName(), QStringLiteral("frmMain"));
}

// Compares the text that the controls hold right after the fixture has built the window, before
// this test shows it or triggers anything. Counters and times are therefore expected at their
// starting values, such as "00:00:00".
TEST_F(MainWindowTest, CaptionsAreTheDesignCaptions) {
    struct Case {
        const char* name;
        const char* caption;
    };
    // Spaces at either end belong to the captions: " Open Report" begins with one and "User: "
    // ends with one. Button texts are returned with any shortcut ampersand still in them, so
    // "Play" also states that the button has no such mark.
    const Case cases[] = {{"lblInQueue", "AVAILABLE:"},
                          {"lblPoolFilterDropdown", "Work Filters"},
                          {"cmdUpdateFileList", "Refresh List"},
                          {"cmdResetAvailableWorkSort", "Default Sort"},
                          {"cmdPrintAvailableCompletedList(0)", " Open Report"},
                          {"cmdPrintAvailableCompletedList(1)", " Open Report"},
                          {"cmdQueueRefreshHalt", "Cancel"},
                          {"lblQueueRefreshProgress", " FTP   DSS   QUEUE    "},
                          {"lblAutoRefreshQueueList1", "Deleting old completed jobs..."},
                          {"lblAutoRefreshQueueList2", "please wait"},
                          {"cmdUploadTo(0)", "Send To"},
                          {"cmdUploadTo(1)", "Copy To"},
                          {"lblFerrovantUserName", "User: "},
                          {"lblCompleted", "COMPLETED:"},
                          {"cmdMoveToQueue", "Move to AVAILABLE"},
                          {"cmdDeleteOneCompleted", "Delete One"},
                          {"cmdDeleteAllCompleted", "Delete All"},
                          {"lblRefreshing1", "Refreshing list..."},
                          {"lblRefreshing2", "please wait"},
                          {"lblDownload", "DOWNLOAD"},
                          {"lblFTPFolderName", "FTP Folder"},
                          {"bConnect", "Connect"},
                          {"chkFtpIncludeBytesInFileList", "File Size"},
                          {"bList", "Refresh"},
                          {"bDownload", "Download"},
                          {"lblFtpWait", "please wait"},
                          {"lblFtpParsing", "Processing files..."},
                          {"chkImportSynchronize", "Link"},
                          {"cmdRefreshImportList", "Refresh"},
                          {"lblRefreshingImportList2", "please standby"},
                          {"chkImportPriority", "Priority"},
                          {"cmdSendImportFileToQueue", "Send One to Available"},
                          {"cmdSendAllImportFilesToQueue", "Send All to Available"},
                          {"lblOrrisaneName", "Velmora"},
                          {"lblTimeHeading(0)", "Total"},
                          {"lblTimeHeading(1)", "Current"},
                          {"lblTimeHeading(2)", "Remaining"},
                          {"lblFileLengthHMS", "00:00:00"},
                          {"lblFilePositionHMS", "00:00:00"},
                          {"lblFileRemainingHMS", "00:00:00"},
                          {"cmdSkipBeg", "|<"},
                          {"cmdRewind", "<"},
                          {"cmdStop", "Stop"},
                          {"cmdPlay", "Play"},
                          {"cmdForward", ">"},
                          {"cmdSkipEnd", ">|"},
                          {"cmdImportCompleteSnipetStop", "Stop"},
                          {"lblSpeed", "Speed"},
                          {"cmdSpeedLower", "-"},
                          {"cmdNormalSpeed", "^"},
                          {"cmdSpeedHigher", "+"},
                          {"lblVolume", "Volume"},
                          {"lblBalance", "Balance"},
                          {"cmdNormalBalance", "^"},
                          {"cmdSkip", "Skip"},
                          {"cmdSave", "Save"},
                          {"cmdComplete", "Completed"},
                          {"cmdEditReference", "Reference"},
                          {"cmdToolbox", "Toolbox"},
                          {"cmdVideoSize", "Enlarge"},
                          {"cmdVideoSnapshot", "Snapshot"},
                          {"lblExit", "Are you sure you want to exit?"},
                          {"cmdExitYes", "Yes"},
                          {"cmdExitNo", "No"}};
    for (const Case& c : cases) {
        QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        // Stays empty when the widget is neither a label nor a button. No caption in the table is
        // empty, so a control of another kind fails the comparison below and is not passed over.
        QString text;
        // The text getter is not part of QWidget, so the type is found at run time. QLabel is
        // tried first; QAbstractButton then covers push buttons and check boxes alike, for example
        // bConnect and chkImportSynchronize.
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        EXPECT_EQ(text, QString::fromLatin1(c.caption)) << c.name;
    }
    // A group box is neither a QLabel nor a QAbstractButton and keeps its caption in title(), so
    // these frames cannot go through the table above.
    EXPECT_EQ(window->frameImport->title(), QStringLiteral("Import Menu:"));
    // This title and the next one include a file count, which has to read 0 at the start.
    EXPECT_EQ(window->frameFtpFilename->title(), QStringLiteral("Files in FTP Folder: 0"));
    EXPECT_EQ(window->frameFtpDownloadList->title(),
              QStringLiteral("Files Queued for Download: 0"));
    EXPECT_EQ(window->frameImportDemographics->title(), QStringLiteral("Author Profile"));
    EXPECT_EQ(window->frameSupportItems->title(), QStringLiteral("Support Items"));
    EXPECT_EQ(window->txtWavImportSubdirectory->text(), QStringLiteral("0"));
    // The trailing space is part of the expected title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora "));
}

// Checks places and parents together because geometry() is relative to the parent widget: the same
// numbers under another parent would put the control somewhere else on the screen.
TEST_F(MainWindowTest, ContainersHaveTheirSizesAndPlaces) {
    struct Case {
        // Taken from the window's members when the table is built, unlike the name lookups in the
        // other tests. The object name is then needed only for the failure message.
        QWidget* widget;
        int left, top, width, height; // twips
    };
    // The numbers depend on each other. framePlayer starts at 4200 and is 1575 high, so it ends at
    // 5775, the height of frameMainPlayer. frameFiles ends at 4215 and thus shares a strip of 15
    // twips with framePlayer. The four views repeat the size of frameFiles, so whichever one is
    // shown fills it. imageFaciaB, at 9600, is wider than its parent framePlayer at 9250, and Qt
    // clips the rest.
    const Case cases[] = {
        {window->frameMainPlayer, 0, 0, 9255, 5775},
        {window->frameFiles, 0, 0, 9255, 4215},
        {window->framePlayer, 0, 4200, 9250, 1575},
        {window->frameInQueue, 0, 0, 9255, 4215},
        {window->frameCompleted, 0, 0, 9255, 4215},
        {window->frameFtp, 0, 0, 9255, 4215},
        {window->frameImport, 0, 0, 9255, 4215},
        {window->frameExit, 0, 0, 9255, 5775},
        {window->frameSupportItems, 9480, 360, 5775, 2655},
        {window->MoviePlayer1, 9600, 0, 4395, 5505},
        {window->imageFaciaB, 0, 0, 9600, 1560},
        {window->StatusBar1, 0, 1260, 9255, 285},
        {window->txtFocus, 4560, 240, 375, 180},
        {window->shapeFrameExitBorder, 3120, 2160, 3255, 1095},
        {window->lblExit, 3240, 2280, 3075, 255},
        {window->cmdExitYes, 4200, 2760, 495, 330},
        {window->cmdExitNo, 4800, 2760, 495, 330},
        {window->cmdUploadTo[0], 1200, 3480, 1005, 280},
        {window->cmdUploadTo[1], 2300, 3480, 1005, 280},
        {window->comboUploadTo, 1200, 3800, 2415, 315},
    };
    for (const Case& c : cases) {
        // Each of the four values is converted by itself. The right edge is not converted from
        // left plus width, so any rounding has to happen in the window in the same way for the
        // rectangles to be equal.
        const QRect expected(TwipsToPixels(c.left), TwipsToPixels(c.top), TwipsToPixels(c.width),
                             TwipsToPixels(c.height));
        EXPECT_EQ(c.widget->geometry(), expected) << c.widget->objectName().toStdString();
    }
    // The views share one place inside the views area; the player panel and
    // the focus box are in the backdrop, the exit frame covers the window.
    EXPECT_EQ(window->frameInQueue->parentWidget(), window->frameFiles);
    // Sharing the parent frameFiles is what makes the equal coordinates of the views in the table
    // mean the same place.
    EXPECT_EQ(window->frameImport->parentWidget(), window->frameFiles);
    EXPECT_EQ(window->frameFiles->parentWidget(), window->frameMainPlayer);
    EXPECT_EQ(window->framePlayer->parentWidget(), window->frameMainPlayer);
    EXPECT_EQ(window->txtFocus->parentWidget(), window->frameMainPlayer);
    // frameExit is a sibling of frameMainPlayer and not its child. Both are at 0, 0 with a size of
    // 9255 by 5775, so the exit question can lie over the whole backdrop, and its visibility does
    // not depend on that of the backdrop.
    EXPECT_EQ(window->frameExit->parentWidget(), window->frameMainPlayer->parentWidget());
    EXPECT_EQ(window->imageFaciaB->parentWidget(), window->framePlayer);
}

// The Download view's controls at their places in their frames, in twips.
TEST_F(MainWindowTest, TheDownloadViewControlsStandAtTheirPlaces) {
    struct Case {
        const char* name;
        // The object name of the direct parent. The four coordinates below are relative to that
        // frame and not to the window.
        const char* frame;
        int left, top, width, height;
    };
    // Across frameFtp, the file list frame spans 120 to 4320, the two move buttons 4360 to 4855
    // and the download list frame starts at 4920, so a change to one width has to be weighed
    // against its neighbours. lblFtpParsing runs from 1440 to 2175 and lblFtpWait starts at 1920,
    // so these two labels overlap.
    const Case cases[] = {
        {"lblDownload", "frameFtp", 180, 40, 3615, 255},
        {"frameFtpConnectionStatus", "frameFtp", 0, 360, 9135, 735},
        {"lblFTPFolderName", "frameFtpConnectionStatus", 140, 40, 1815, 255},
        {"comboFtpServerNames", "frameFtpConnectionStatus", 120, 260, 2175, 315},
        {"UpDownFTPFolderRecall", "frameFtpConnectionStatus", 2280, 220, 255, 375},
        {"bConnect", "frameFtpConnectionStatus", 2640, 240, 1360, 340},
        {"eMessage", "frameFtpConnectionStatus", 4080, 260, 5055, 340},
        {"cmdFTPFolderNameDefaultSort", "frameFtp", 7800, 240, 1355, 280},
        {"frameFtpFilename", "frameFtp", 120, 1080, 4200, 3015},
        {"comboFtpFileTypesToList", "frameFtpFilename", 120, 240, 1935, 315},
        {"chkFtpIncludeBytesInFileList", "frameFtpFilename", 2160, 280, 975, 255},
        {"bList", "frameFtpFilename", 3180, 240, 855, 280},
        {"listFtpList", "frameFtpFilename", 120, 600, 3960, 2295},
        {"cmdFtpListToDownload", "frameFtp", 4360, 2400, 495, 600},
        {"cmdFtpDownloadToList", "frameFtp", 4360, 3120, 495, 600},
        {"frameFtpDownloadList", "frameFtp", 4920, 1080, 4200, 3015},
        {"bDownload", "frameFtpDownloadList", 130, 240, 980, 280},
        {"eByteCount", "frameFtpDownloadList", 1200, 240, 2895, 285},
        {"listFtpDownloadList", "frameFtpDownloadList", 120, 600, 3960, 2295},
        {"lblFtpParsing", "frameFtp", 2880, 1440, 3615, 735},
        {"lblFtpWait", "frameFtp", 2880, 1920, 3615, 735},
        {"listViewWorkarea", "frameFtp", 4920, 120, 3960, 2415},
        {"frameFtpSupport", "frameFtp", 7200, 960, 2775, 1335},
    };
    for (const Case& c : cases) {
        const QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        // Compared by name, so a control placed one level too deep or too high fails here even if
        // its rectangle has the right numbers.
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.frame) << c.name;
        const QRect expected(TwipsToPixels(c.left), TwipsToPixels(c.top), TwipsToPixels(c.width),
                             TwipsToPixels(c.height));
        EXPECT_EQ(w->geometry(), expected) << c.name;
    }
    // Default Sort reaches into the borderless folder frame: it lies over it
    // and takes the clicks there.
    const QRect sort = window->cmdFTPFolderNameDefaultSort->geometry();
    // In twips the button covers 240 to 520 from the top and the folder frame starts at 360, so
    // they share the band from 360 to 520. This is asserted first because the hit check below only
    // tells something about stacking if the two really overlap.
    ASSERT_TRUE(sort.intersects(window->frameFtpConnectionStatus->geometry()));
    // childAt returns the topmost child at a point. The point is the middle column and the last
    // pixel row of the button, which lies in the shared band; with the frame stacked above the
    // button, the result would be the frame or something in it.
    EXPECT_EQ(window->frameFtp->childAt(sort.center().x(), sort.bottom()),
              window->cmdFTPFolderNameDefaultSort);
}

TEST_F(MainWindowTest, TheDownloadSendToAndImportControlsCarryTheirTooltips) {
    // Neighbouring string literals are joined by the compiler with nothing between them, so the
    // space at a break has to stand inside one of the parts. A doubled backslash in the source is
    // a single one in the expected tip.
    const ToolTipCase cases[] = {
        {"comboFtpServerNames", "Select the FTP Folder to access"},
        {"UpDownFTPFolderRecall", "Change the position of the current FTP Folder Name (move it "
                                  "higher or lower in the FTP Folders list)"},
        {"bConnect",
         "Connect to log-in to the FTP Folder.  Disconect to log-out of the FTP Folder"},
        {"eMessage", "FTP Folder Status"},
        {"cmdFTPFolderNameDefaultSort", "Reset the FTP Folder list to the default sequence"},
        {"comboFtpFileTypesToList", "File type to show"},
        {"chkFtpIncludeBytesInFileList",
         "Uncheck for faster file listing and a chronological sort"},
        {"bList", "Refresh the list of files in the FTP Folder that meet the selected file type"},
        {"listFtpList",
         "Click one or more files to move them to the Files Queued for Download list"},
        {"cmdFtpListToDownload", "Move all files to the Files Queued for Download list"},
        {"cmdFtpDownloadToList", "Remove all files from the Files Queued for Download list"},
        {"bDownload", "Begin downloading the queued files.  Halt to stop downloading after the "
                      "current file has downloaded"},
        {"listFtpDownloadList",
         "Click one or more files to remove them from the Files Queued for Download list"},
        {"cmdUploadTo(0)", "Send the selected file to the selected FTP Folder"},
        {"cmdUploadTo(1)", "Copy the selected file to the selected FTP Folder"},
        {"comboUploadTo", "FTP Folder choices to Send or Copy dictations to.  These are "
                          "\"Parcelry\\Intake Path\\Velmora\" subfolders"},
        {"frameImport", "Import non-Ravelin Demographic formatted dictations from the "
                        "\"c:\\Kelmor\\Velmora\\Files\\ImportQueue\" folders"},
        {"chkImportSynchronize",
         "Check to link each of the 26 import directories with each of the corresponding 26 "
         "author profiles, respectively.  Uncheck to link every import directory with the first "
         "author profile only."},
        {"txtWavImportSubdirectory", "Select an import directory"},
        {"scrollImportWavSubDirectories", "Select an import directory"},
        {"cmdRefreshImportList", "Refresh the Import Work list"},
        {"cmdDeleteAllImportFile", "Delete all the displayed files"},
        {"comboAuthorLastName", "Select an author profile"},
        {"cmdSendAllImportFilesToQueue", "Apply the demographics to all of the displayed files "
                                         "and send them to the Available Work list"},
        {"cmdSendImportFileToQueue",
         "Apply the demographics to the selected file and send it to the Available Work list"},
        {"cmdDeleteOneImportFile", "Delete the selected file"},
        {"cmdPrintAvailableCompletedList(0)",
         "Note:  Set your Word Processor's Page Setup, Orientation, to Landscape mode"},
        {"cmdPrintAvailableCompletedList(1)",
         "Note:  Set your Word Processor's Page Setup, Orientation, to Landscape mode"},
    };
    ExpectToolTips(*window, cases);
}

TEST_F(MainWindowTest, TheCompletedActionsSortResetsAndSnapshotCarryTheirTooltips) {
    const ToolTipCase cases[] = {
        {"cmdMoveToQueue", "Move the selected file to the Available Work list"},
        {"cmdDeleteOneCompleted", "Delete the selected Completed file"},
        {"cmdDeleteAllCompleted", "Delete all the Completed files"},
        {"cmdResetAvailableWorkSort",
         "Reset the Available Work list sort to oldest work with highest priority first"},
        {"cmdResetCompletedWorkSort",
         "Reset the Completed Work list sort to oldest work with highest priority first"},
        {"cmdVideoSnapshot", "Save a snapshot of the current frame"},
    };
    ExpectToolTips(*window, cases);
}

// Describes the window directly after it is first shown, with the Available view in front and the
// playback buttons disabled. Showing a control and enabling it are separate states in Qt, and both
// are checked.
TEST_F(MainWindowTest, DesignVisibilityAndEnabledStates) {
    // isVisible() is true only when the widget and its ancestors are shown. Without this call the
    // EXPECT_TRUE lines would fail, and the EXPECT_FALSE lines would pass whatever the state of
    // the control.
    window->show();
    EXPECT_TRUE(window->frameInQueue->isVisible());
    EXPECT_FALSE(window->frameCompleted->isVisible());
    EXPECT_FALSE(window->frameFtp->isVisible());
    EXPECT_FALSE(window->frameImport->isVisible());
    EXPECT_FALSE(window->frameExit->isVisible());
    EXPECT_FALSE(window->frameSupportItems->isVisible());
    EXPECT_TRUE(window->MoviePlayer1->isVisible());
    EXPECT_FALSE(window->shapeeU2->isVisible());
    EXPECT_FALSE(window->shapeeW2->isVisible());
    EXPECT_TRUE(window->shapeFtp->isVisible());
    EXPECT_FALSE(window->lblFerrovantUserName->isVisible());
    EXPECT_FALSE(window->picOrrisaneBitMap->isVisible());
    // frameFtp is hidden at this point, so isVisible() would be false for anything inside it.
    // isVisibleTo asks whether the control would appear if frameFtp were shown, which tests the
    // control's own hidden state.
    EXPECT_FALSE(window->frameFtpSupport->isVisibleTo(window->frameFtp));
    EXPECT_FALSE(window->listViewWorkarea->isVisibleTo(window->frameFtp));
    EXPECT_FALSE(window->cmdImportCompleteSnipetStop->isVisible());
    // Hidden but enabled, in contrast to the buttons in the loop below: showing it is enough to
    // make it usable.
    EXPECT_TRUE(window->cmdImportCompleteSnipetStop->isEnabled());
    for (QPushButton* b :
         {window->cmdSkipBeg, window->cmdRewind, window->cmdStop, window->cmdPlay,
          window->cmdForward, window->cmdSkipEnd, window->cmdSpeedLower, window->cmdNormalSpeed,
          window->cmdSpeedHigher, window->cmdNormalBalance, window->cmdSkip, window->cmdSave,
          window->cmdComplete, window->cmdEditReference, window->cmdToolbox})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The focus box lies behind the views: it can take the focus unseen.
    EXPECT_TRUE(window->txtFocus->isVisible());
    // Both rectangles are relative to frameMainPlayer, so they can be compared directly. In twips
    // the box spans 4560 to 4935 across and 240 to 420 down, well inside the 9255 by 4215 of
    // frameFiles.
    EXPECT_TRUE(window->frameFiles->geometry().contains(window->txtFocus->geometry()));
    const QObjectList& order = window->frameMainPlayer->children();
    // Qt keeps child widgets in stacking order, the first at the bottom, so a lower index means
    // further back. A raise() or lower() call changes this order just as the order of creation
    // does.
    EXPECT_LT(order.indexOf(window->txtFocus), order.indexOf(window->frameFiles));
    // The wallpaper lies behind the other controls of the panel.
    EXPECT_EQ(window->framePlayer->children().indexOf(window->imageFaciaB), 0);
    // The lists have their columns.
    EXPECT_EQ(window->listViewInQueue->columnCount(), 15);
    EXPECT_EQ(window->listViewCompleted->columnCount(), 19);
    EXPECT_EQ(window->listViewImport->columnCount(), 3);
    EXPECT_EQ(window->StatusBar1->kPanels, 7);
}

// Walks the menu bar and then the File menu by position, so order, names and captions are all
// fixed. The names are those of the actions, which are separate objects from the menus they open.
TEST_F(MainWindowTest, MenusInOrderWithCaptionsAllEnabled) {
    const QList<QAction*> top = window->menuBar()->actions();
    const QStringList expectedNames = {"mnuFile",     "mnuViewQueue",  "mnuViewCompleted",
                                       "mnuViewFtp",  "mnuImportWork", "mnuStreamWork",
                                       "mnuDocuments"};
    // Runs parallel to the names above: entry i of both lists describes the same action. A new
    // menu needs an entry in each, at the same position.
    const QStringList expectedCaptions = {"File",   "Available", "Completed", "Download",
                                          "Import", "Stream",    "Documents"};
    // Stops the test on a different count, because the loop uses the index of one list to read the
    // others.
    ASSERT_EQ(top.size(), expectedNames.size());
    for (int i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i]->objectName(), expectedNames[i]);
        EXPECT_EQ(top[i]->text(), expectedCaptions[i]);
        EXPECT_TRUE(top[i]->isEnabled()) << expectedNames[i].toStdString();
        EXPECT_TRUE(top[i]->isVisible()) << expectedNames[i].toStdString();
    }
    const QList<QAction*> items = window->mnuFileMenu->actions();
    const QStringList itemNames = {"mnuCheckForUpdates", "mnuLineC", "mnuAbout", "mnuLineD",
                                   "mnuExit"};
    // "-" marks a separator, which shows no text beside its line.
    const QStringList itemCaptions = {"Check for Updates", "-", "About Velmora", "-",
                                      "Exit Velmora"};
    ASSERT_EQ(items.size(), itemNames.size());
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->objectName(), itemNames[i]);
        const bool separator = itemCaptions[i] == "-";
        // For entry 1 the caption is "-", so an empty text and a separator are expected; for entry
        // 0 it is "Check for Updates", so that text and an ordinary item are expected. Testing
        // both properties also catches an ordinary item whose text is just a dash.
        EXPECT_EQ(items[i]->text(), separator ? QString() : itemCaptions[i]);
        EXPECT_EQ(items[i]->isSeparator(), separator);
        EXPECT_TRUE(items[i]->isEnabled());
    }
}

// Covers the complete set of timers owned directly by the window, and which of them runs from the
// start.
TEST_F(MainWindowTest, TimersHaveTheirNamesAndIntervals) {
    struct Case {
        const char* name;
        // In milliseconds, the unit of QTimer. It can be read while the timer is stopped.
        int interval;
        bool active;
    };
    // Only tmrCheckIfHidden is expected to be running; the others have their interval set but wait
    // for a start.
    const Case cases[] = {{"tmrCheckIfHidden", 5000, true},
                          {"tmrGetAllJobs", 100, false},
                          {"tmrDeleteOldCompleted", 10000, false},
                          {"tmrWorkWaitingAlert", 5000, false},
                          {"TmrHIDRead", 50, false},
                          {"tmrSerialFootPedal", 50, false},
                          {"tmrRewindForward", 1500, false},
                          {"tmrPlaySnipet", 5000, false},
                          {"tmrKeepFileInUseDelay", 5000, false},
                          {"tmrFtpDownload", 55, false},
                          {"tmrFTPDisconnectDelay", 1000, false}};
    // An empty name matches any timer, so this counts them all and fails when one is added without
    // a row in the table. The search is limited to direct children because widgets inside the
    // window may own timers for their own use.
    EXPECT_EQ(window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size(),
              int(std::size(cases)));
    for (const Case& c : cases) {
        auto* timer = window->findChild<QTimer*>(QString::fromLatin1(c.name));
        ASSERT_NE(timer, nullptr) << c.name;
        EXPECT_EQ(timer->interval(), c.interval) << c.name;
        EXPECT_EQ(timer->isActive(), c.active) << c.name;
    }
    // The one-shot timers tick once.
    EXPECT_TRUE(window->tmrGetAllJobs->isSingleShot());
    EXPECT_TRUE(window->tmrKeepFileInUseDelay->isSingleShot());
    EXPECT_TRUE(window->tmrFTPDisconnectDelay->isSingleShot());
    // The contrast to the three above: this one keeps firing after each interval until it is
    // stopped.
    EXPECT_FALSE(window->tmrCheckIfHidden->isSingleShot());
}

} // namespace
} // namespace velmora::test

namespace velmora::test {
namespace {

// With VELMORA_GRAB_DIR set, saves a picture of the window with each view
// (and the exit question) for a look by eye; otherwise only checks that the
// window paints.
TEST_F(MainWindowTest, PaintsEachView) {
    // Slightly wider than the 9255 twips of the backdrop, and less than 9480 and 9600, the left
    // edges that the layout test gives for frameSupportItems and MoviePlayer1.
    window->SetWidthTwips(9330);
    window->show();
    // Empty both when the variable is unset and when it is set to nothing; in either case no file
    // is written.
    const QString dir = qEnvironmentVariable("VELMORA_GRAB_DIR");
    struct Shot {
        QWidget* view;
        // Becomes part of the file name, for example frmMain-available.png.
        const char* name;
    };
    const Shot shots[] = {{window->frameInQueue, "available"},
                          {window->frameCompleted, "completed"},
                          {window->frameFtp, "download"},
                          {window->frameImport, "import"}};
    for (const Shot& shot : shots) {
        // Exactly one view is left visible per round, since they all occupy the same place. In the
        // second round, frameCompleted is shown and the other three are hidden. The casts give the
        // braced list a single element type, which the range-based for needs.
        for (QWidget* v :
             {static_cast<QWidget*>(window->frameInQueue),
              static_cast<QWidget*>(window->frameCompleted),
              static_cast<QWidget*>(window->frameFtp), static_cast<QWidget*>(window->frameImport)})
            v->setVisible(v == shot.view);
        // Renders the window with its children into a pixmap. Hidden children are left out, so the
        // visibility has to be set before this call.
        const QPixmap picture = window->grab();
        EXPECT_FALSE(picture.isNull());
        // The directory has to exist already, as save does not create it. Files from an earlier
        // run with the same names are replaced.
        if (!dir.isEmpty()) picture.save(dir + "/frmMain-" + shot.name + ".png");
    }
    // Comes after the loop, so the Import view from the last round is still the one shown behind
    // the exit frame.
    window->frameExit->show();
    const QPixmap exitPicture = window->grab();
    if (!dir.isEmpty()) exitPicture.save(dir + "/frmMain-exit.png");
}

} // namespace
} // namespace velmora::test
