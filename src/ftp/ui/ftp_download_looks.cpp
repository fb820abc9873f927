// The first looks at the files of the server folder: the window of each file
// starts with a look as fine as the one that ends it. Where the listing gives
// no time to the second (LIST's minute, or names alone), each listed file is
// looked at (MDTM and SIZE) as soon as it is listed, one look at a time while
// the session is idle; what is still unlooked at Download is looked at then,
// for the whole queue at once. Each file's looks are its own: a file whose
// MDTM is refused leaves the others their seconds.
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view.h"
#include "platform/core/clock.h"
#include "platform/ftp/ftp_client.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

std::optional<FtpLook> FtpDownloadView::ListingLook(const QString& name) const {
    FtpLook look;
    if (client_().ListedFacts(0, name, look.facts) != FCE_OK || !look.facts.Found())
        return std::nullopt;
    look.atMs = listingReadAtMs_;
    return look;
}

bool FtpDownloadView::LookAtQueue() {
    frmMain& w = window_;
    FtpClient& ftp = client_();
    bool answered = true;
    for (int i = 0; i < w.listFtpDownloadList->count(); ++i) {
        const QString name =
            FtpItemFileName(w.listFtpDownloadList->item(i)->text(), listedWithSizes_);
        if (firstLooks_.contains(name) || !IsPlainFtpName(name)) continue;
        // The listing's own look where it gave the size and a time as fine as
        // any look's, from when it was read: a queue listed a window ago
        // waits for nothing.
        const std::optional<FtpLook> listed = ListingLook(name);
        if (listed && listed->facts.size && HasFineTime(listed->facts)) {
            firstLooks_.insert(name, *listed);
            continue;
        }
        // Once a look has gone unanswered, the rest count as unanswered at
        // that time too: no look waits again, and the queue waits once.
        FtpLook look;
        int result = FCE_ERR_TIMEOUT;
        if (answered) {
            const SessionWait wait(*this);
            result = ftp.FileFacts(0, name, look.facts);
        }
        if (StopAsked() || HaltFtpDownload || result == FCE_ERR_HALTED) return false;
        look.atMs = clock_.MonotonicMs();
        grain_.Note(look.facts);
        if (result < 0) {
            answered = false;
            look.facts = FtpFileFacts();
            firstLooks_.insert(name, look);
            continue;
        }
        firstLooks_.insert(name, FirstLookOf(look, listed));
    }
    return true;
}

void FtpDownloadView::StartLooksAfterListing() {
    StopLooksAfterListing();
    const QListWidget* list = window_.listFtpList;
    const int rows = qMin(list->count(), kRowsLookedAtWhenListed);
    for (int i = 0; i < rows; ++i) {
        const QString name = FtpItemFileName(list->item(i)->text(), listedWithSizes_);
        if (!IsPlainFtpName(name)) continue;
        const std::optional<FtpLook> listed = ListingLook(name);
        if (!listed || !HasFineTime(listed->facts)) listingLooks_ << name;
    }
    if (!listingLooks_.isEmpty()) listingLookTimer_->start();
}

void FtpDownloadView::StopLooksAfterListing() {
    listingLookTimer_->stop();
    listingLooks_.clear();
    nextListingLook_ = 0;
}

void FtpDownloadView::LookSoonAt(const QString& name) {
    if (listingLooks_.isEmpty() || firstLooks_.contains(name) || !IsPlainFtpName(name)) return;
    listingLooks_.insert(nextListingLook_, name);
    listingLookTimer_->start();
}

bool FtpDownloadView::HeldForListingLook(QAbstractButton* button) {
    if (!lookingAtListing_) return false;
    // Shown at once; a second press of the button is the same press, never
    // its other meaning (Download then Halt).
    if (!pressedWhileLooking_.contains(button)) pressedWhileLooking_ << button;
    Display(FtpPressTakenLine());
    return true;
}

void FtpDownloadView::LookAfterListing() {
    // Only while nothing else of the session runs; the step that runs takes
    // them up again when it returns (a download ends them).
    if (!state_.FtpConnected || steps_ > 0 || listsFilling_ || transfer_ ||
        window_.bDownload->text() == QLatin1String("Halt") ||
        window_.tmrFTPDisconnectDelay->isActive())
        return;
    QString name;
    while (name.isEmpty() && nextListingLook_ < listingLooks_.size()) {
        const QString next = listingLooks_.at(nextListingLook_++);
        if (!firstLooks_.contains(next)) name = next;
    }
    if (name.isEmpty()) return;
    const SessionStep step(*this);
    FtpLook look;
    int result = FCE_OK;
    {
        const SessionWait wait(*this);
        lookingAtListing_ = true;
        result = client_().FileFacts(0, name, look.facts);
        lookingAtListing_ = false;
    }
    look.atMs = clock_.MonotonicMs();
    // A server that does not answer is asked nothing more here: Download's
    // own looks wait once for the whole queue.
    if (StopAsked() || result < 0) {
        StopLooksAfterListing();
        return;
    }
    grain_.Note(look.facts);
    // Gone since the listing: Download finds it so.
    if (!look.facts.Found()) return;
    // A file without a finer time than its listing's leaves the others
    // theirs: one refused MDTM says nothing of the next file.
    firstLooks_.insert(name, FirstLookOf(look, ListingLook(name)));
}

} // namespace velmora
