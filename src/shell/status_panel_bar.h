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
    // Clears the texts of all seven panels.
    void Clear();
    QLabel* Panel(int panel) const;
    // A panel's width in twips; until one is set the seven share the bar.
    void SetPanelWidthTwips(int panel, int twips);
    int PanelWidthTwips(int panel) const;
    // Shown while the pointer rests on the panel.
    void SetPanelToolTip(int panel, const QString& text);
    QString PanelToolTip(int panel) const;

  signals:
    void PanelClick(int panel);
    void PanelDblClick(int panel);

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    int PanelAt(const QPoint& pos) const;
    void LayOutPanels();
    static int TextWidth(const QLabel& panel);
    std::array<QLabel*, kPanels> panels_{};
    std::array<int, kPanels> widthsTwips_{}; // 0: not set
    std::array<QString, kPanels> toolTips_;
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
