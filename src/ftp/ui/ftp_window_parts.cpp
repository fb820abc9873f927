#include "ftp/ui/ftp_window_parts.h"

#include <QComboBox>
#include <QLineEdit>

namespace velmora {

void ComboFtpFolderList::Clear() {
    combo_->clear();
}

void ComboFtpFolderList::Add(const QString& name) {
    combo_->addItem(name);
}

bool ComboFtpFolderList::Select(int index) {
    if (index < 0 || index >= combo_->count()) return false;
    combo_->setCurrentIndex(index);
    return true;
}

QString ComboFtpFolderList::SelectedText() const {
    return combo_->currentText();
}

void FtpStatusLine::SetStatusText(const QString& text) {
    box_->setText(text);
    // A line longer than the box shows its start: what happened, then the name.
    box_->setCursorPosition(0);
}

} // namespace velmora
