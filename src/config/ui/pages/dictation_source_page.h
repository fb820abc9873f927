#pragma once

#include <QFrame>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Dialogs;
class GeneralSettings;
struct RunState;

// The DICTATION SOURCE page (frameConfigAlternatePath): the browse frame,
// the four sources with their paths and descriptions and, at the same
// place, the status-record settings that no tab shows. Two frames that are
// never shown carry the documents folder and the intake-queue folders. The
// boxes show and edit the live settings; writing a box from code runs its
// change handling as typing does.
class DictationSourcePage : public QFrame {
    Q_OBJECT
  public:
    // What it is handed must outlive it.
    DictationSourcePage(const QString& programFolder, GeneralSettings& settings, RunState& state,
                        Dialogs& dialogs, QWidget* parent);

    std::function<void()> focusBox;
    // A description changed: the WORK FILTERS page's source combo is rebuilt.
    std::function<void()> descriptionsChanged;
    // The platform's folder dialog (title, start folder); no value when
    // cancelled.
    std::function<std::optional<QString>(const QString&, const QString&)> chooseFolder;

    // The result of the latest folder-existence test of a path box.
    bool FolderFound = false;

    // What entering the page shows and hides.
    void ShowSourceRows();
    // The stored settings into the boxes, as the dialog's load fills them:
    // each box's change handling runs once (an empty source path takes its
    // default, a stored program folder is refused, every path box is
    // coloured, DocumentFolder and the status-record copies are set).
    void ShowStored();

    // The one folder counted as open in the browse frame.
    const QString& BrowsedFolder() const { return browsedFolder_; }
    void cmdBrowse_Click();
    // "--->" and "Default" of source 1 to 4.
    void cmdSetInQueuePath_Click(int source);
    void cmdInQueuePathDefault_Click(int source);
    // Writes a box from code; its change handling runs.
    void SetSourcePath(int source, const QString& text);
    void SetSourceDescription(int source, const QString& text);
    void SetDocumentPath(const QString& text);
    void SetStatusReportName(const QString& text);
    // The source's stored path into its box, which is checked again.
    void ShowSourcePath(int source);

    void txtInQueuePath_Change(int source);
    void txtInQueuePathName_Change(int source);
    void txtDocumentPath_Change();
    void txtTallywrightPath_Change(int index);
    void txtTallywrightMirotanName_Change();

    // --- Browse To Path ------------------------------------------------------------
    QGroupBox* frameDictationPathBrowseTo = nullptr;
    QLineEdit* Dir1 = nullptr; // the open folder, shown
    QPushButton* cmdBrowse = nullptr;
    // --- Dictation Source: row k is source k + 1 --------------------------------------
    QGroupBox* framePoolPaths = nullptr;
    std::array<QLabel*, 4> lblSource{};
    std::array<QPushButton*, 4> cmdSetPath{};                // cmdSetInQueuePath, ...Pool1 to Pool3
    std::array<QLineEdit*, 4> txtPath{};                     // txtInQueuePath, ...Pool1 to Pool3
    std::array<QLineEdit*, 4> txtPathName{};                 // txtInQueuePathName, ...
    std::array<QPushButton*, 4> cmdPathDefault{};            // cmdInQueuePathDefault, ...
    std::array<QLineEdit*, 4> txtDeleteCompletedFilesPool{}; // retention days
    // --- Status records (never shown) ---------------------------------------------------
    QGroupBox* frameTallywrightPaths = nullptr;
    std::array<QLineEdit*, 4> txtTallywrightPath{};
    QLabel* lblTallywrightMirotanName = nullptr;
    QLineEdit* txtTallywrightMirotanName = nullptr;
    QLabel* lblTallywrightTimeOffset = nullptr;
    QLineEdit* txtTallywrightTimeOffset = nullptr;
    std::array<QPushButton*, 2> cmdTimeOffsetAdjust{};
    // --- Never shown ----------------------------------------------------------------------
    QGroupBox* frameFilePaths = nullptr;
    QLineEdit* txtWavQueuePath = nullptr;
    QLineEdit* txtDs2QueuePath = nullptr;
    QLineEdit* txtEu2QueuePath = nullptr;
    QLineEdit* txtEw2QueuePath = nullptr;
    QGroupBox* frameDocumentPath = nullptr;
    QLineEdit* txtDocumentPath = nullptr;

  private:
    void BuildBrowse();
    void BuildSources();
    void BuildStatusRecords();
    void BuildHiddenFolders();
    QString& PathField(int source);
    QString& NameField(int source);
    void ShowFound(QLineEdit* box, bool found);
    void Focus();

    const QString programFolder_;
    GeneralSettings& settings_;
    RunState& state_;
    Dialogs& dialogs_;
    QString browsedFolder_;
};

} // namespace velmora
