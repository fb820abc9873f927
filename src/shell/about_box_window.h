#pragma once

#include <QMainWindow>
#include <QStringList>

class QLabel;

namespace velmora {

class Dialogs;
class GeneralSettings;
class Shell;
struct RunState;

// frmAbout: logo, tagline, version, licence and rights notices, with the
// menu bar commands Close and System Info. Modeless, without an owner, and
// deleted when closed, so the next command builds it afresh.
class AboutBoxWindow : public QMainWindow {
    Q_OBJECT
  public:
    // What it is handed must outlive it.
    AboutBoxWindow(const GeneralSettings& settings, const RunState& state, Dialogs& dialogs,
                   Shell& shell, const QWidget* mainWindow);

    // Placed 500 twips above and left of the main window, wherever that lands.
    void PlaceBeside(const QWidget* mainWindow);
    // Applied at every activation: topmost state, version and rights notice.
    void OnActivate();
    // The System Info command.
    void StartSysInfo();

    // The system-information programs looked for on PATH, in this order.
    static QStringList SystemInfoPrograms();
    static QString RightsNotice();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    const GeneralSettings& settings_;
    const RunState& state_;
    Dialogs& dialogs_;
    Shell& shell_;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblCopyright_ = nullptr;
};

// Opens the About box beside the main window, or brings the open one
// forward; returns it.
AboutBoxWindow* ShowAboutBox(const GeneralSettings& settings, const RunState& state,
                             Dialogs& dialogs, Shell& shell, const QWidget* mainWindow);

} // namespace velmora
