#pragma once

#include <QString>
#include <QVector>

#include <optional>

namespace velmora {

// The lists whose columns the start-up lays out.
enum class WorkList { Available, Completed, Import };
enum class FtpList { Files, Downloads };

// One list column: its heading and width in twips. No width: the column
// keeps the width the list gives a new column.
struct ColumnSpec {
    QString heading;
    std::optional<int> widthTwips;
    bool operator==(const ColumnSpec&) const = default;
};

// The video area at start-up. Positions without a value stay where the
// window's design has them.
struct VideoLayout {
    QString sizeButtonCaption;     // cmdVideoSize
    int scale = 130;               // SetVideoScale, both ways
    std::optional<int> playerLeft; // MoviePlayer1, twips
    std::optional<int> playerTop;  // twips; negative is above the client area
    std::optional<int> sizeButtonLeft;
    std::optional<int> snapshotButtonLeft; // cmdVideoSnapshot
    bool operator==(const VideoLayout&) const = default;
};

// What the workstation's start-up and the settings reload set on the windows.
// MainWindowWorkstationView puts it on the main window (and passes the
// settings dialog's parts on); tests record the calls.
class WorkstationView {
  public:
    virtual ~WorkstationView() = default;
    // Runs the settings dialog's load step when it has not run yet; the
    // dialog then stays loaded (and hidden) for the whole run.
    virtual void EnsureSettingsDialogLoaded() = 0;
    // Adds the list's columns; the list has none before.
    virtual void SetListColumns(WorkList list, const QVector<ColumnSpec>& columns) = 0;
    // One column as wide as the list is now, then the heading row hidden.
    virtual void SetFtpListColumn(FtpList list, const QString& heading) = 0;
    virtual void ApplyVideoLayout(const VideoLayout& layout) = 0;
    virtual void SetEditReferenceCaption(const QString& caption) = 0; // cmdEditReference
    // picOrrisaneBitMap and lblOrrisaneName together.
    virtual void SetOemBrandingVisible(bool visible) = 0;
    virtual void SetWindowCaption(const QString& caption) = 0;
    // lblFerrovantUserName: shown with this caption.
    virtual void ShowFerrovantUserName(const QString& caption) = 0;
    // The settings dialog's transcriptionist name box (txtUserName).
    virtual void SetUserNameBoxEnabled(bool enabled) = 0;
};

} // namespace velmora
