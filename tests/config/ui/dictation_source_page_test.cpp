// The DICTATION SOURCE page in the loaded dialog: the path checks as the
// user types or pastes, the descriptions reaching the WORK FILTERS source
// combo, Browse, "--->", "Default", and the boxes that no page shows.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "config/ui/pages/dictation_source_page.h"
#include "config/ui/pages/work_filters_page.h"
#include "platform/core/paths.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

// What the user's paste does: the new text, and the box's edit signal.
void Paste(QLineEdit* box, const QString& text) {
    // QLineEdit::setText emits textChanged but not textEdited, so the signal is emitted by hand
    // below. Without it, handling tied to the user's edits would not run.
    box->setText(text);
    emit box->textEdited(text);
}

// Other takes every colour that is not exactly one of the two, so an unpainted or differently
// tinted box fails the comparison instead of passing as the nearer shade.
enum class Shade { Green, Red, Other };
Shade ShadeOf(QLineEdit* box) {
    const QImage picture = box->grab().toImage();
    // The sample lies four pixels in from the right edge at half height, clear of the frame and of
    // short left-aligned text. A text long enough to reach that spot could put a glyph pixel here
    // and give Other.
    const QColor c = picture.pixelColor(picture.width() - 4, picture.height() / 2);
    if (c == QColor(192, 255, 192)) return Shade::Green;
    if (c == QColor(255, 192, 192)) return Shade::Red;
    return Shade::Other;
}

// The helpers look everything up through the fixture at each call, so they follow the dialog and
// program folder of the running test. They need the dialog to exist already.
class DictationSourcePageTest : public ToolboxTest {
  protected:
    DictationSourcePage& page() { return *dialog->dictationSource; }
    QString inQueue() const { return QDir::toNativeSeparators(programFolder + "/Files/InQueue"); }
    // The count covers every box shown since the test began. A caller checking a single step must
    // take the count before it and compare the difference.
    qsizetype Refusals(const QString& title) const {
        qsizetype n = 0;
        for (const auto& box : dialogs.shown())
            if (box.title == title) ++n;
        return n;
    }
};

// All rows run on one open page, one after another, so a box may still hold what an earlier row
// left there. Each row checks five results together: text, setting, refusal, colour and
// FolderFound.
TEST_F(DictationSourcePageTest, APastedPathIsCheckedDefaultedRefusedAndColoured) {
    // Green needs a folder that exists, so both folders are made before the page checks anything.
    // "Gone" is deliberately never made, which is why its row ends red.
    ASSERT_TRUE(QDir().mkpath(programFolder + "/Files/InQueue"));
    ASSERT_TRUE(QDir().mkpath(drive.Path("Pool")));
    OpenToolbox();
    // The setting names run one behind the source numbers: Source 1 is InQueuePath, Source 2 is
    // InQueuePathPool1, and Source 4 is InQueuePathPool3. The array is indexed by source - 1, the
    // same as the boxes.
    const QString* fields[] = {&settings().InQueuePath, &settings().InQueuePathPool1,
                               &settings().InQueuePathPool2, &settings().InQueuePathPool3};
    // An emptied box takes its default without a message, while the program folder is replaced by
    // the InQueue folder with one. Any other path stays as typed, and its existence decides only
    // the colour.
    const struct {
        const char* name;
        int source;
        QString typed;
        QString shown;
        bool refused;
        Shade shade;
    } cases[] = {
        {"emptied source 1", 1, "", inQueue(), false, Shade::Green},
        {"emptied source 2", 2, "", "C:\\Kelmor\\Mirotan\\Dictation Files", false, Shade::Red},
        {"program folder", 1, programFolder, inQueue(), true, Shade::Green},
        {"program folder with separator", 3, programFolder + "/", inQueue(), true, Shade::Green},
        // Letter case counts: another folder here, which does not exist.
        {"program folder in capitals", 4, programFolder.toUpper(), programFolder.toUpper(), false,
         Shade::Red},
        {"stored drive form", 2, "c:\\Kelmor\\Velmora\\", inQueue(), true, Shade::Green},
        {"stored drive form in other case", 2, "c:\\kelmor\\VELMORA\\", "c:\\kelmor\\VELMORA\\",
         false, Shade::Red},
        {"missing", 3, drive.Path("Gone"), drive.Path("Gone"), false, Shade::Red},
        {"existing", 4, drive.Path("Pool"), drive.Path("Pool"), false, Shade::Green},
    };
    for (const auto& c : cases) {
        QLineEdit* box = page().txtPath[c.source - 1];
        // The count is taken again for each row because the list of shown boxes keeps growing.
        // After "program folder" it is one higher, and after "missing" it is unchanged.
        const qsizetype before = Refusals("Velmora - Dictation File Paths");
        Paste(box, c.typed);
        EXPECT_EQ(box->text(), c.shown) << c.name;
        EXPECT_EQ(*fields[c.source - 1], c.shown) << c.name;
        EXPECT_EQ(Refusals("Velmora - Dictation File Paths"), before + (c.refused ? 1 : 0))
            << c.name;
        EXPECT_EQ(ShadeOf(box), c.shade) << c.name;
        // FolderFound holds the result of the latest check, so it has to be read before the next
        // row pastes into another box.
        EXPECT_EQ(page().FolderFound, c.shade == Shade::Green) << c.name;
    }
    // The last refusal came from the "stored drive form" row, since the rows after it are
    // accepted. The text typed there was c:\Kelmor\Velmora\, yet the message names the real
    // program folder it stands for.
    EXPECT_EQ(dialogs.shown().last().text,
              "The path may not be set to " + QDir::toNativeSeparators(programFolder));
    EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::None);
    // The folders reach the run only when the dialog closes.
    dialog->mnuClose->trigger();
    // The last row for Source 4 left "Pool" in its box. The run-time folder gains a closing slash,
    // while the stored field keeps the path without one.
    EXPECT_EQ(state().SourceFolder4, drive.Path("Pool") + "/");
    EXPECT_EQ(StoredField("InQueuePathPool3"), drive.Path("Pool"));
}

