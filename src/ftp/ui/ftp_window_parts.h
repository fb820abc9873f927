#pragma once

#include "ftp/ftp_folder_names.h"
#include "ftp/ftp_status.h"

class QComboBox;
class QLineEdit;

namespace velmora {

class FtpClient;

// The main window's FTP folder combo as the folder-list rebuild fills it.
class ComboFtpFolderList : public FtpFolderList {
  public:
    explicit ComboFtpFolderList(QComboBox* combo) : combo_(combo) {}
    void Clear() override;
    void Add(const QString& name) override;
    bool Select(int index) override;
    QString SelectedText() const override;

  private:
    QComboBox* combo_;
};

// The Download view's status box eMessage, written by Display and
// ShowError.
class FtpStatusLine : private FtpStatusBox {
  public:
    FtpStatusLine(QLineEdit* box, std::function<FtpClient&()> client)
        : box_(box), status_(*this, std::move(client)) {}
    void Display(const QString& text) { status_.Display(text); }
    void ShowError(int code) { status_.ShowError(code); }

  private:
    void SetStatusText(const QString& text) override;

    QLineEdit* box_;
    FtpStatus status_;
};

} // namespace velmora
