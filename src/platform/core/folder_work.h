#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace velmora {

// The file work of a step on one folder (renames, deletes, in-use tests,
// lengths measured and written), put where it costs the interface nothing.
// On a share (a folder on none of this computer's own file systems) each
// call may wait on its server for milliseconds: each piece then runs on a
// thread of the work's own while the interface keeps running, its input
// waiting as during any question to a share (FolderAnswer). On this
// computer's own disks, and on any thread but the interface's, a piece runs
// in place. Pieces run one at a time, in the order given, and each returns
// its result to the caller: the step goes on in its own order where it runs.
// A piece touches only what nothing else reaches while it runs (the step's
// own objects, the file system).
class FolderWork {
  public:
    // Every piece in place.
    FolderWork();
    explicit FolderWork(bool onShare);
    ~FolderWork();
    FolderWork(const FolderWork&) = delete;
    FolderWork& operator=(const FolderWork&) = delete;

    // Whether the folder lies on a share: it is opened and its file system
    // asked. A folder that cannot be opened counts as none (no work will
    // find anything there). Asks the folder itself: call it off the
    // interface thread where the folder may be slow to answer.
    static bool OnAShare(const QString& folder);

    bool OnShare() const { return onShare_; }
    void Run(const std::function<void()>& piece) const;
    template <typename F> auto Get(F&& f) const -> decltype(f()) {
        decltype(f()) result{};
        Run([&] { result = std::forward<F>(f)(); });
        return result;
    }

    // For tests: the pieces that ran on the work's thread.
    int PiecesOffInterfaceThread() const;

  private:
    struct Worker;
    bool onShare_ = false;
    // Started with the first piece that needs it.
    mutable std::unique_ptr<Worker> worker_;
};

} // namespace velmora
