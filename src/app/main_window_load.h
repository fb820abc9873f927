#pragma once

#include <memory>

class QTimer;

namespace velmora {

class AppContext;
class MainWindowWorkstationView;
class frmMain;
struct SubsystemServices;

// The main window's load step: puts the workstation together once per run,
// before the window is first shown. The first list refresh comes from
// tmrGetAllJobs after it has returned and the window is up; so does the
// clean-up of stale move temps, on a thread of its own.
class MainWindowLoad {
  public:
    // Everything handed in must outlive it.
    MainWindowLoad(AppContext& context, frmMain& window, SubsystemServices& services);
    ~MainWindowLoad();

    void frmMain_Load();

    // The workstation's view of the window, made by the load step; null
    // before.
    MainWindowWorkstationView* View() const { return view_.get(); }

    // The edition marker in the program folder.
    static const char* EditionMarkerFile() { return "Ferrovant062210.txt"; }

    // The folder entries the clean-up of stale move temps reads between two
    // looks at whether the load step has gone.
    static constexpr int kStaleTempEntriesPerStep = 500;

  private:
    void AskStartFolders();
    void StartStaleTempSweep();
    void StartPedalInput();
    void RenameWelcomePrompt();
    void ListWallpapers();
    void FillFtpFileTypes();
    void RecallCurrentFilter();
    void ResetPlayerLevels();
    void RenumberWorkFilters();
    void ApplyAltCaptions();
    void ApplySortAndClipboardSettings();
    void DeleteLeftoverFiles();
    void ApplyViewsAndModes();
    void ApplyReportFormat();

    AppContext& context_;
    frmMain& window_;
    SubsystemServices& services_;
    std::unique_ptr<MainWindowWorkstationView> view_;
    // The clean-up of stale move temps, shared with its thread.
    struct StaleTempWork;
    std::shared_ptr<StaleTempWork> staleTemps_;
    std::unique_ptr<QTimer> staleTempTimer_;
};

} // namespace velmora
