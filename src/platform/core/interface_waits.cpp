#include "platform/core/interface_waits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

namespace velmora {

namespace {

using Steady = std::chrono::steady_clock;

// The longest rest between two turns of the interface while a wait lets
// it run.
constexpr std::chrono::milliseconds kRest(5);

// The innermost open step whose waits take the user's input; none while
// what its events run runs.
thread_local const InputTakingStep* t_step = nullptr;

bool OnInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

enum class Ended { Done, Deadline, GaveUp };

Ended Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
           const std::function<bool()>& done, Steady::time_point deadline, bool mayGiveUp) {
    cv.wait_until(lock, std::min(Steady::now() + kQuietWait, deadline), done);
    const bool interface = OnInterfaceThread();
    const bool input = interface && InputTakingStep::TakesInput();
    const QEventLoop::ProcessEventsFlags flags =
        input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    std::optional<Steady::time_point> giveUpAt;
    while (!done()) {
        const Steady::time_point now = Steady::now();
        if (now >= deadline) return Ended::Deadline;
        if (mayGiveUp && input && !giveUpAt && InputTakingStep::Halted())
            giveUpAt = now + kHaltGrace;
        if (giveUpAt && now >= *giveUpAt) return Ended::GaveUp;
        if (interface) {
            lock.unlock();
            RunInterfaceEvents(flags);
            lock.lock();
        }
        Steady::time_point until = std::min(Steady::now() + kRest, deadline);
        if (giveUpAt) until = std::min(until, *giveUpAt);
        cv.wait_until(lock, until, done);
    }
    return Ended::Done;
}

} // namespace

InputTakingStep::InputTakingStep(std::function<bool()> halted)
    : halted_(std::move(halted)), outer_(t_step) {
    t_step = this;
}

InputTakingStep::~InputTakingStep() {
    t_step = outer_;
}

bool InputTakingStep::TakesInput() {
    return t_step && OnInterfaceThread();
}

bool InputTakingStep::Halted() {
    return TakesInput() && t_step->halted_ && t_step->halted_();
}

EventsOfOthers::EventsOfOthers() : step_(std::exchange(t_step, nullptr)) {}

EventsOfOthers::~EventsOfOthers() {
    t_step = step_;
}

void RunInterfaceEvents(QEventLoop::ProcessEventsFlags flags) {
    const EventsOfOthers others;
    QCoreApplication::processEvents(flags);
    if (flags.testFlag(QEventLoop::ExcludeUserInputEvents)) HandOverHeldInput();
}

void HandOverHeldInput() {
    // The xcb platform moves the input a turn keeps out to a queue of its
    // own, which a later turn takes only once the event dispatcher is woken
    // again: without it, the input would wait for the next unrelated wake
    // (a click on Cancel taken a minute late).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void WaitLettingInterfaceRun(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             const std::function<bool()>& done) {
    Wait(lock, cv, done, Steady::time_point::max(), false);
}

bool WaitLettingInterfaceRun(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             const std::function<bool()>& done, Steady::time_point deadline) {
    return Wait(lock, cv, done, deadline, false) == Ended::Done;
}

bool WaitUnlessHalted(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                      const std::function<bool()>& done) {
    return Wait(lock, cv, done, Steady::time_point::max(), true) == Ended::Done;
}

} // namespace velmora
