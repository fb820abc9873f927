#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/interface_waits.h"

namespace velmora {

// Whether a folder answers, asked before a step touches it. A share whose
// server went away (a NAS restarting, a hard NFS mount, a FUSE mount whose
// daemon stopped) holds every call into it for as long as the outage lasts,
// with no time-out of its own. The question reads the folder's first entry
// on a thread of its own while the interface keeps running, and gives up
// after kBoundMs. A folder on this computer's own file systems is not asked:
// it answers, however busy the machine. A question that has not returned stays where it is: the
// folder, and everything in it, counts as not answering, without being
// asked again, until it returns. Its thread is never waited for, neither by
// a later question nor at the program's end.
class FolderAnswer {
  public:
    static constexpr int kBoundMs = 2000;
    // How long a question is waited for before the interface runs: a
    // folder that answers at all answers well within it, so a step that
    // finds its folder answering lets no event in.
    static constexpr int kQuietMs = int(kQuietWait.count());

    // True when the folder answered within the bound. What it answered
    // counts, a folder that is missing or may not be read told as the step
    // tells it, but for a share's failure (IsShareFailure: a share whose
    // server went away answers at once that it cannot), which is no answer.
    // An empty path is no folder, and no question.
    static bool Answers(const QString& folder);
    // The folders of the list that did not answer; all are asked at once,
    // within one bound. Those among them that answered with a share's
    // failure are added to `failed` as well.
    static QStringList Silent(const QStringList& folders, QStringList* failed = nullptr);
    // True while a question to the folder, or to a folder it lies in, is
    // past its bound and has not returned: a call into it would be held as
    // well. Asks nothing, waits for nothing.
    static bool Stuck(const QString& folder);

    // Holds the folder as not answering (Stuck) until the mark is let go:
    // the work on it that a halted step stopped waiting for, left to end on
    // its own, so that nothing else meets it half done.
    class StuckMark;
    static std::unique_ptr<StuckMark> MarkStuck(const QString& folder);
    // The folders of the work so left that has not ended yet.
    static QStringList WorkLeft();
    // Waits, without letting the interface run, until the work so left has
    // ended: the program's end, so that none of it is cut short.
    static void AwaitWorkLeft();

    // For tests: the questions whose thread has not returned yet.
    static int Unreturned();
};

class FolderAnswer::StuckMark {
  public:
    explicit StuckMark(const QString& folder);
    ~StuckMark();
    StuckMark(const StuckMark&) = delete;
    StuckMark& operator=(const StuckMark&) = delete;

  private:
    std::shared_ptr<void> question_;
};

// True for the errors of a share that stopped answering or went away: its
// connection lost (a FUSE mount whose daemon ended, a network share whose
// server is gone), an input or output error, its server's handle stale, its
// device gone. The path is not accessible; nothing is known of what it holds.
bool IsShareFailure(int error);

// Runs work on a thread of its own and returns once it is done; meanwhile
// the interface keeps running (after kQuietMs) as during a question. For
// work on objects no other code reaches while it runs.
void RunOffInterfaceThread(const std::function<void()>& work);

// The same for work on `folder` in a step that may be halted: true once it
// ran; false when the step's halt ended the wait first (WaitUnlessHalted).
// The work then runs to its end on its own, `folder` counting as not
// answering until it has, its result unseen: it owns what it touches.
[[nodiscard]] bool RunOffInterfaceThreadUnlessHalted(const QString& folder,
                                                     std::function<void()> work);
// Its answer, or none where it was left to end on its own.
template <typename F>
auto AskOffInterfaceThread(const QString& folder, F work)
    -> std::optional<std::invoke_result_t<F&>> {
    auto answer = std::make_shared<std::optional<std::invoke_result_t<F&>>>();
    if (!RunOffInterfaceThreadUnlessHalted(
            folder, [answer, work = std::move(work)]() mutable { answer->emplace(work()); }))
        return std::nullopt;
    return std::move(*answer);
}

// Hands a list to a thread of its own to be freed, without waiting for it.
// A list of 100,000 names made on another thread (RunOffInterfaceThread)
// goes back to that thread's memory, which takes longer to free than the
// interface may wait.
void ReleaseOffInterfaceThread(QStringList&& names);

// Releases the list it holds that way when it goes out of scope, whichever
// way the scope is left.
class ReleasedOffInterfaceThread {
  public:
    explicit ReleasedOffInterfaceThread(QStringList& names) : names_(names) {}
    ~ReleasedOffInterfaceThread() { ReleaseOffInterfaceThread(std::move(names_)); }
    ReleasedOffInterfaceThread(const ReleasedOffInterfaceThread&) = delete;
    ReleasedOffInterfaceThread& operator=(const ReleasedOffInterfaceThread&) = delete;

  private:
    QStringList& names_;
};

} // namespace velmora
