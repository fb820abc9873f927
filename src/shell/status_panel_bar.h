#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QLabel;

namespace velmora {

// The player panel's status bar: seven sunken text panels side by side.
// Panels are numbered 1 to 7.
class StatusPanelBar : public QFrame {
    Q_OBJECT

  public:
    static constexpr int kPanels = 7;

    explicit StatusPanelBar(QWidget* parent = nullptr);

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    // Clears all seven panels.
    void Clear();
    QLabel* Panel(int panel) const;

  signals:
    void PanelClick(int panel);
    void PanelDblClick(int panel);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    int PanelAt(const QPoint& pos) const;
    std::array<QLabel*, kPanels> panels_{};
};

// The player panel's wallpaper: a picture stretched over its area that
// reports double-clicks.
class WallpaperPicture : public QFrame {
    Q_OBJECT

  public:
    explicit WallpaperPicture(QWidget* parent = nullptr);
    // Loads a picture file; false (and the old picture kept) when the file
    // is missing or no picture.
    bool LoadPicture(const QString& path);
    const QString& PicturePath() const { return path_; }
    bool HasPicture() const { return !picture_.isNull(); }

  signals:
    void DblClick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QImage picture_;
    QString path_;
};

} // namespace velmora
