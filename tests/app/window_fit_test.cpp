// Every window of the program as it shows itself, on this machine's fonts:
// each visible control holds its text, and no two visible controls of one
// parent lie over each other unless their places are meant to.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <set>
#include <utility>

#include "app/main_window_load.h"
#include "config/ui/frm_configuration.h"
#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "shell/about_box_window.h"
#include "shell/init_splash_window.h"
#include "shell/status_panel_bar.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// Pairs of controls of one parent whose places overlap by design.
const std::set<std::pair<QString, QString>>& OverlapsByDesign() {
    static const std::set<std::pair<QString, QString>> pairs = [] {
        const char* const names[][2] = {
            // Progress texts lie behind their lists; a refresh hides the list.
            {"lblAutoRefreshQueueList1", "listViewInQueue"},
            {"lblAutoRefreshQueueList2", "listViewInQueue"},
            {"lblRefreshing1", "listViewCompleted"},
            {"lblRefreshing2", "listViewCompleted"},
            {"lblRefreshingImportList1", "listViewImport"},
            {"lblRefreshingImportList2", "listViewImport"},
            // The Download view: the folder heading's box reaches into its
            // combo's top edge, its text keeps to the top; Default Sort
            // reaches into the empty right end of the borderless folder frame.
            {"lblFTPFolderName", "comboFtpServerNames"},
            {"cmdFTPFolderNameDefaultSort", "frameFtpConnectionStatus"},
            // The cross-reference combos lie under their name boxes.
            {"comboWorkXRefNumericSorter", "txtWorkXRefNumericSorter"},
            {"comboDeptCrossRef", "txtDeptXRef"},
            {"comboWorkCrossRef", "txtWorkXRef"},
            // The focus boxes hide behind the views, the player panel of
            // the mini-player, the tabs and the splash's logo.
            {"txtFocus", "frameFiles"},
            {"txtFocus", "framePlayer"},
            {"txtFocus", "tabConfiguration"},
            {"txtSetFocus", "picVelmora"},
            // The exit question covers the whole window.
            {"frameExit", "frameMainPlayer"},
            // The pedal picture: each side lamp carries its pedal's name; the
            // auto-backspace, wind and prompt check boxes reach into their
            // sliders' frames' lower edge.
            {"ShapeLeftPedal", "lblLeftPedal"},
            {"ShapeRightPedal", "lblRightPedal"},
            {"sliderABS", "chkAutoBackspaceHalfStep"},
            {"sliderWindIncrement", "chkAccelerateWindIncrement"},
            {"sldPromptVol", "chkAudioPrompts"},
        };
        std::set<std::pair<QString, QString>> set;
        for (const auto& p : names) {
            set.insert({QLatin1String(p[0]), QLatin1String(p[1])});
            set.insert({QLatin1String(p[1]), QLatin1String(p[0])});
        }
        return set;
    }();
    return pairs;
}

// Backdrops: drawn behind every sibling by design.
bool IsBackdrop(const QWidget* w) {
    // The wallpaper, the exit question's border, the splash's message
    // outline, the centre pedal lamp and the light-yellow band the filter
    // name's controls sit in.
    static const QStringList names = {
        QStringLiteral("imageFaciaB"), QStringLiteral("ShapeCenterPedal"),
        QStringLiteral("frameWorkFilterName"), QStringLiteral("shapeFrameExitBorder"),
        QStringLiteral("shapeStartupMessage")};
    return names.contains(w->objectName());
}

