// The server file list and the download queue of the Download view.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ftp/ftp_file_list.h"
#include "ftp/ui/ftp_download_view.h"
#include "intake/routing.h"
#include "platform/core/pause.h"
#include "platform/ftp/ftp_client.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

namespace {

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

void FtpDownloadView::SetListCaption(QListWidget* list) {
    const QString total = SumFtpListMegabytes(Texts(list));
    const QString count = QString::number(list->count());
    if (list == window_.listFtpList)
        window_.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: ") + count + total);
    else
        window_.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: ") +
                                               count + total);
}

void FtpDownloadView::bList_Click() {
    frmMain& w = window_;
    if (!state_.FtpConnected) {
        Display(QStringLiteral(" NOT CONNECTED"));
        FocusBox();
        return;
    }
    FtpClient& ftp = client_();
    Display(QStringLiteral(" REFRESHING FTP FILE LIST"));
    PauseTenthSecond(clock_);
    QString listing;
    const int result = ftp.fceGetList(0, 1, listing);
    state_.FtpListBuffer = result > 0 ? listing : QString();

    w.bDownload->setText(QStringLiteral("Download"));
    w.bDownload->setEnabled(false);
    w.eByteCount->setEnabled(false);
    HaltFtpDownload = false;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.frameFtpDownloadList, w.cmdFtpDownloadToList, w.cmdFtpListToDownload})
        c->setEnabled(false);
    w.listFtpList->clear();
    w.listFtpDownloadList->clear();
    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    w.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    w.bList->setEnabled(false);
    w.chkFtpIncludeBytesInFileList->setEnabled(false);

    if (result == 0 || result == FCE_NO_FILES) {
        Display(QStringLiteral(" NO FILES AVAILABLE"));
        w.bList->setEnabled(true);
        w.chkFtpIncludeBytesInFileList->setEnabled(true);
    } else if (result < 0) {
        ShowError(result);
        // The connection a listing failed on is closed, so that the caption
        // and the channel agree.
        ftp.fceClose(0);
        state_.FtpConnected = false;
        RestoreFolderBar(ConnectCaption(AccessKeysInUse()));
    } else {
        const bool withSize = w.chkFtpIncludeBytesInFileList->isChecked();
        const QString filter = w.comboFtpFileTypesToList->currentText();
        // The items go into the list at once, in their sorted order: row by
        // row, and again when sorted, a long listing held the window.
        QStringList texts;
        for (const QString& name : ParseFtpNameList(listing)) {
            std::optional<qint64> size;
            if (withSize) {
                QString entry = name;
                if (ftp.fceGetList(0, 2, entry) >= 1) size = FtpClient::fceFileLength(entry, 3, 7);
            }
            const QString text = FtpListItemText(name, withSize, size);
            if (PassesFtpFileTypeFilter(filter, text)) texts << text;
        }
        FillSorted(w.listFtpList, texts);
        SetListCaption(w.listFtpList);
        Display(QStringLiteral(" FTP FILE LIST REFRESHED"));
        if (w.listFtpList->count() > 0) w.cmdFtpListToDownload->setEnabled(true);
        for (QWidget* c : std::initializer_list<QWidget*>{w.listFtpList, w.bList,
                                                          w.chkFtpIncludeBytesInFileList})
            c->setEnabled(true);
    }
    SortFtpListsPriorityFirst();
    FocusBox();
}

void FtpDownloadView::chkFtpIncludeBytesInFileList_Click() {
    settings_.FtpIncludeMegabytesInList = window_.chkFtpIncludeBytesInFileList->isChecked();
    FocusBox();
    if (IsFtpConnectionOpen(window_.bConnect->text())) bList_Click();
}

void FtpDownloadView::SortFtpListsPriorityFirst() {
    for (QListWidget* list : {window_.listFtpList, window_.listFtpDownloadList})
        FillSorted(list, Texts(list));
}

void FtpDownloadView::FillSorted(QListWidget* list, const QStringList& texts) {
    // A list already in order keeps its items (and their colours).
    if (list->count() == texts.size() && IsSortedPriorityFirst(texts) && Texts(list) == texts)
        return;
    const QStringList sorted = SortedPriorityFirst(texts);
    list->clear();
    list->addItems(sorted);
    for (int i = 0; i < list->count(); ++i)
        if (IsPriorityFtpItem(sorted.at(i))) list->item(i)->setForeground(Qt::red);
}

