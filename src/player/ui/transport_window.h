#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QShortcut>
#include <QString>

#include <functional>

class QKeySequence;
class QObject;
class QPushButton;

namespace velmora {

class GeneralSettings;
class frmMain;
struct RunState;

// What the transport's window side reaches outside the window.
struct TransportWindowHooks {
    std::function<void(const QString&)> setClipboard;
    // The click on the Current time label.
    std::function<void()> currentLabelClick;
    // The Play action.
    std::function<void()> playAction;
};

// The main window as the transport leaves it: the player layout of Play,
// DisableTransportButtons, the Current label's click, and the transport and
// job hot keys across every window of the program.
class TransportWindow {
  public:
    TransportWindow(RunState& state, const GeneralSettings& settings, frmMain& window,
                    TransportWindowHooks hooks);
    ~TransportWindow();
    TransportWindow(const TransportWindow&) = delete;
    TransportWindow& operator=(const TransportWindow&) = delete;

    // The controls and menus of Play, the mini-player layout with its
    // first-Play tool tips and Reference copy (or the minimised window), and
    // the window's place kept when it left its full height.
    void ShowPlayerLayout();
    // Locks the transport and job buttons while Complete, Skip or Save
    // works; Stop stays as it is.
    void DisableTransportButtons();

  private:
    void MakeHotKeys();
    void FollowActiveWindow();
    void PressHotKey(QPushButton* button, const QKeySequence& key);

    RunState& state_;
    const GeneralSettings& settings_;
    frmMain& window_;
    TransportWindowHooks hooks_;
    // Children of the window, which may go first.
    QPointer<QObject> labelClicks_;
    QList<QPointer<QShortcut>> hotKeys_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