// The program's own controls: every one carries its name; Qt's inner parts
// of a list, combo or spin box carry none or a "qt_" one.
bool IsControl(const QWidget* w) {
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

QString Shown(QString text) {
    // A single "&" marks the access key and is not drawn.
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(u'&');
    text.replace(QChar(0x1), u'&');
    return text;
}

class FitChecker {
  public:
    explicit FitChecker(QString where) : where_(std::move(where)) {}

    void Check(QWidget* top) {
        QList<QWidget*> controls;
        for (QWidget* w : top->findChildren<QWidget*>())
            if (IsControl(w) && w->window() == top && w->isVisibleTo(top) && Inside(w, top))
                controls << w;
        for (QWidget* w : controls) {
            CheckText(w);
            CheckInsideParent(w);
        }
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
                CheckOverlap(controls[i], controls[j]);
    }
    const QStringList& findings() const { return findings_; }

  private:
    // A control outside its parent's area (the video area left of the
    // narrow window) is not seen at all.
    static bool Inside(const QWidget* w, const QWidget* top) {
        for (const QWidget* c = w; c != top; c = c->parentWidget())
            if (!c->geometry().intersects(c->parentWidget()->rect())) return false;
        return true;
    }
    void Add(const QWidget* w, const QString& what) {
        findings_ << QStringLiteral("%1: %2 %3").arg(where_, w->objectName(), what);
    }
    void Wider(const QWidget* w, const QString& text, int need, int room) {
        if (need > room)
            Add(w, QStringLiteral("cuts \"%1\" (needs %2 px, has %3; %4)")
                       .arg(text)
                       .arg(need)
                       .arg(room)
                       .arg(w->font().toString()));
    }

    void CheckInsideParent(QWidget* w) {
        // The wallpaper is stretched past the panel; the mini-player shows
        // only the player panel of the window's backdrop.
        if (IsBackdrop(w) || w->objectName() == QLatin1String("frameMainPlayer")) return;
        if (!w->parentWidget()->rect().contains(w->geometry()))
            Add(w, QStringLiteral("is cut by its parent %1").arg(w->parentWidget()->objectName()));
    }

    void CheckOverlap(QWidget* a, QWidget* b) {
        if (a->parentWidget() != b->parentWidget() || IsBackdrop(a) || IsBackdrop(b)) return;
        const QRect common = a->geometry().intersected(b->geometry());
        // One pixel is the rounding of places given in twips (15 to the pixel).
        if (common.width() <= 1 || common.height() <= 1) return;
        if (OverlapsByDesign().count({a->objectName(), b->objectName()})) return;
        if (OneSeenOverTheOther(a, b)) return;
        Add(a, QStringLiteral("lies over %1").arg(b->objectName()));
    }

    // The preview's Stop lies exactly over the transport Stop, above it:
    // where both are shown one Stop is seen.
    static bool OneSeenOverTheOther(const QWidget* a, const QWidget* b) {
        const QWidget* under = a->objectName() == QLatin1String("cmdStop") ? a : b;
        const QWidget* over = under == a ? b : a;
        if (under->objectName() != QLatin1String("cmdStop") ||
            over->objectName() != QLatin1String("cmdImportCompleteSnipetStop"))
            return false;
        const QObjectList& stack = under->parentWidget()->children();
        return under->geometry() == over->geometry() && stack.indexOf(over) > stack.indexOf(under);
    }

    void CheckText(QWidget* w) {
        const QFontMetrics fm(w->font());
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            Wider(w, check->text(), check->sizeHint().width(), check->width());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            Wider(w, radio->text(), radio->sizeHint().width(), radio->width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Three pixels either side for the border and the focus frame.
            const QString text = Shown(button->text());
            if (!text.isEmpty()) Wider(w, text, fm.horizontalAdvance(text) + 6, button->width());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            CheckLabel(label, fm);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            const QString title = Shown(group->title());
            if (!title.isEmpty()) Wider(w, title, fm.horizontalAdvance(title) + 8, group->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            Wider(w, combo->currentText(), fm.horizontalAdvance(combo->currentText()),
                  field.width());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QFontMetrics tabFont(tabs->font());
                Wider(w, tabs->tabText(i), tabFont.horizontalAdvance(tabs->tabText(i)) + 8,
                      tabs->tabRect(i).width());
            }
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            CheckList(tree);
        } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
            CheckBox(box);
        }
    }

    // A box shows its whole text without scrolling it: the part the user
    // reads when the box is entered is the part shown when it is not. A
    // password's dots are not read.
    void CheckBox(QLineEdit* box) {
        if (box->text().isEmpty() || box->echoMode() != QLineEdit::Normal) return;
        // As the box sets its own style option up.
        QStyleOptionFrame option;
        option.initFrom(box);
        option.lineWidth =
            box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box)
                            : 0;
        option.state |= QStyle::State_Sunken;
        const QRect field = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
        const QMargins margins = box->textMargins();
        // The edit keeps two pixels either side of its text.
        const int room = field.width() - margins.left() - margins.right() - 2 * 2;
        Wider(box, box->text(), QFontMetrics(box->font()).horizontalAdvance(box->text()), room);
    }

    void CheckLabel(QLabel* label, const QFontMetrics& fm) {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull()) return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        if (label->wordWrap()) {
            const QRect needed =
                fm.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, text);
            if (needed.height() > room.height())
                Add(label, QStringLiteral("wraps \"%1\" past its foot (needs %2 px, has %3)")
                               .arg(text)
                               .arg(needed.height())
                               .arg(room.height()));
            return;
        }
        const QSize needed = fm.size(0, text);
        Wider(label, text, needed.width(), room.width());
        if (needed.height() > room.height() && label->height() > 0)
            Add(label, QStringLiteral("cuts \"%1\" at its foot (needs %2 px, has %3)")
                           .arg(text)
                           .arg(needed.height())
                           .arg(room.height()));
    }

    // Headings with the style's margins, cells with the view's text margins.
    void CheckList(QTreeWidget* tree) {
        QHeaderView* header = tree->header();
        const int headingMargin =
            tree->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int cellMargin =
            tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        const QFontMetrics headingFont(header->font());
        const QFontMetrics cellFont(tree->font());
        for (int c = 0; c < tree->columnCount(); ++c) {
            const int width = tree->columnWidth(c);
            if (tree->isColumnHidden(c) || width <= 0) continue;
            const QString heading = tree->headerItem()->text(c);
            const QString column = QStringLiteral("[%1 \"%2\"]").arg(c + 1).arg(heading);
            if (header->isVisible() && !heading.isEmpty())
                Wider(tree, column + QStringLiteral(" heading ") + heading,
                      headingFont.horizontalAdvance(heading) + 2 * headingMargin, width);
            // The cross-reference names are the user's, of any length: the
            // user widens those columns and the exit keeps their widths.
            if (heading == QLatin1String("Dept") || heading == QLatin1String("Work")) continue;
            for (int r = 0; r < tree->topLevelItemCount(); ++r) {
                const QString cell = tree->topLevelItem(r)->text(c);
                if (cell.isEmpty()) continue;
                Wider(tree, column + QStringLiteral(" row %1 ").arg(r + 1) + cell,
                      cellFont.horizontalAdvance(cell) + 2 * cellMargin, width);
            }
        }
    }

    QString where_;
    QStringList findings_;
};

