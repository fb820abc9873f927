#include "config/ui/pages/dictation_source_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/form_builder.h"
#include "shell/twips.h"

namespace velmora {

DictationSourcePage::DictationSourcePage(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frameConfigAlternatePath"));
    setFrameShape(QFrame::NoFrame);
    form::Place(this, 120, 360, 9855, 5700);
    frameDictationPathBrowseTo = form::Group(this, "frameDictationPathBrowseTo",
                                             QStringLiteral("Browse To Path"), 120, 0, 9615, 2160);
    framePoolPaths = form::Group(this, "framePoolPaths", QStringLiteral("Dictation Source"), 120,
                                 2280, 9615, 1920);
    frameTallywrightPaths = form::Group(this, "frameTallywrightPaths",
                                        QStringLiteral("Tallywright Data"), 120, 2280, 9615, 1920);
    frameTallywrightPaths->hide();
    lblTallywrightMirotanName =
        form::Label(this, "lblTallywrightMirotanName", QStringLiteral("Transcriptionist"), 240,
                    4380, 1500, 195);
    txtTallywrightMirotanName =
        form::Box(this, "txtTallywrightMirotanName", QString(), 1800, 4320, 2055, 285);
    lblTallywrightTimeOffset = form::Label(this, "lblTallywrightTimeOffset",
                                           QStringLiteral("Time Offset"), 4200, 4380, 1200, 195);
    txtTallywrightTimeOffset =
        form::Box(this, "txtTallywrightTimeOffset", QString(), 5400, 4320, 615, 285);
    cmdTimeOffsetAdjust[0] =
        form::Button(this, "cmdTimeOffsetAdjust", QStringLiteral("+"), 6120, 4320, 375, 285);
    cmdTimeOffsetAdjust[1] =
        form::Button(this, "cmdTimeOffsetAdjust", QStringLiteral("-"), 6540, 4320, 375, 285);
    for (int i = 0; i < 2; ++i)
        cmdTimeOffsetAdjust[i]->setProperty("index", i);
    frameFilePaths = form::Group(this, "frameFilePaths", QString(), 120, 2280, 9615, 1920);
    frameFilePaths->hide();
    frameDocumentPath = form::Group(this, "frameDocumentPath", QStringLiteral("Document Path"), 120,
                                    4200, 9615, 720);
    frameDocumentPath->hide();
}

void DictationSourcePage::ShowSourceRows() {
    framePoolPaths->show();
    frameTallywrightPaths->hide();
    resize(width(), TwipsToPixels(5060));
    for (QWidget* w : {static_cast<QWidget*>(lblTallywrightMirotanName),
                       static_cast<QWidget*>(lblTallywrightTimeOffset),
                       static_cast<QWidget*>(txtTallywrightMirotanName),
                       static_cast<QWidget*>(txtTallywrightTimeOffset),
                       static_cast<QWidget*>(cmdTimeOffsetAdjust[0]),
                       static_cast<QWidget*>(cmdTimeOffsetAdjust[1])})
        w->hide();
}

} // namespace velmora