// A new description has to reach the combo's entry without moving the selection, because a moved
// selection would also switch the folder in use.
TEST_F(DictationSourcePageTest, ADescriptionChangeKeepsTheFiltersSourceByItsPosition) {
    OpenToolbox();
    // The choice counts from 0, so "2" means the third source. That is the source renamed below,
    // which makes the selected entry itself the one that changes.
    window->txtFilterPoolPathChoice->setText("2");
    QComboBox* combo = dialog->workFilters->comboFilterPoolPath;
    // The folder is remembered before the edit so that a selection lost and restored along the way
    // would show up if it left another source active.
    const QString sourceBefore = state().ActiveSourceFolder;
    // Index 2 is Source 3, whose description is stored as InQueuePathPool2Name.
    Paste(page().txtPathName[2], "Night Shift");
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->currentText(), "Night Shift");
    EXPECT_EQ(combo->itemText(0), settings().InQueuePathName);
    EXPECT_EQ(settings().InQueuePathPool2Name, "Night Shift");
    EXPECT_EQ(state().ActiveSourceFolder, sourceBefore);
}

TEST_F(DictationSourcePageTest, DefaultGivesEachSourceItsPathAndDescription) {
    OpenToolbox();
    // Position 1 is selected first, so the later check of the index proves that four description
    // changes in a row leave the selection alone.
    window->txtFilterPoolPathChoice->setText("1");
    // Every description is first made different from its default. Otherwise a button that wrote no
    // description could pass unnoticed.
    for (QLineEdit* box : page().txtPathName)
        Paste(box, "x");
    for (int source : {1, 2, 3, 4})
        page().cmdPathDefault[source - 1]->click();
    EXPECT_EQ(page().txtPath[0]->text(), inQueue());
    EXPECT_EQ(page().txtPath[1]->text(), "C:\\Kelmor\\Mirotan\\Dictation Files");
    EXPECT_EQ(settings().InQueuePathPool3, inQueue());
    QComboBox* combo = dialog->workFilters->comboFilterPoolPath;
    // The four entries are gathered into one list so that a failure shows the whole combo,
    // including entries that ended up in the wrong place.
    const QStringList shown = {combo->itemText(0), combo->itemText(1), combo->itemText(2),
                               combo->itemText(3)};
    EXPECT_EQ(shown, (QStringList{"Velmora InQueue Folder", "Mirotan Dictation Files Folder",
                                  "Velmora InQueue Folder", "Velmora InQueue Folder"}));
    EXPECT_EQ(combo->currentIndex(), 1);
}

