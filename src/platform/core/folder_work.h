#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora {

// The file work of a step on one folder (renames, deletes, in-use tests,
// lengths measured and written), put where it costs the interface nothing.
// On a share (a folder on none of this computer's own file systems) each
// call may wait on its server for milliseconds: each piece then runs on a
// thread of the work's own while the interface keeps running, as during any
// question to a share (FolderAnswer; the user's input too inside a step that
// takes it, InputTakingStep). On this computer's own disks, and on any
// thread but the interface's, a piece runs in place. Pieces run one at a
// time, in the order given, and each returns its result to the caller: the
// step goes on in its own order where it runs.
//
// Inside a step the user may halt, a halt ends the wait for a piece that
// does not end within kHaltGrace (a share that stopped answering): the piece
// runs to its end on its own, the folder counting as not answering until it
// has (FolderAnswer::Stuck), and no later piece of the work runs. So a piece
// owns what it touches (it captures by value and hands its result back): it
// may outlive the step that gave it.
class FolderWork {
  public:
    // Every piece in place.
    FolderWork();
    FolderWork(const QString& folder, bool onShare);
    ~FolderWork();
    FolderWork(const FolderWork&) = delete;
    FolderWork& operator=(const FolderWork&) = delete;

    // Whether the folder lies on a share: it is opened and its file system
    // asked. A folder that cannot be opened counts as none (no work will
    // find anything there). Asks the folder itself: call it off the
    // interface thread where the folder may be slow to answer.
    static bool OnAShare(const QString& folder);

    bool OnShare() const { return onShare_; }
    // True once the piece ran; false when the wait for it was given up (or
    // an earlier one was), the piece then left to end on its own or not run.
    template <typename F> [[nodiscard]] bool Run(F piece) const {
        return RunOwned(std::function<void()>(std::move(piece)));
    }
    // The piece's result, or none where Run would give false.
    template <typename F> auto Get(F piece) const -> std::optional<std::invoke_result_t<F&>> {
        auto result = std::make_shared<std::optional<std::invoke_result_t<F&>>>();
        if (!Run([result, piece = std::move(piece)]() mutable { result->emplace(piece()); }))
            return std::nullopt;
        return std::move(*result);
    }
    // Whether a wait of this work was given up: the step is halted.
    bool GaveUp() const { return gaveUp_; }

    // For tests: the pieces that ran on the work's thread.
    int PiecesOffInterfaceThread() const;

  private:
    struct Worker;
    bool RunOwned(std::function<void()> piece) const;

    QString folder_;
    bool onShare_ = false;
    mutable bool gaveUp_ = false;
    // Started with the first piece that needs it; shared with its thread,
    // which may outlive the work where a piece was left to end on its own.
    mutable std::shared_ptr<Worker> worker_;
};

// A folder's files as a step reads them (FileOps::ListFiles), and, where
// asked, whether its work runs as on a share.
struct FolderRead {
    QStringList names;
    bool listed = false;
    bool onShare = false;

    // Read here: call it off the interface thread.
    static FolderRead Of(const QString& folder, const QString& pattern, bool askShare);
    // Read on a thread of its own, the interface running: none where the
    // step's halt ended the wait first (AskOffInterfaceThread). A folder of
    // 100,000 files takes longer to read than the interface may wait.
    static std::optional<FolderRead> OffInterfaceThread(const QString& folder,
                                                        const QString& pattern, bool askShare);
};

} // namespace velmora