QStringList Findings(QWidget* top, const QString& where) {
    QCoreApplication::processEvents();
    FitChecker checker(where);
    checker.Check(top);
    return checker.findings();
}

// Three dictations of different departments and work types (the names the
// shipped cross references give are long), one of them a priority.
QString Dictation(int number, int dept, int work, const QString& reference, const QString& pri) {
    return QStringLiteral("%1 0 Ann-Other 12 1 15 2024 9 30 0 %2 0 %3 %4 0 %5_.wav")
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(dept)
        .arg(work)
        .arg(reference, pri);
}

class WindowFitTest : public LoadedJobWindowTest {
  protected:
    void SetUp() override {
        LoadedJobWindowTest::SetUp();
        if (HasFatalFailure()) return;
        services->player->OpenPlayerEngine();
        dictations = {Dictation(1, 1, 3, QStringLiteral("R1"), QStringLiteral("0")),
                      Dictation(2, 5, 6, QStringLiteral("Claim-4471"), QStringLiteral("P")),
                      Dictation(3, 7, 1, QStringLiteral("X"), QStringLiteral("0"))};
        for (const QString& name : dictations) {
            WriteSineWav(state().ActiveSourceFolder + name, 8000, 4000);
            MakeOld(state().ActiveSourceFolder + name);
        }
    }
    QStringList dictations;
};

