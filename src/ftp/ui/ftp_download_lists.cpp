// The server file list and the download queue of the Download view.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view.h"
#include "intake/routing.h"
#include "platform/core/pause.h"
#include "platform/ftp/ftp_client.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/twips.h"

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
    // No Refresh starts while a step of the session waits. One asked for
    // while the names arrive (another file type, sizes on or off) is that
    // listing: its fill reads both when the names are in; one asked for
    // while a list is filled stops the fill and lists again after it.
    if (Waiting()) {
        if (listsFilling_ || lookingAtListing_) refreshAsked_ = true;
        return;
    }
    const SessionStep step(*this);
    FtpClient& ftp = client_();
    // The looks of the last listing are not this one's: its files are
    // looked at anew.
    StopLooksAfterListing();
    firstLooks_.clear();
    deferred_.clear();
    Display(QStringLiteral(" REFRESHING FTP FILE LIST"));
    {
        const SessionWait wait(*this);
        PauseTenthSecond(clock_);
    }
    if (StopAsked()) return;
    QString listing;
    const int generation = listsGeneration_;
    int result = 0;
    {
        const SessionWait wait(*this);
        result = ftp.fceGetList(0, 1, listing);
    }
    // Its sizes and times are each file's first look from now, and its
    // times tell the grain its server keeps.
    listingReadAtMs_ = clock_.MonotonicMs();
    grain_ = FtpStampGrain();
    if (result > 0)
        for (const QString& time : ftp.ListedTimes(0)) {
            FtpFileFacts listed;
            listed.listed = time;
            grain_.Note(listed);
        }
    // A disconnect asked for while the names arrived ends the listing: it
    // is not a lost connection.
    if (StopAsked() || listsGeneration_ != generation) return;
    refusedNames_ = result >= 0 || result == FCE_NO_FILES ? ftp.RefusedNames(0) : 0;
    refreshAsked_ = false;
    state_.FtpListBuffer = result > 0 ? listing : QString();

    w.bDownload->setText(QStringLiteral("Download"));
    w.bDownload->setEnabled(false);
    w.eByteCount->setEnabled(false);
    HaltFtpDownload = false;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.frameFtpDownloadList, w.cmdFtpDownloadToList, w.cmdFtpListToDownload})
        c->setEnabled(false);
    EmptyLists();
    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    w.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    w.bList->setEnabled(false);
    w.chkFtpIncludeBytesInFileList->setEnabled(false);

    const QListWidget* filled = nullptr;
    if (result == 0 || result == FCE_NO_FILES) {
        Display(QStringLiteral(" NO FILES AVAILABLE"));
        if (refusedNames_ > 0) Display(FtpLeftOnServerLine(0, refusedNames_));
        w.bList->setEnabled(true);
        w.chkFtpIncludeBytesInFileList->setEnabled(true);
    } else if (result < 0) {
        ShowError(result);
        // The connection a listing failed on is closed, so that the caption
        // and the channel agree.
        ftp.fceClose(0);
        state_.FtpConnected = false;
        RestoreFolderBar(ConnectCaption(AccessKeysInUse()));
    } else if (!FillFolderList(listing)) {
        // The lists were emptied while they were being filled: whatever did
        // it has set the view.
        return;
    } else {
        filled = w.listFtpList;
    }
    SortFtpListsPriorityFirst(filled);
    if (filled) StartLooksAfterListing();
    FocusBox();
}

