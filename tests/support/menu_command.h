#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

namespace velmora::test {

// A menu command chosen: the menu bar runs it once its own handling of the
// key or click has ended (a queued call), which this lets run before it
// returns. Tests about the way through the bar type its keys instead.
inline void ChooseMenuCommand(QAction* command) {
    command->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace velmora::test
