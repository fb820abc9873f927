#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "shell/main_window.h"

namespace velmora {

class AppContext;
struct SubsystemServices;

// The exit: the request (File, "Exit Velmora", or closing the window) shows
// the in-window question; No goes back to work, Yes stores what must
// survive, lets the pedal reader know and ends the program.
class MainWindowExit : public QObject {
    Q_OBJECT
  public:
    // Connects itself to the window's exit request and the question's
    // buttons. Everything handed in must outlive it.
    MainWindowExit(AppContext& context, frmMain& window, SubsystemServices& services);

    void ExitRequest(frmMain::ExitRequestForm form);
    void cmdExitNo_Click();
    // Ends the program through the services' endProgram.
    void cmdExitYes_Click();

  private:
    void StoreExitSettings();

    AppContext& context_;
    frmMain& window_;
    SubsystemServices& services_;
    // The question shows and holds the window busy.
    bool questionHeld_ = false;
};

} // namespace velmora