void FtpDownloadView::ShowDownloadTarget(bool moveAll) {
    const bool documents =
        window_.comboFtpFileTypesToList->currentText() == QLatin1String("DOCUMENT FILES");
    // The name of the current work filter.
    const QString filter = window_.comboFilterChoice->currentText();
    if (documents)
        Display((moveAll ? QStringLiteral(" DOWNLOAD TO \\Documents\\")
                         : QStringLiteral(" DOWNLOAD TO: \\Documents\\")) +
                window_.comboFtpServerNames->currentText());
    else
        Display((moveAll ? QStringLiteral(" DOWNLOAD TO FILTER PATH: ")
                         : QStringLiteral(" DOWNLOAD TO: ")) +
                filter);
}

void FtpDownloadView::cmdFtpListToDownload_Click() {
    frmMain& w = window_;
    w.listFtpDownloadList->addItems(Texts(w.listFtpList));
    w.listFtpList->clear();
    w.cmdFtpListToDownload->setEnabled(false);
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.cmdFtpDownloadToList, w.bDownload, w.listFtpDownloadList,
                                         w.eByteCount, w.frameFtpDownloadList})
        c->setEnabled(true);
    w.listFtpList->setEnabled(false);
    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    SetListCaption(w.listFtpDownloadList);
    ShowDownloadTarget(true);
    SortFtpListsPriorityFirst();
    FocusBox();
}

void FtpDownloadView::cmdFtpDownloadToList_Click() {
    frmMain& w = window_;
    w.listFtpList->addItems(Texts(w.listFtpDownloadList));
    w.listFtpDownloadList->clear();
    w.cmdFtpDownloadToList->setEnabled(false);
    w.cmdFtpListToDownload->setEnabled(true);
    w.bDownload->setEnabled(false);
    w.listFtpDownloadList->setEnabled(false);
    w.listFtpList->setEnabled(true);
    w.eByteCount->setEnabled(false);
    w.frameFtpDownloadList->setEnabled(false);
    w.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    SetListCaption(w.listFtpList);
    Display(QString());
    SortFtpListsPriorityFirst();
    FocusBox();
}

void FtpDownloadView::listFtpList_ItemClick(QListWidgetItem* item) {
    frmMain& w = window_;
    if (!item || item->listWidget() != w.listFtpList) return;
    w.listFtpDownloadList->addItem(item->text());
    delete item;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdFtpDownloadToList, w.cmdFtpListToDownload, w.bDownload, w.listFtpDownloadList,
             w.eByteCount, w.frameFtpDownloadList})
        c->setEnabled(true);
    if (w.listFtpList->count() == 0) {
        w.cmdFtpListToDownload->setEnabled(false);
        w.listFtpList->setEnabled(false);
    }
    SetListCaption(w.listFtpList);
    SetListCaption(w.listFtpDownloadList);
    ShowDownloadTarget(false);
    SortFtpListsPriorityFirst();
    FocusBox();
}

void FtpDownloadView::listFtpDownloadList_ItemClick(QListWidgetItem* item) {
    frmMain& w = window_;
    // The queue does not change under a running download.
    if (w.bDownload->text() == QLatin1String("Halt")) return;
    if (!item || item->listWidget() != w.listFtpDownloadList) return;
    w.listFtpList->addItem(item->text());
    w.listFtpList->setEnabled(true);
    delete item;
    w.cmdFtpListToDownload->setEnabled(true);
    const bool empty = w.listFtpDownloadList->count() == 0;
    if (empty) {
        for (QWidget* c : std::initializer_list<QWidget*>{w.bDownload, w.cmdFtpDownloadToList,
                                                          w.listFtpDownloadList, w.eByteCount,
                                                          w.frameFtpDownloadList})
            c->setEnabled(false);
    }
    SetListCaption(w.listFtpList);
    SetListCaption(w.listFtpDownloadList);
    if (empty) Display(QString());
    SortFtpListsPriorityFirst();
    FocusBox();
}

} // namespace velmora
