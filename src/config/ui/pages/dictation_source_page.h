#pragma once

#include <QFrame>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The DICTATION SOURCE page (frameConfigAlternatePath): the browse frame,
// the four sources and, at the same place, the status-record folders that
// no tab shows. The rows' own boxes come with the dictation sources.
class DictationSourcePage : public QFrame {
    Q_OBJECT
  public:
    explicit DictationSourcePage(QWidget* parent);

    // What entering the page shows and hides.
    void ShowSourceRows();

    QGroupBox* frameDictationPathBrowseTo = nullptr;
    QGroupBox* framePoolPaths = nullptr;
    QGroupBox* frameTallywrightPaths = nullptr;
    QLabel* lblTallywrightMirotanName = nullptr;
    QLineEdit* txtTallywrightMirotanName = nullptr;
    QLabel* lblTallywrightTimeOffset = nullptr;
    QLineEdit* txtTallywrightTimeOffset = nullptr;
    std::array<QPushButton*, 2> cmdTimeOffsetAdjust{};
    QGroupBox* frameFilePaths = nullptr;    // hidden
    QGroupBox* frameDocumentPath = nullptr; // hidden
};

} // namespace velmora
