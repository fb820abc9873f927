/*
 * Turns the intake light and label enumerators into fixed widget names through two independent,
 * stateless switches.
 */
#include "intake/intake_feedback.h"

namespace velmora {

QString IntakeLightName(IntakeLight light) {
    switch (light) {
    case IntakeLight::Ftp:
        return QStringLiteral("shapeFtp");
    // The capitals are irregular (Ds2 gives "shapedS2"), so these names cannot be built from the
    // enumerators.
    case IntakeLight::Ds2:
        return QStringLiteral("shapedS2");
    case IntakeLight::Import:
        return QStringLiteral("shapeImport");
    case IntakeLight::Eu2:
        return QStringLiteral("shapeeU2");
    case IntakeLight::Ew2:
        return QStringLiteral("shapeeW2");
    case IntakeLight::UpdateFileList:
        return QStringLiteral("shapeUpdateFileList");
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // of a light left out.
    return QString();
}

QString IntakeLabelName(IntakeLabel label) {
    switch (label) {
    case IntakeLabel::FtpParsing:
        return QStringLiteral("lblFtpParsing");
    case IntakeLabel::FtpWait:
        return QStringLiteral("lblFtpWait");
    case IntakeLabel::AutoRefresh1:
        return QStringLiteral("lblAutoRefreshQueueList1");
    case IntakeLabel::AutoRefresh2:
        return QStringLiteral("lblAutoRefreshQueueList2");
    }
    // A null text, as for an unmatched light.
    return QString();
}

} // namespace velmora