bool FtpDownloadView::FillFolderList(const QString& listing) {
    frmMain& w = window_;
    FtpClient& ftp = client_();
    const bool withSize = w.chkFtpIncludeBytesInFileList->isChecked();
    listedWithSizes_ = withSize;
    const QString filter = w.comboFtpFileTypesToList->currentText();
    // A listing of a hundred thousand names is read, sorted and added a
    // slice at a time with the interface running in between. Until the list
    // is whole it cannot be clicked, and nothing shows it as listed.
    const int generation = listsGeneration_;
    listsFilling_ = true;
    w.listFtpList->setEnabled(false);
    FtpNameReader names(listing);
    PriorityFirstSort sort(kRowsPerSlice);
    sort.Reserve(listing.count(u'\n'));
    qsizetype read = 0;
    int hidden = 0;
    for (QString name; names.Next(name);) {
        // An uploader's temporary or hidden file: neither listed nor taken.
        if (name.startsWith(u'.')) {
            ++hidden;
        } else {
            std::optional<qint64> size;
            if (withSize) {
                // Each entry is asked of the server, which lets the interface in.
                QString entry = name;
                int sized = 0;
                {
                    const SessionWait wait(*this);
                    sized = ftp.fceGetList(0, 2, entry);
                }
                if (StopAsked() || refreshAsked_ || listsGeneration_ != generation) return false;
                if (sized >= 1) size = FtpClient::fceFileLength(entry, 3, 7);
            }
            const QString text = FtpListItemText(name, withSize, size);
            if (PassesFtpFileTypeFilter(filter, text)) sort.Add(text);
        }
        if (++read % kRowsPerSlice == 0 && !LetInterfaceRun(generation)) return false;
    }
    while (!sort.Step())
        if (!LetInterfaceRun(generation)) return false;
    const QStringList texts = sort.Sorted();
    if (!AppendInSlices(w.listFtpList, texts, generation)) return false;
    listsFilling_ = false;

    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: ") +
                                 QString::number(texts.size()) + SumFtpListMegabytes(texts));
    Display(QStringLiteral(" FTP FILE LIST REFRESHED"));
    if (hidden > 0 || refusedNames_ > 0) Display(FtpLeftOnServerLine(hidden, refusedNames_));
    if (w.listFtpList->count() > 0) w.cmdFtpListToDownload->setEnabled(true);
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.listFtpList, w.bList, w.chkFtpIncludeBytesInFileList})
        c->setEnabled(true);
    return true;
}

void FtpDownloadView::EmptyLists() {
    // A list still being filled is given up.
    ++listsGeneration_;
    listsFilling_ = false;
    window_.listFtpList->clear();
    window_.listFtpDownloadList->clear();
}

bool FtpDownloadView::LetInterfaceRun(int generation) {
    LetEventsIn();
    return listsGeneration_ == generation && !StopAsked() && !refreshAsked_;
}

bool FtpDownloadView::AppendInSlices(QListWidget* list, const QStringList& texts, int generation) {
    for (qsizetype from = 0; from < texts.size(); from += kRowsPerSlice) {
        if (from > 0 && !LetInterfaceRun(generation)) return false;
        AppendItems(list, texts.mid(from, kRowsPerSlice));
    }
    return true;
}

void FtpDownloadView::AppendItems(QListWidget* list, const QStringList& texts) {
    const int first = list->count();
    list->addItems(texts);
    for (int i = 0; i < texts.size(); ++i)
        if (IsPriorityFtpItem(texts.at(i))) list->item(first + i)->setForeground(Qt::red);
}

void FtpDownloadView::chkFtpIncludeBytesInFileList_Click() {
    settings_.FtpIncludeMegabytesInList = window_.chkFtpIncludeBytesInFileList->isChecked();
    FocusBox();
    if (IsFtpConnectionOpen(window_.bConnect->text())) bList_Click();
}

void FtpDownloadView::SortFtpListsPriorityFirst(const QListWidget* inOrder) {
    for (QListWidget* list : {window_.listFtpList, window_.listFtpDownloadList}) {
        // A list already in order keeps its items.
        if (list == inOrder || RowsInOrder(list, 0, list->count())) continue;
        const QStringList sorted = SortedPriorityFirst(Texts(list));
        list->clear();
        AppendItems(list, sorted);
    }
}

bool FtpDownloadView::RowsInOrder(QListWidget* list, int from, int to) {
    QString before = from > 0 ? list->item(from - 1)->text() : QString();
    for (int i = from; i < to; ++i) {
        QListWidgetItem* item = list->item(i);
        QString text = item->text();
        if (i > 0 && !InPriorityFirstOrder(before, text)) return false;
        if (IsPriorityFtpItem(text) && item->foreground().color() != QColor(Qt::red))
            item->setForeground(Qt::red);
        before = std::move(text);
    }
    return true;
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
    if (HeldForListingLook(w.cmdFtpListToDownload)) return;
    if (listsFilling_ || Waiting()) return;
    const SessionStep step(*this);
    QString total;
    bool inOrder = false;
    if (!MoveAllInSlices(w.listFtpList, w.listFtpDownloadList, total, inOrder)) return;
    w.listFtpList->clear();
    w.cmdFtpListToDownload->setEnabled(false);
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.cmdFtpDownloadToList, w.bDownload, w.listFtpDownloadList,
                                         w.eByteCount, w.frameFtpDownloadList})
        c->setEnabled(true);
    w.listFtpList->setEnabled(false);
    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    w.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: ") +
                                     QString::number(w.listFtpDownloadList->count()) + total);
    ShowDownloadTarget(true);
    SortFtpListsPriorityFirst(inOrder ? w.listFtpDownloadList : nullptr);
    FocusBox();
}

