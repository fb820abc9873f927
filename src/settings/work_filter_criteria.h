#pragma once

#include <QString>

namespace velmora {

// The current work filter as the WORK FILTERS page holds it: one member per
// box or check box, named after the control. The recall of a work filter
// fills it, the page shows and edits it, and the list builds read it afresh
// for every file they examine. An empty box filters nothing.
struct WorkFilterCriteria {
    QString txtInQueueFilterAuthor;     // author name, blanks as typed
    QString txtInQueueFilterAuthorID;   // author PIN
    QString txtInQueueFilterSystemID;   // file number
    QString txtInQueueFilterSaved;      // transcriptionist
    QString txtInQueueFilterWork;       // work-type number
    QString txtInQueueFilterDepartment; // department number
    QString txtInQueueFilterSubject;    // Reference
    QString txtInQueueFilterSecretary;  // exclusive assignment (hidden)
    QString txtInQueueFilterDateFrom;   // dictated from
    QString txtInQueueFilterDateTo;     // dictated to
    QString txtInQueueFilterLength;     // longest length in minutes
    bool chkInQueueFilterSavedOnly = false;
    bool chkInQueueFilterExcAsgPlusAny = false; // hidden
    bool chkInQueueFilterPriority = false;

    bool operator==(const WorkFilterCriteria&) const = default;
};

} // namespace velmora
