#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "settings/demographic_fields.h"

namespace velmora {

// What one panel of the player's status bar is given; a tool tip only
// where the layout writes one.
struct StatusBarPanel {
    int widthTwips = 0;
    QString text;
    std::optional<QString> toolTip;
};

// The status bar of an opened dictation: the full layout writes all seven
// panels; the short one (an author name longer than 14 characters, a file
// whose name is no dictation name) writes panels 1 and 2 and leaves the
// others as they were.
struct StatusBarLayout {
    bool full = false;
    std::array<std::optional<StatusBarPanel>, 7> panels;
};

// The author as shown: every "-" a blank.
QString AuthorDisplayNameOf(const DemographicFields& fields);

// "03/15/2013" gives "03/15/13".
QString ShortDictDate(const QString& dictDate);

// The layout for a parsed name. deptName and workName look a number up in
// the cross references; they are asked only for the full layout, the
// department first.
StatusBarLayout DictationStatusBar(const DemographicFields& fields, const QString& subjectHeading,
                                   const std::function<QString(int)>& deptName,
                                   const std::function<QString(int)>& workName);

// Longest displayed author name of the full layout.
constexpr int kFullLayoutAuthorLength = 14;

} // namespace velmora
