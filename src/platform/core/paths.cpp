/*
 * Builds the program's paths from one drive root, read from the environment again at each call, so
 * that stored Windows paths map below it and joined names get their separator.
 */
#include "platform/core/paths.h"

#include <QDir>
#include <QtGlobal>

namespace velmora {

QString Paths::DriveRoot() {
    QString root = qEnvironmentVariable("VELMORA_DRIVE");
    if (root.isEmpty()) {
#ifdef Q_OS_WIN
        root = QStringLiteral("C:/");
#else
        root = QDir::homePath();
#endif
    }
    root = QDir::fromNativeSeparators(root);
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The root folder becomes an empty text because callers append a part that begins with "/":
    // "/" would otherwise give "//Kelmor/Velmora".
    if (root == QLatin1String("/")) return QString();
    return root;
}

QString Paths::ProgramFolder() {
    return DriveRoot() + QStringLiteral("/Kelmor/Velmora");
}

bool Paths::HasDriveLetter(const QString& stored) {
    return stored.size() >= 2 && stored.at(1) == QLatin1Char(':') && stored.at(0).isLetter() &&
           stored.at(0).unicode() < 128;
}

QString Paths::MapStoredPath(const QString& stored) {
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!HasDriveLetter(path)) return path;
    QString rest = path.mid(2);
    // A path without a separator after the colon still lands below the root: with the root
    // "/home/u", "c:data" gives "/home/u/data", and "c:" alone gives "/home/u/".
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/'))) rest.prepend(QLatin1Char('/'));
    if (rest.isEmpty()) rest = QStringLiteral("/");
    return DriveRoot() + rest;
}

QString Paths::FolderVariable(const QString& stored) {
    return WithSlash(MapStoredPath(stored));
}

QString Paths::WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString Paths::Join(const QString& folder, const QString& name) {
    return WithSlash(folder) + name;
}

} // namespace velmora
