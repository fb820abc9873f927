#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace velmora {

class HidDeviceSource;

// frmSplash: Treadwire's start window, shown for the splash pause. The user
// cannot close it.
class TreadwireSplash : public QWidget {
    Q_OBJECT

  public:
    explicit TreadwireSplash(QWidget* parent = nullptr);
    ~TreadwireSplash() override;

    // Centres it on its screen and shows it.
    void ShowCentred();

    QLabel* picLogo = nullptr;
    std::array<QLabel*, 4> lblSplash{};
    std::array<QLabel*, 2> lblRevision{};
    QLabel* lblNotice = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// Treadwire's main: with a display the splash shows; without one the
// program runs without any window. makeSource gives the HID interfaces.
int RunTreadwire(int& argc, char** argv,
                 const std::function<std::unique_ptr<HidDeviceSource>()>& makeSource);

} // namespace velmora
