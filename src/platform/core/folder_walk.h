#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/core/file_ops.h"
#include "platform/core/paths.h"

namespace velmora {

// The ordinary files of a folder, one at a time: a file that arrived
// meanwhile is taken too, one already gone is not, and none is met twice.
// One listing serves the walk and the folder is read again only when it
// runs out, so a walk of a queue of n files costs a few listings, not n.
class FolderWalk {
  public:
    FolderWalk(const QString& folder, const QString& pattern)
        : folder_(folder), pattern_(pattern) {}

    // False when the folder cannot be listed; otherwise name is the next
    // file, or empty when none is left.
    bool Next(QString& name) {
        name.clear();
        // An empty path would list the working folder.
        if (folder_.isEmpty()) return false;
        for (bool listedNow = false;;) {
            while (at_ < names_.size()) {
                const QString& n = names_[at_++];
                if (met_.contains(n)) continue;
                Met(n);
                // Gone since the listing: another workstation took it.
                if (!FileOps::IsFile(Paths::Join(folder_, n))) continue;
                name = n;
                return true;
            }
            if (listedNow) return true;
            bool ok = false;
            names_ = FileOps::ListFiles(folder_, pattern_, &ok);
            at_ = 0;
            if (!ok) return false;
            listedNow = true;
        }
    }
    // A name that is not to be met by this walk (a file made during it).
    void Met(const QString& name) { met_.insert(name); }

  private:
    QString folder_;
    QString pattern_;
    QStringList names_;
    qsizetype at_ = 0;
    QSet<QString> met_;
};

} // namespace velmora
