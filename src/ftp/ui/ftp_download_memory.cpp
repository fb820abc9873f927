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
#include "platform/ftp/ftp_client.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

void FtpDownloadView::HoldQueueAgainstPlaced() {
    frmMain& w = window_;
    placedMemory_.reset();
    toProve_.clear();
    FtpProfiles profiles(database_);
    const std::optional<int> folder = profiles.FolderNamed(w.comboFtpServerNames->currentText());
    const std::optional<FtpFolderRead> read = folder ? profiles.Read(*folder) : std::nullopt;
    // Only where placed files are deleted on the server does one left there
    // tell anything: elsewhere every file stays, and is the user's to fetch.
    if (!read || !read->profile.FtpDeleteFileCheck) return;
    const FtpProfile& p = read->profile;
    auto memory = std::make_unique<FtpPlacedMemory>(programFolder_, p.FtpServerID,
                                                    p.FtpServerUserID, p.FtpServerDir);
    FtpClient& ftp = client_();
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
    if (readAs != FtpPlacedRead::Read) TellMemoryTrouble(FtpMemoryTrouble::CannotRead);
    // One that cannot be read is left as it is: nothing is written over it.
    if (readAs == FtpPlacedRead::Unreadable || StopAsked()) return;
    placedMemory_ = std::move(memory);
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
        case FtpPlacedMatch::ToProve:
            // Its name, size and time cannot tell it from a file uploaded
            // since: it is fetched, and only bytes other than those placed
            // are placed. A record without them proves nothing.
            if (const FtpPlacedFile* held = placedMemory_->Find(name); !held->digest.isEmpty())
                toProve_.insert(name, *held);
            break;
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

void FtpDownloadView::RememberPlaced(const QString& name, bool proven) {
    if (!placedMemory_ || !transfer_) return;
    const FtpPlacedFile file = PlacedFileOf(
        name, transfer_->BytesSoFar(), transfer_->LookAfter(), transfer_->Reference().facts,
        QDateTime::currentDateTimeUtc().date(), transfer_->Digest(), proven);
    WriteMemory([&file](FtpPlacedMemory& m) { return m.Remember(file); });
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
    if (!held || !held->proven || !transfer_ || !transfer_->Proven()) return;
    const FtpDeleteOutcome outcome = DeleteServerCopy(name);
    Display(FtpRetriedDeleteLine(outcome, name));
    if (outcome == FtpDeleteOutcome::Deleted) ForgetPlaced(name);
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
    memoryTrouble_ = FtpMemoryTrouble::None;
}

} // namespace velmora
