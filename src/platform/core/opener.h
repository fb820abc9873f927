#pragma once

#include <QString>

#include <functional>

class QObject;

namespace velmora {

// Starts a desktop opener (xdg-open and the like) on one item, as a process
// of its own whose exit status is read: such an opener says that nothing
// could open the item only by its exit status (xdg-open 3: no method
// available). `failed` runs once, from the event loop, when the opener ends
// with a status other than 0 or by a signal; one still running (an opener
// that waits for the program it started) never counts as failed. The opener
// gets the item as one argument, never inside a command line, and none of
// this program's descriptors, and runs in a session of its own: it is not
// stopped when this program or its process group is.
// `owner` keeps the watch: destroyed first, nothing is told. False when the
// opener could not be started.
bool StartOpener(const QString& opener, const QString& item, std::function<void()> failed,
                 QObject* owner);

} // namespace velmora