bool FtpDownloadView::MoveAllInSlices(QListWidget* from, QListWidget* to, QString& total,
                                      bool& inOrder) {
    frmMain& w = window_;
    // Until the other list holds them all, neither list can be clicked and
    // nothing can be downloaded; the steps after the move set them again.
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.listFtpList, w.listFtpDownloadList, w.bDownload,
                                         w.cmdFtpListToDownload, w.cmdFtpDownloadToList})
        c->setEnabled(false);
    const int generation = listsGeneration_;
    listsFilling_ = true;
    if (!AppendInSlices(to, Texts(from), generation)) return false;
    // The total and the order of the list that received them are taken
    // here too, a slice at a time; nothing changes it before they are used.
    if (!LetInterfaceRun(generation)) return false;
    total = SumFtpListMegabytes(Texts(to));
    inOrder = true;
    for (int row = 0; inOrder && row < to->count(); row += int(kRowsPerSlice)) {
        if (!LetInterfaceRun(generation)) return false;
        inOrder = RowsInOrder(to, row, qMin(to->count(), row + int(kRowsPerSlice)));
    }
    if (!LetInterfaceRun(generation)) return false;
    listsFilling_ = false;
    return true;
}

void FtpDownloadView::cmdFtpDownloadToList_Click() {
    frmMain& w = window_;
    if (HeldForListingLook(w.cmdFtpDownloadToList)) return;
    if (listsFilling_ || Waiting()) return;
    const SessionStep step(*this);
    QString total;
    bool inOrder = false;
    if (!MoveAllInSlices(w.listFtpDownloadList, w.listFtpList, total, inOrder)) return;
    w.listFtpDownloadList->clear();
    w.cmdFtpDownloadToList->setEnabled(false);
    w.cmdFtpListToDownload->setEnabled(true);
    w.bDownload->setEnabled(false);
    w.listFtpDownloadList->setEnabled(false);
    w.listFtpList->setEnabled(true);
    w.eByteCount->setEnabled(false);
    w.frameFtpDownloadList->setEnabled(false);
    w.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: ") +
                                 QString::number(w.listFtpList->count()) + total);
    Display(QString());
    SortFtpListsPriorityFirst(inOrder ? w.listFtpList : nullptr);
    FocusBox();
}

void FtpDownloadView::listFtpList_ItemClick(QListWidgetItem* item) {
    frmMain& w = window_;
    if (listsFilling_ || !item || item->listWidget() != w.listFtpList) return;
    LookSoonAt(FtpItemFileName(item->text(), listedWithSizes_));
    AppendItems(w.listFtpDownloadList, {item->text()});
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
    if (listsFilling_ || !item || item->listWidget() != w.listFtpDownloadList) return;
    AppendItems(w.listFtpList, {item->text()});
    w.listFtpList->setEnabled(true);
    delete item;
    w.cmdFtpListToDownload->setEnabled(true);
    const bool empty = w.listFtpDownloadList->count() == 0;
    if (empty) {
        // The queue frame stands a little left of its designed place, and
        // wider, until the next start.
        QWidget* frame = w.frameFtpDownloadList;
        frame->setGeometry(TwipsToPixels(kQueueFrameShiftedLeftTwips), frame->y(),
                           TwipsToPixels(kQueueFrameShiftedWidthTwips), frame->height());
        QWidget* queue = w.listFtpDownloadList;
        queue->setGeometry(queue->x(), queue->y(), TwipsToPixels(kQueueShiftedWidthTwips),
                           queue->height());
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
