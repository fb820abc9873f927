/*
 * Fills an 800 by 500 main window with one centred label, which Qt frees together with the window.
 */
#include "placeholder_window.h"

#include <QLabel>

namespace velmora {

PlaceholderWindow::PlaceholderWindow() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora"));
    auto* label = new QLabel(QStringLiteral("Velmora"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(800, 500);
}

} // namespace velmora
