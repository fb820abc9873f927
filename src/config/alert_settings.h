#pragma once

#include <QString>
#include <QUrl>

#include <array>

namespace velmora {

class GeneralSettings;
struct RunState;

// The twelve e-mail alert criteria in the order of their check boxes: the
// six events (Completed, Save, Skip, Download, Import, Stream), then the
// same six for priority dictations only.
using AlertCriteria = std::array<bool, 12>;
AlertCriteria StoredAlertCriteria(const GeneralSettings& settings);
// A click on any criteria box: the stored fields and the twelve run-time
// flags all follow the boxes, so an alert queued next already uses them.
void ApplyAlertCriteria(GeneralSettings& settings, RunState& state, const AlertCriteria& ticked);

// The page offering the alert program's installation packages, on the
// maker's site; empty when the site is no web address.
QUrl AlertProgramInstallPage(const QString& makerWebSite);

} // namespace velmora
