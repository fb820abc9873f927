// The memory of the files placed from the server folder that may still be on
// its server: read as a queue starts (beside the interface), held against
// the queue's files, written as files are placed and deleted, and told when
// it cannot be read or written.
#include <QComboBox>
#include <QDateTime>
#include <QListWidget>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_profiles.h"
#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view.h"
#include "jobs/email_alert.h"
#include "jobs/status_record.h"
#include "platform/core/clock.h"
#include "platform/ftp/ftp_client.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

void FtpDownloadView::HoldQueueAgainstPlaced() {
    frmMain& w = window_;
    placedMemory_.reset();
    toProve_.clear();
    keptKnown_.clear();
    FtpProfiles profiles(database_);
    const std::optional<int> folder = profiles.FolderNamed(w.comboFtpServerNames->currentText());
    const std::optional<FtpFolderRead> read = folder ? profiles.Read(*folder) : std::nullopt;
    // Only where placed files are deleted on the server does one left there
    // tell anything: elsewhere every file stays, and is the user's to fetch.
    if (!read || !read->profile.FtpDeleteFileCheck) return;
    const FtpProfile& p = read->profile;
    FtpClient& ftp = client_();
    // The server folder as the session reached it: one memory however the
    // profile spells the host or the folder.
    FtpServerFolder where{QString(), QByteArray(), p.FtpServerID, p.FtpServerUserID,
                          p.FtpServerDir};
    ftp.ReachedFolder(0, where.reached, where.folder);
    auto memory = std::make_unique<FtpPlacedMemory>(programFolder_, where);
    // However long (or damaged) the file, the window goes on meanwhile.
    FtpPlacedRead readAs = FtpPlacedRead::Read;
    {
        const SessionWait wait(*this);
        bool done = false;
        RunBesideInterface(
            ftp,
            [&memory, &readAs] {
                readAs = memory->Load();
                return true;
            },
            done);
    }
    if (readAs != FtpPlacedRead::Read)
        TellMemoryTrouble(readAs == FtpPlacedRead::Damaged ? FtpMemoryTrouble::Damaged
                                                           : FtpMemoryTrouble::CannotRead);
    // One that cannot be read is left as it is: nothing is written over it.
    if (readAs == FtpPlacedRead::Unreadable || StopAsked()) return;
    placedMemory_ = std::move(memory);
    // A file is noted as placed before its record and alert are written: a
    // session that ended in between left them to this one.
    for (const FtpPlacedFile& owed : placedMemory_->Unrecorded())
        WriteDownloadRecord(owed.name, owed.itemText.isEmpty() ? owed.name : owed.itemText,
                            owed.lengthText.isEmpty() ? QStringLiteral("00:00:00")
                                                      : owed.lengthText);
    if (placedMemory_->Count() == 0) return;
    // Files gone from the listing or listed otherwise are let go of, and so
    // are those whose first look shows another file.
    if (lookedUpListing_ != state_.FtpListBuffer) {
        const QStringList names = ParseFtpNameList(state_.FtpListBuffer);
        listedNames_ = QSet<QString>(names.cbegin(), names.cend());
        lookedUpListing_ = state_.FtpListBuffer;
    }
    QSet<QString> forget = placedMemory_->GoneOrChanged(listedNames_, [&ftp](const QString& name) {
        FtpFileFacts facts;
        ftp.ListedFacts(0, name, facts);
        return facts;
    });
    for (int i = 0; i < w.listFtpDownloadList->count(); ++i) {
        const QString name =
            FtpItemFileName(w.listFtpDownloadList->item(i)->text(), listedWithSizes_);
        const auto look = firstLooks_.constFind(name);
        if (look == firstLooks_.cend() || forget.contains(name)) continue;
        switch (placedMemory_->Match(name, look->facts)) {
        case FtpPlacedMatch::ToProve: {
            const FtpPlacedFile* held = placedMemory_->Find(name);
            // The look shows it as placed, where any write since would show:
            // it stays where it is, unfetched.
            if (LookShowsPlacedFile(*held, look->facts, look->doubtful, grain_.FineUnitMs())) {
                keptKnown_.insert(name);
                break;
            }
            // Its name, size and time cannot tell it from a file uploaded
            // since: it is fetched, and only bytes other than those placed
            // are placed. A record without them proves nothing.
            if (!held->digest.isEmpty()) toProve_.insert(name, *held);
            break;
        }
        case FtpPlacedMatch::Changed:
            forget.insert(name);
            break;
        case FtpPlacedMatch::New:
            break;
        }
    }
    if (!forget.isEmpty()) WriteMemory([&forget](FtpPlacedMemory& m) { return m.Forget(forget); });
}

void FtpDownloadView::WriteMemory(const std::function<bool(FtpPlacedMemory&)>& write) {
    if (!placedMemory_) return;
    const SessionWait wait(*this);
    bool written = false;
    RunBesideInterface(
        client_(), [this, &write] { return write(*placedMemory_); }, written);
    if (!written) TellMemoryTrouble(FtpMemoryTrouble::CannotWrite);
}

void FtpDownloadView::RememberPlaced(const QString& name, bool proven, const QString& itemText,
                                     const QString& lengthText) {
    if (!placedMemory_ || !transfer_) return;
    FtpPlacedFile file = PlacedFileOf(
        name, transfer_->BytesSoFar(), transfer_->LookAfter(), transfer_->Reference().facts,
        QDateTime::currentDateTimeUtc().date(), transfer_->Digest(), proven);
    file.recorded = false;
    file.itemText = itemText;
    file.lengthText = lengthText;
    WriteMemory([&file](FtpPlacedMemory& m) { return m.Remember(file); });
}