// Each "Default" names its default as the settings store it; the stored form
// of Sources 1, 3 and 4 is the folder the button writes, this program's own.
TEST_F(DictationSourcePageTest, EachDefaultButtonNamesItsDefaultAsStored) {
    OpenToolbox();
    // The quotation marks belong to the expected tooltip text; the Mirotan tip carries its own in
    // the same way.
    const QString inQueueStored = "\"C:\\Kelmor\\Velmora\\Files\\InQueue\"";
    const QString tips[] = {
        "Set this path to its default, " + inQueueStored,
        "Set this path to its default, \"C:\\Kelmor\\Mirotan\\Dictation Files\"",
        "Set this path to its default, " + inQueueStored,
        "Set this path to its default, " + inQueueStored,
    };
    // Both sides become std::string so that a failed comparison prints readable text.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(page().cmdPathDefault[k]->toolTip().toStdString(), tips[k].toStdString())
            << "Source " << k + 1;
    // This ties the tooltip to the button: the stored form, once mapped, is the same folder the
    // button writes. MapStoredPath answers with forward slashes, so the expected side is converted
    // to match.
    EXPECT_EQ(Paths::MapStoredPath("C:\\Kelmor\\Velmora\\Files\\InQueue"),
              QDir::fromNativeSeparators(inQueue()));
}

TEST_F(DictationSourcePageTest, TheBrowsedFolderIsWhatTheArrowTakesButNeverTheProgramFolder) {
    // mkpath also makes the parent "Work". The space in "Pool 2" checks that the path passes
    // through browsing and the arrow in one piece.
    ASSERT_TRUE(QDir().mkpath(drive.Path("Work/Pool 2")));
    // The folder dialog, answered from a script.
    QList<std::optional<QString>> answers;
    // Each call notes the folder it was asked to start in, which shows what the page regarded as
    // its open folder at that moment.
    QStringList starts;
    // The replacement captures local variables by reference, so it may be called only while this
    // test body runs. When the script is used up it answers as a cancel does.
    page().chooseFolder = [&](const QString& title, const QString& start) {
        EXPECT_EQ(title, "Velmora - Browse To Path");
        starts << start;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    };
    OpenToolbox();
    const QString before = page().txtPath[1]->text();
    // Cancelling the folder dialog keeps the folder open before.
    answers << std::nullopt;
    page().cmdBrowse->click();
    EXPECT_EQ(page().Dir1->text(), QDir::toNativeSeparators(drive.Root()));

    // Browsing to the program folder is not refused in itself. The refusal comes when the arrow
    // tries to put that folder into a source box, and the box then keeps its earlier text.
    answers << programFolder;
    page().cmdBrowse->click();
    // The second call starts at the drive's root, which confirms that the cancelled first one left
    // the open folder alone.
    EXPECT_EQ(starts.last(), QDir::toNativeSeparators(drive.Root()));
    page().cmdSetPath[1]->click();
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Dictation File Paths");
    EXPECT_EQ(page().txtPath[1]->text(), before);

    answers << drive.Path("Work/Pool 2");
    page().cmdBrowse->click();
    EXPECT_EQ(page().BrowsedFolder(), QDir::toNativeSeparators(drive.Path("Work/Pool 2")));
    // The arrow takes the browsed folder through the same check as typing does, so the box, the
    // setting and the colour all have to follow.
    page().cmdSetPath[1]->click();
    EXPECT_EQ(page().txtPath[1]->text(), QDir::toNativeSeparators(drive.Path("Work/Pool 2")));
    EXPECT_EQ(settings().InQueuePathPool1, QDir::toNativeSeparators(drive.Path("Work/Pool 2")));
    EXPECT_EQ(ShadeOf(page().txtPath[1]), Shade::Green);
}

// The dialog's load fills the boxes from the stored row, and each box's
// change handling runs once then.
TEST_F(DictationSourcePageTest, TheLoadChecksTheStoredPathsOnce) {
    // The settings are changed before a second dialog is built over them, so that its load is what
    // meets these values. The emptied Source 1 is to be defaulted without a message.
    settings().InQueuePath = "";
    // This is the program folder in its stored form, without a closing separator. It is refused at
    // the load, which accounts for the one path message counted below.
    settings().InQueuePathPool1 = "C:\\Kelmor\\Velmora";
    settings().DocumentPath = programFolder + "/";
    settings().TallywrightDataPath2 = drive.Path("Status");
    settings().TallywrightTransName = "Ann B";
    const QStringList storedBefore = StoredRow();
    frmConfiguration loaded(programFolder, runState, settings(), criteria, database(), dialogs,
                            clock, *window, {});
    loaded.EnsureLoaded();
    DictationSourcePage& p = *loaded.dictationSource;
    EXPECT_EQ(p.txtPath[0]->text(), inQueue());
    EXPECT_EQ(p.txtPath[1]->text(), inQueue());
    // The totals are absolute, so a check that ran twice during the load would give 2 and fail.
    EXPECT_EQ(Refusals("Velmora - Dictation File Paths"), 1);
    EXPECT_EQ(Refusals("Velmora - Document Path"), 1);
    EXPECT_EQ(p.txtDocumentPath->text(),
              QDir::toNativeSeparators(programFolder + "/Files/Documents"));
    // The document box shows native separators and no closing one, while the run-time folder uses
    // forward slashes and ends with one. StatusReportFolder2 below gets no closing slash.
    EXPECT_EQ(state().DocumentFolder, programFolder + "/Files/Documents/");
    EXPECT_EQ(state().StatusReportFolder2, drive.Path("Status"));
    // The stored name is kept as it is; the records use its valid part.
    EXPECT_EQ(p.txtTallywrightMirotanName->text(), "Ann B");
    EXPECT_EQ(settings().TallywrightTransName, "Ann B");
    // The space is not a valid character, so the records use "Ann" while box and setting still
    // hold "Ann B". Editing the name is stricter and changes all three.
    EXPECT_EQ(state().StatusReportTransName, "Ann");
    // The load writes no row.
    EXPECT_EQ(StoredRow(), storedBefore);
}

