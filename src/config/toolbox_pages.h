#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The settings dialog's pages, numbered as its tab strip numbers them.
enum class ConfigPage {
    GeneralSettings = 1,
    WorkFilters = 2,
    DictationSource = 3,
    FtpSettings = 4,
    EmailAlerts = 5
};

// The notice that refuses a page while a dictation is open.
struct PageRefusal {
    QString title;
    QString text;
    bool operator==(const PageRefusal&) const = default;
};

// WORK FILTERS and DICTATION SOURCE are refused while a dictation is open
// (JobStarted): changing the filter or the sources then would pull the open
// file's folder from under it. The other pages always open.
std::optional<PageRefusal> RefusalFor(ConfigPage page, bool jobStarted,
                                      const QString& productTitle);

} // namespace velmora
