/*
 * Reorders the FTP folders by rewriting ForcedSort, either moving one folder past its listed
 * neighbour or giving all 25 their default places. Both run in one transaction and roll back when
 * a SetPlace fails. A move reads the rows through RowsInOrder and uses InUse to turn a list index
 * into a table row.
 */
#include "ftp/ftp_folder_order.h"

#include <QSqlQuery>
#include <QVariant>

#include <vector>

#include "settings/settings_database.h"

namespace velmora {
namespace {

struct OrderRow {
    int folder = 0;
    QString place;
    QVariant name;
};

// The cast sorts places as numbers, so "9" comes before "10". A failed query gives no rows, which
// MoveFtpFolder then answers with nullopt.
std::vector<OrderRow> RowsInOrder(SettingsDatabase& database) {
    std::vector<OrderRow> rows;
    QSqlQuery q(database.Connection());
    if (!q.exec(QStringLiteral("SELECT NumericSort, ForcedSort, FtpServerName FROM FtpSettings "
                               "ORDER BY CAST(ForcedSort AS INTEGER), ForcedSort, rowid")))
        return rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2)});
    return rows;
}

bool InUse(const OrderRow& row) {
    return !row.name.isNull() && !IsUnusedFtpProfileName(row.name.toString());
}

// Also false when no row, or more than one, has this folder number.
bool SetPlace(SettingsDatabase& database, int folder, const QString& place) {
    QSqlQuery q(database.Connection());
    q.prepare(QStringLiteral("UPDATE FtpSettings SET ForcedSort = ? WHERE NumericSort = ?"));
    q.addBindValue(place);
    q.addBindValue(folder);
    return q.exec() && q.numRowsAffected() == 1;
}

} // namespace

std::optional<int> MoveFtpFolder(SettingsDatabase& database, int index, FolderMove move) {
    const std::vector<OrderRow> rows = RowsInOrder(database);
    // With rows in use, unused, in use, this holds 0 and 2, so list index 1 means table row 2.
    std::vector<size_t> listed; // table positions of the list's entries
    for (size_t i = 0; i < rows.size(); ++i)
        if (InUse(rows[i])) listed.push_back(i);
    const int to = move == FolderMove::Up ? index - 1 : index + 1;
    if (index < 0 || index >= int(listed.size()) || to < 0 || to >= int(listed.size()))
        return std::nullopt;
    const OrderRow& moved = rows[listed[size_t(index)]];
    const OrderRow& other = rows[listed[size_t(to)]];
    if (move == FolderMove::Up && moved.name.toString().isEmpty()) return std::nullopt;
    if (move == FolderMove::Down) {
        // Looks at the row directly below in the table, which may be one the list does not show.
        const size_t next = listed[size_t(index)] + 1;
        if (next >= rows.size() || rows[next].name.toString().isEmpty()) return std::nullopt;
    }
    // The places are unique: the moved row waits at "99" within the
    // transaction.
    if (!database.BeginTransaction()) return std::nullopt;
    // For places "10" and "11": the moved row goes to "99", the other takes "10", then the moved
    // row takes "11".
    if (!SetPlace(database, moved.folder, QStringLiteral("99")) ||
        !SetPlace(database, other.folder, moved.place) ||
        !SetPlace(database, moved.folder, other.place)) {
        database.Rollback();
        return std::nullopt;
    }
    if (!database.Commit()) return std::nullopt;
    return to;
}

bool DefaultSortFtpFolders(SettingsDatabase& database) {
    if (!database.BeginTransaction()) return false;
    // The first pass parks folders 1 to 25 at 40 to 64, the second puts them at 10 to 34. Writing
    // 10 to folder 1 at once could collide with a folder still holding it.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 1; k <= 25; ++k) {
            if (!SetPlace(database, k, QString::number((pass == 0 ? 39 : 9) + k))) {
                database.Rollback();
                return false;
            }
        }
    }
    return database.Commit();
}

} // namespace velmora
