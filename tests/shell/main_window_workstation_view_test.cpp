/*
 * Runs the workstation start against the fixture's main window and checks what its widgets then
 * show: list columns and headings, branding, video layout and user name. Each test fills in the
 * settings, state or shell first and calls Start() afterwards, because the start works from the
 * values it finds at that moment. Positions and widths that must survive the start are read before
 * it.
 */
#include "shell/main_window_workstation_view.h"

#include "platform/media/movie_player.h"
#include "shell/twips.h"
#include "startup/workstation_init.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "main_window_fixture.h"

using namespace velmora;

namespace {

class WorkstationOnMainWindowTest : public velmora::test::MainWindowTest {
  protected:
    void Start() {
        MediaOutputs outputs;
        outputs.audio = QStringLiteral("null");
        outputs.video = QStringLiteral("null");
        player = std::make_unique<MoviePlayer>(outputs);
        view = std::make_unique<MainWindowWorkstationView>(*window, player.get());
        // Both callbacks are set before InitializeWorkstation runs, so that calls made during the
        // start are recorded.
        view->loadSettingsDialog = [this] { ++dialogLoads; };
        view->setUserNameBoxEnabled = [this](bool on) { nameBoxEnabled = on; };
        InitializeWorkstation(programFolder, state(), settings(), database(), clock, dialogs, shell,
                              *view);
    }

    // Declared before the view, which holds a raw pointer to it: members are destroyed in reverse
    // order, so the view goes first.
    std::unique_ptr<MoviePlayer> player;
    std::unique_ptr<MainWindowWorkstationView> view;
    int dialogLoads = 0;
    // Empty until the callback runs, so comparing it with true or false also fails when the start
    // never sets the box.
    std::optional<bool> nameBoxEnabled;
};

TEST_F(WorkstationOnMainWindowTest, StoredWidthsReferenceHeadingAndBranding) {
    // Three kinds of stored width: "1200" is taken as twips and converted, "abc" gives 0, and the
    // empty text further down keeps the column's present width.
    settings().SavedWidthQ = QStringLiteral("1200");
    settings().AuthorWidthQ = QStringLiteral("abc");
    settings().SubjectHeading = QStringLiteral("MRN");
    settings().OEMLogo = QStringLiteral("QRT");
    const int authorIdWidth = window->listViewInQueue->header()->sectionSize(3);
    settings().AuthorIDWidthQ = QString();

    Start();

    QHeaderView* q = window->listViewInQueue->header();
    EXPECT_EQ(window->listViewInQueue->columnCount(), 15);
    EXPECT_EQ(window->listViewCompleted->columnCount(), 19);
    EXPECT_EQ(window->listViewImport->columnCount(), 3);
    EXPECT_EQ(q->sectionSize(1), TwipsToPixels(1200));
    EXPECT_EQ(q->sectionSize(2), 0);
    EXPECT_EQ(q->sectionSize(3), authorIdWidth);
    EXPECT_EQ(q->sectionSize(11), 0);
    EXPECT_EQ(window->listViewInQueue->headerItem()->text(6), "MRN");
    EXPECT_EQ(window->listViewCompleted->headerItem()->text(6), "MRN");
    EXPECT_EQ(window->listViewCompleted->headerItem()->text(11), "Transcriptionist");
    EXPECT_EQ(window->cmdEditReference->text(), "MRN");
    // isVisibleTo ignores whether the window itself is on screen; isVisible would be false while
    // it is not shown.
    EXPECT_TRUE(window->picOrrisaneBitMap->isVisibleTo(window.get()));
    EXPECT_TRUE(window->lblOrrisaneName->isVisibleTo(window.get()));
    EXPECT_EQ(window->windowTitle(), state().ProductTitle);
    EXPECT_EQ(dialogLoads, 1);
    EXPECT_EQ(nameBoxEnabled, std::optional<bool>(true));
}

TEST_F(WorkstationOnMainWindowTest, VideoLayoutFollowsTheStoredFlag) {
    const QPoint designVideo = window->MoviePlayer1->pos();
    const QPoint designSize = window->cmdVideoSize->pos();
    settings().LargeVideoFlag = false;
    Start();
    EXPECT_EQ(window->cmdVideoSize->text(), "Enlarge");
    EXPECT_EQ(player->VideoScaleX(), 130);
    EXPECT_EQ(window->MoviePlayer1->pos(), designVideo);
    EXPECT_EQ(window->cmdVideoSize->pos(), designSize);

    // A second start on the same window and view must move the controls from the small layout to
    // the large one.
    settings().LargeVideoFlag = true;
    InitializeWorkstation(programFolder, state(), settings(), database(), clock, dialogs, shell,
                          *view);
    EXPECT_EQ(window->cmdVideoSize->text(), "Shrink");
    EXPECT_EQ(player->VideoScaleX(), 330);
    EXPECT_EQ(window->MoviePlayer1->pos(), QPoint(TwipsToPixels(9500), TwipsToPixels(-240)));
    // Only x changes here; y stays as designed.
    EXPECT_EQ(window->cmdVideoSize->pos(), QPoint(TwipsToPixels(10900), designSize.y()));
    EXPECT_EQ(window->cmdVideoSnapshot->x(), TwipsToPixels(12040));
}

TEST_F(WorkstationOnMainWindowTest, CustomerEditionShowsTheUser) {
    state().FerrovantEdition = true;
    settings().UseWindowsUserForTranName = true;
    shell.userName = QStringLiteral("Front Desk.2-North West");
    Start();
    EXPECT_TRUE(window->lblFerrovantUserName->isVisibleTo(window.get()));
    // Spaces, the dot and the hyphen are dropped, giving "FrontDesk2NorthWest", and the first 12
    // characters remain.
    EXPECT_EQ(window->lblFerrovantUserName->text(), "User: FrontDesk2No");
    EXPECT_EQ(nameBoxEnabled, std::optional<bool>(false));
}

} // namespace
