#pragma once

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

// A folder this process cannot write while the object lives. Its permissions
// become read-only; and since root writes anywhere, a root process runs as
// the user "nobody" meanwhile, with the folders from `root` down made
// passable for it. Everything is put back on destruction.
class UnwritableFolder {
  public:
    UnwritableFolder(const QString& root, const QString& folder, mode_t mode = 0555)
        : folder_(folder) {
        folderMode_ = ModeOf(folder);
        if (::geteuid() == 0) {
            for (QString path = folder; path.startsWith(root); path = ParentOf(path)) {
                modes_.append({path, ModeOf(path)});
                ::chmod(Name(path).constData(), 0755);
                if (path == root) break;
            }
        }
        ::chmod(Name(folder).constData(), mode);
        if (::geteuid() == 0) dropped_ = ::seteuid(kNobody) == 0;
    }
    ~UnwritableFolder() {
        if (dropped_) (void)::seteuid(0);
        for (const auto& [path, mode] : modes_)
            ::chmod(Name(path).constData(), mode);
        ::chmod(Name(folder_).constData(), folderMode_);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // False when root could not give up its rights: the folder is writable.
    bool IsUnwritable() const { return ::geteuid() != 0; }

  private:
    static constexpr uid_t kNobody = 65534;
    static QByteArray Name(const QString& path) { return QFile::encodeName(path); }
    static mode_t ModeOf(const QString& path) {
        struct stat st;
        return ::stat(Name(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0755;
    }
    static QString ParentOf(const QString& path) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        return slash > 0 ? path.left(slash) : QString();
    }

    QString folder_;
    mode_t folderMode_ = 0755;
    QList<QPair<QString, mode_t>> modes_;
    bool dropped_ = false;
};

// A folder this process can neither list nor write (mode 000) while the
// object lives, root included, as above.
class UnreadableFolder : public UnwritableFolder {
  public:
    UnreadableFolder(const QString& root, const QString& folder)
        : UnwritableFolder(root, folder, 0) {}
};

} // namespace velmora::test
