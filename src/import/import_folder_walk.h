#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/core/file_ops.h"

namespace velmora {

// The ordinary files of an import folder, one at a time, the folder listed
// again for each next file: a file that arrived meanwhile is taken too, one
// already gone is not, and none is met twice.
class ImportFolderWalk {
  public:
    explicit ImportFolderWalk(const QString& folder) : folder_(folder) {}

    // False when the folder cannot be listed; otherwise name is the next
    // file, or empty when none is left.
    bool Next(QString& name) {
        // An empty path would list the working folder.
        if (folder_.isEmpty()) return false;
        bool ok = false;
        const QStringList names = FileOps::ListFiles(folder_, QStringLiteral("*.*"), &ok);
        if (!ok) return false;
        name.clear();
        for (const QString& n : names)
            if (!met_.contains(n)) {
                name = n;
                Met(n);
                break;
            }
        return true;
    }
    // A name that is not to be met by this walk (a file made during it).
    void Met(const QString& name) { met_.insert(name); }

  private:
    QString folder_;
    QSet<QString> met_;
};

} // namespace velmora