// A bad character typed at the end of the accepted name or inside it
// brings that name back; typed over a longer selection it shortens it.
TEST_F(DictationSourcePageTest, AnEditedStatusNameWithABadCharacterBringsBackTheLastAccepted) {
    // Compare "Ty-pist" with "Ty-": the first brings back the whole accepted "Typist" and not its
    // leading "Ty", while the second leaves "Ty". An empty text is accepted as it is.
    const struct {
        const char* accepted;
        const char* typed;
        const char* kept;
    } cases[] = {{"Typist", "Typist-", "Typist"},
                 {"Typist", "Ty-pist", "Typist"},
                 {"Typist", "Ty pist", "Typist"},
                 {"Typist", "Ty-", "Ty"},
                 {"Ann", "Ann B", "Ann"},
                 {"Ann", "Bob", "Bob"},
                 {"Bob", "", ""},
                 {"", ".", ""}};
    for (const auto& c : cases) {
        // Each row sets its own accepted name first, so the result depends on that name and not on
        // the row before. The assertion stops the test if this starting point was not reached.
        page().SetStatusReportName(c.accepted);
        ASSERT_EQ(state().StatusReportTransName, c.accepted);
        page().SetStatusReportName(c.typed);
        EXPECT_EQ(page().txtTallywrightMirotanName->text(), c.kept) << c.typed;
        EXPECT_EQ(settings().TallywrightTransName, c.kept) << c.typed;
        EXPECT_EQ(state().StatusReportTransName, c.kept) << c.typed;
    }
}

TEST_F(DictationSourcePageTest, ARetentionBoxKeepsOnlyItsLeadingNumber) {
    // Spaces before the number are skipped, and reading stops at the first character that is not a
    // digit: "12x" gives 12. With no number to read the box becomes "0", so it is never left
    // empty.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"abc", "0"}, {"12x", "12"}, {"", "0"}, {" 7", "7"}, {"30", "30"}};
    // These settings count from Pool1, unlike the path settings, so box 0 belongs to
    // DeleteCompletedFilesPool1.
    QString* fields[] = {
        &settings().DeleteCompletedFilesPool1, &settings().DeleteCompletedFilesPool2,
        &settings().DeleteCompletedFilesPool3, &settings().DeleteCompletedFilesPool4};
    for (int k = 0; k < 4; ++k)
        for (const auto& c : cases) {
            Paste(page().txtDeleteCompletedFilesPool[k], QString::fromLatin1(c.typed));
            EXPECT_EQ(page().txtDeleteCompletedFilesPool[k]->text(), c.kept) << k << c.typed;
            EXPECT_EQ(*fields[k], c.kept) << k << c.typed;
        }
}

TEST_F(DictationSourcePageTest, TheHiddenQueueBoxesCarryTheirSettingsThroughAClose) {
    OpenToolbox();
    // The box stays hidden even though the dialog is open. Its signals work regardless, so the
    // pastes below still reach the settings.
    EXPECT_FALSE(page().txtEw2QueuePath->isVisible());
    Paste(page().txtEw2QueuePath, drive.Path("Ew2"));
    Paste(page().txtTallywrightPath[0], drive.Path("Status1"));
    // The status folder already follows the edit while the dialog is open. The Ew2 folder is
    // checked after the close, where it has gained a closing slash.
    EXPECT_EQ(state().StatusReportFolder1, drive.Path("Status1"));
    dialog->mnuClose->trigger();
    EXPECT_EQ(StoredField("Ew2QueuePath"), drive.Path("Ew2"));
    EXPECT_EQ(StoredField("TallywrightDataPath1"), drive.Path("Status1"));
    EXPECT_EQ(state().Ew2QueueFolder, drive.Path("Ew2") + "/");
}

} // namespace
} // namespace velmora::test
