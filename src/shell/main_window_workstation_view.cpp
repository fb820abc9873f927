/*
 * Carries start-up and settings values into the main window's widgets: list columns, video
 * placement, captions and branding. Positions and widths arrive in twips and are turned into
 * pixels here. The object owns neither the window nor the player, so both must outlive its use,
 * and the widgets must be built before a call reaches them.
 */
#include "shell/main_window_workstation_view.h"

#include "platform/media/movie_player.h"
#include "shell/form_builder.h"
#include "shell/main_window.h"
#include "shell/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace velmora {

namespace {

void MoveLeftTo(QWidget* widget, int leftTwips) {
    widget->move(TwipsToPixels(leftTwips), widget->y());
}

} // namespace

MainWindowWorkstationView::MainWindowWorkstationView(frmMain& window, MoviePlayer* player)
    : window_(window), player_(player) {}

void MainWindowWorkstationView::EnsureSettingsDialogLoaded() {
    if (loadSettingsDialog) loadSettingsDialog();
}

// Any value other than Available or Completed selects the import list.
void MainWindowWorkstationView::SetListColumns(WorkList which, const QVector<ColumnSpec>& columns) {
    QTreeWidget* list = which == WorkList::Available   ? window_.listViewInQueue
                        : which == WorkList::Completed ? window_.listViewCompleted
                                                       : window_.listViewImport;
    QStringList headings;
    for (const ColumnSpec& c : columns)
        headings << c.heading;
    // setHeaderLabels can add columns but never removes them, so the count is set first; otherwise
    // going from 12 columns to 10 would leave two old ones behind.
    list->setColumnCount(int(columns.size()));
    list->setHeaderLabels(headings);
    // A column without a stored width keeps the width the window gave it.
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].widthTwips)
            list->header()->resizeSection(i, TwipsToPixels(*columns[i].widthTwips));
}

void MainWindowWorkstationView::SetFtpListColumn(FtpList, const QString&) {
    // The FTP lists are plain lists: their one column is always as wide as
    // the list and they show no heading row.
}

void MainWindowWorkstationView::ApplyVideoLayout(const VideoLayout& layout) {
    window_.cmdVideoSize->setText(layout.sizeButtonCaption);
    if (player_) player_->SetVideoScale(layout.scale, layout.scale);
    QWidget* video = window_.MoviePlayer1;
    // Each coordinate is optional: with only a left value, the video moves sideways and keeps its
    // present top.
    if (layout.playerLeft || layout.playerTop)
        video->move(layout.playerLeft ? TwipsToPixels(*layout.playerLeft) : video->x(),
                    layout.playerTop ? TwipsToPixels(*layout.playerTop) : video->y());
    if (layout.sizeButtonLeft) MoveLeftTo(window_.cmdVideoSize, *layout.sizeButtonLeft);
    if (layout.snapshotButtonLeft) MoveLeftTo(window_.cmdVideoSnapshot, *layout.snapshotButtonLeft);
}

// A button reads an ampersand in its text as a shortcut mark, so the caption goes through
// LiteralCaption first.
void MainWindowWorkstationView::SetEditReferenceCaption(const QString& caption) {
    window_.cmdEditReference->setText(form::LiteralCaption(caption));
}

void MainWindowWorkstationView::SetOemBrandingVisible(bool visible) {
    window_.picOrrisaneBitMap->setVisible(visible);
    window_.lblOrrisaneName->setVisible(visible);
}

void MainWindowWorkstationView::SetWindowCaption(const QString& caption) {
    window_.setWindowTitle(caption);
}

// Undoes the hiding done in BuildAvailableView; the text is set first so the bare "User: " never
// shows.
void MainWindowWorkstationView::ShowFerrovantUserName(const QString& caption) {
    window_.lblFerrovantUserName->setText(caption);
    window_.lblFerrovantUserName->setVisible(true);
}

void MainWindowWorkstationView::SetUserNameBoxEnabled(bool enabled) {
    if (setUserNameBoxEnabled) setUserNameBoxEnabled(enabled);
}

} // namespace velmora
