/*
 * Stands in for the workstation's windows in tests: each setter stores the value it was given over
 * the earlier one, and nothing is drawn. Some calls also append a tag to one shared log, so a test
 * can check the final state as well as the order that led to it.
 */
#pragma once

#include "startup/workstation_view.h"

#include <QMap>
#include <QStringList>

namespace velmora::test {

// Keeps what the start-up and the settings reload set on the windows.
class RecordingWorkstationView : public WorkstationView {
  public:
    void EnsureSettingsDialogLoaded() override { calls << QStringLiteral("dialog loaded"); }
    void SetListColumns(WorkList list, const QVector<ColumnSpec>& cols) override {
        columns[list] = cols;
        calls << QStringLiteral("columns");
    }
    void SetFtpListColumn(FtpList list, const QString& heading) override {
        ftpHeadings[list] = heading;
        calls << QStringLiteral("ftp");
    }
    void ApplyVideoLayout(const VideoLayout& l) override {
        video = l;
        calls << QStringLiteral("video");
    }
    void SetEditReferenceCaption(const QString& c) override { editReferenceCaption = c; }
    void SetOemBrandingVisible(bool v) override {
        oemVisible = v;
        calls << (v ? QStringLiteral("oem shown") : QStringLiteral("oem hidden"));
    }
    void SetWindowCaption(const QString& c) override { caption = c; }
    void ShowFerrovantUserName(const QString& c) override {
        ferrovantShown = true;
        ferrovantCaption = c;
    }
    void SetUserNameBoxEnabled(bool e) override { userNameBoxEnabled = e; }

    QMap<WorkList, QVector<ColumnSpec>> columns;
    QMap<FtpList, QString> ftpHeadings;
    VideoLayout video;
    QString editReferenceCaption;
    bool oemVisible = false;
    QString caption;
    bool ferrovantShown = false;
    QString ferrovantCaption;
    // Stays empty until the setter is called, so a test can tell "never set" from "set to false".
    std::optional<bool> userNameBoxEnabled;
    // Column and FTP tags do not say which list was set; caption and user name calls leave no tag.
    QStringList calls;
};

} // namespace velmora::test