// The splash, the main window's views with a dictation chosen, the exit
// question, every page of the settings dialog and the About box.
TEST_F(WindowFitTest, EveryWindowHoldsItsTextsAndKeepsItsControlsApart) {
    QStringList findings;
    // The program as it stands after its first refresh.
    window->show();
    window->tmrGetAllJobs->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->tmrGetAllJobs->isActive(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().ListRefreshInProgress; }));
    ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 3);
    findings << Findings(window.get(), QStringLiteral("Available"));
    // Each row chosen: its fields in the status bar.
    for (int row = 0; row < 3; ++row) {
        QTreeWidgetItem* item = window->listViewInQueue->topLevelItem(row);
        window->listViewInQueue->setCurrentItem(item);
        emit window->listViewInQueue->itemClicked(item, 2);
        QCoreApplication::processEvents();
        ASSERT_FALSE(window->StatusBar1->PanelText(1).isEmpty());
        findings << Findings(window.get(), QStringLiteral("Available, row %1 chosen").arg(row + 1));
    }

    // One dictation completed, so the Completed list has a row.
    ASSERT_TRUE(window->cmdPlay->isEnabled());
    window->cmdPlay->click();
    ASSERT_TRUE(state().JobStarted);
    findings << Findings(window.get(), QStringLiteral("playing"));
    emit window->cmdComplete->clicked();
    ASSERT_FALSE(state().JobStarted);
    ChooseMenuCommand(window->mnuViewCompleted);
    ASSERT_GE(window->listViewCompleted->topLevelItemCount(), 1);
    findings << Findings(window.get(), QStringLiteral("Completed"));
    ChooseMenuCommand(window->mnuViewFtp);
    ASSERT_TRUE(window->frameFtp->isVisible());
    findings << Findings(window.get(), QStringLiteral("Download"));
    // No menu shows the Import view; the automatic import works in it.
    window->frameFtp->hide();
    window->frameImport->show();
    findings << Findings(window.get(), QStringLiteral("Import"));
    window->frameImport->hide();
    ChooseMenuCommand(window->mnuViewQueue);
    ASSERT_TRUE(window->frameInQueue->isVisible());
    findings << Findings(window.get(), QStringLiteral("Available again"));
    Exit();
    ChooseMenuCommand(window->mnuExit);
    ASSERT_TRUE(window->frameExit->isVisible());
    findings << Findings(window.get(), QStringLiteral("exit question"));
    window->cmdExitNo->click();

    frmConfiguration& dialog = *services->configuration;
    window->cmdToolbox->setEnabled(true);
    window->cmdToolbox->click();
    ASSERT_TRUE(dialog.isVisible());
    for (int tab = 0; tab < dialog.tabConfiguration->count(); ++tab) {
        dialog.tabConfiguration->setCurrentIndex(tab);
        findings << Findings(&dialog,
                             QStringLiteral("settings, ") + dialog.tabConfiguration->tabText(tab));
    }
    dialog.tabConfiguration->setCurrentIndex(0);

    AboutBoxWindow* about = ShowAboutBox(settings(), state(), dialogs, shell, window.get());
    ASSERT_NE(about, nullptr);
    about->OnActivate();
    findings << Findings(about, QStringLiteral("About"));
    about->close();

    // Last: the splash's load closes the settings database the window reads.
    {
        InitSplashWindow splash(programFolder, state(), context->database, clock, dialogs, shell);
        splash.showMainWindow = [] {};
        splash.endProgram = [] {};
        ASSERT_EQ(splash.Load(), InitSplashWindow::LoadResult::Show);
        splash.show();
        findings << Findings(&splash, QStringLiteral("splash"));
    }

    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}

} // namespace
} // namespace velmora::test