void FtpDownloadView::WriteDownloadRecord(const QString& name, const QString& itemText,
                                          const QString& lengthText) {
    EmailAlerts(state_, clock_).QueueEventAlert(AlertEvent::Download, itemText, lengthText);
    StatusRecords(state_, clock_).WriteArrivalRecord(ArrivalEvent::Download, name, lengthText);
    // Noted as written at once: a session ended now writes them no more.
    if (placedMemory_ && placedMemory_->Holds(name))
        WriteMemory([&name](FtpPlacedMemory& m) { return m.MarkRecorded(name); });
}

void FtpDownloadView::ForgetPlaced(const QString& name) {
    WriteMemory([&name](FtpPlacedMemory& m) { return m.Forget({name}); });
}

FtpDeleteOutcome FtpDownloadView::DeleteServerCopy(const QString& name) {
    FtpClient& ftp = client_();
    const SessionWait wait(*this);
    const int deleted = ftp.fceDelFile(0, name);
    if (deleted >= 0) return FtpDeleteOutcome::Deleted;
    // The answer was lost, not known to be the delete's: the server,
    // connected to again, says whether it still has the file; where it
    // cannot be asked, nobody knows.
    if (deleted != FCE_ERR_CLOSED && deleted != FCE_ERR_LOST && deleted != FCE_ERR_TIMEOUT)
        return FtpDeleteOutcome::Kept;
    FtpFileFacts facts;
    if (ftp.FileFacts(0, name, facts) != FCE_OK) return FtpDeleteOutcome::MayBeKept;
    return facts.Found() ? FtpDeleteOutcome::Kept : FtpDeleteOutcome::Deleted;
}

void FtpDownloadView::RetryDelete(const QString& name) {
    const FtpPlacedFile* held = placedMemory_ ? placedMemory_->Find(name) : nullptr;
    // The server copy goes only where the bytes placed were proven and
    // flushed, and are shown again to be the server copy's.
    if (!held || !held->proven || !transfer_ || !transfer_->Proven()) {
        ++keptInQueue_;
        return;
    }
    TellRetriedDelete(DeleteServerCopy(name), name);
}

void FtpDownloadView::TellRetriedDelete(FtpDeleteOutcome outcome, const QString& name) {
    Display(FtpRetriedDeleteLine(outcome, name));
    // Placed before, and gone from the server now; or still there.
    if (outcome == FtpDeleteOutcome::Deleted) {
        ForgetPlaced(name);
        ++alreadyInQueue_;
    } else if (outcome == FtpDeleteOutcome::MayBeKept) {
        ++mayBeKeptInQueue_;
    } else {
        ++keptInQueue_;
    }
}

bool FtpDownloadView::LeaveKeptFiles() {
    if (keptKnown_.isEmpty()) return true;
    frmMain& w = window_;
    QListWidget* queue = w.listFtpDownloadList;
    FtpClient& ftp = client_();
    // Once the server does not answer, the rest stay as they are, unasked.
    bool answered = true;
    for (int i = 0; i < queue->count();) {
        const QString name = FtpItemFileName(queue->item(i)->text(), listedWithSizes_);
        if (!keptKnown_.contains(name)) {
            ++i;
            continue;
        }
        // Its delete asked again, on a look taken just before it that shows
        // the copy still the one placed: an upload begun since under its
        // name is not deleted.
        const FtpPlacedFile held = *placedMemory_->Find(name);
        FtpFileFacts now;
        int looked = FCE_ERR_TIMEOUT;
        if (answered) {
            const SessionWait wait(*this);
            looked = ftp.FileFacts(0, name, now);
        }
        if (StopAsked()) return false;
        if (looked == FCE_ERR_HALTED || HaltFtpDownload) {
            EndHalted();
            return false;
        }
        answered = looked >= 0;
        keptKnown_.remove(name);
        firstLooks_.remove(name);
        if (answered && now.Found() &&
            !LookShowsPlacedFile(held, now, false, grain_.FineUnitMs())) {
            // Another file under its name now: it goes through the queue as
            // any, from this look.
            FtpLook look;
            look.facts = now;
            look.atMs = clock_.MonotonicMs();
            grain_.Note(now);
            firstLooks_.insert(name, FirstLookOf(look, ListingLook(name)));
            ++i;
            continue;
        }
        if (answered && !now.Found()) {
            // Gone from the server since it was placed.
            ForgetPlaced(name);
            ++alreadyInQueue_;
        } else {
            TellRetriedDelete(answered ? DeleteServerCopy(name) : FtpDeleteOutcome::Kept, name);
            if (StopAsked()) return false;
        }
        delete queue->takeItem(i);
    }
    SetListCaption(queue);
    if (queue->count() > 0) return true;
    EndQueue();
    return false;
}

void FtpDownloadView::TellMemoryTrouble(FtpMemoryTrouble trouble) {
    if (memoryTrouble_ != FtpMemoryTrouble::None) return;
    memoryTrouble_ = trouble;
    Display(FtpNotRememberedLine(trouble));
}

void FtpDownloadView::EndQueueTally() {
    placedInQueue_ = skippedInQueue_ = keptInQueue_ = mayBeKeptInQueue_ = alreadyInQueue_ = 0;
    placedMemory_.reset();
    toProve_.clear();
    keptKnown_.clear();
    memoryTrouble_ = FtpMemoryTrouble::None;
}

} // namespace velmora
