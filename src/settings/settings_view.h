#pragma once

#include "settings/settings_database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace velmora {

// A view of one table of the settings database: the table's rows in their
// order (ForcedSort for filters and FTP profiles, the number for WorkXRef and
// ImportAuthors), read when the view opens and again on Requery(), and a
// current row. Views of one table are independent: a write through one is
// seen by another when that one re-reads.
//
// Reading: Field(name) of the current row. FtpServerPassword reads as the
// clear password; StoredField gives the stored form.
//
// Writing: every row write is one transaction (or joins the database's
// own, see SettingsDatabase::BeginTransaction): Edit() (or AddNew()),
// SetField(...), Update(). Only the fields set are written, so a write never
// puts back values that another view changed meanwhile. Update() returns
// false and leaves the row as it was when the write fails (a duplicate order
// value or filter name, a closed database, a row gone); the view's copy of
// the row then also stays as it was. Callers that hold edits for a row
// (bound boxes) store them with Edit/SetField/Update before moving away.
class SettingsView {
  public:
    SettingsView(SettingsDatabase& db, SettingsTable table);

    SettingsTable Table() const { return table_; }

    // Opens or re-opens the view: reads the table in its order and stands on
    // the first row. False when the table cannot be read (the view is empty).
    bool Open();
    bool Requery() { return Open(); }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // True when there is no current row (before the first or past the last).
    bool Bof() const { return pos_ < 0; }
    bool Eof() const { return pos_ >= RecordCount(); }
    void MoveFirst() { pos_ = 0; }
    void MoveNext();
    void MovePrevious();
    bool HasRow() const { return pos_ >= 0 && pos_ < RecordCount(); }

    // A field of the current row; an invalid QVariant when there is no row or
    // no such field. Null fields read as invalid QVariants (empty text).
    QVariant Field(const QString& name) const;
    QString Text(const QString& name) const { return Field(name).toString(); }
    QVariant StoredField(const QString& name) const;
    bool HasField(const QString& name) const { return columns_.contains(name); }
    QStringList Columns() const { return columns_; }

    // Stands on the first row (in the view's order) whose field equals the
    // value, texts compared without letter case; the value is compared as a
    // value, never as part of a query. False, and NoMatch(), when there is
    // none; the position is then unchanged.
    bool FindFirst(const QString& field, const QVariant& value);
    bool NoMatch() const { return noMatch_; }

    // Row writes.
    void Edit();
    void AddNew();
    void SetField(const QString& name, const QVariant& value);
    // Stores the stored form as it is (the bootstrap's copy of
    // FtpServerPassword).
    void SetStoredField(const QString& name, const QVariant& value);
    bool Update();
    void CancelUpdate();
    // Deletes the current row, then stands on the row that followed it.
    bool Delete();

    QString LastError() const { return lastError_; }

  private:
    struct Row {
        qint64 rowId = 0;
        QVector<QVariant> values;
    };
    enum class EditMode { None, Edit, Add };

    int ColumnIndex(const QString& name) const { return columns_.indexOf(name); }
    bool Fail(const QString& text);
    bool IsSecretField(const QString& name) const;
    QString OrderClause() const;
    bool ReadRow(qint64 rowId, Row& row);
    void Stage(const QString& name, const QVariant& value, bool protect);

    SettingsDatabase& db_;
    SettingsTable table_;
    QStringList columns_;
    QVector<Row> rows_;
    int pos_ = 0;
    bool noMatch_ = false;
    EditMode mode_ = EditMode::None;
    struct Pending {
        QString name;
        QVariant value;
        bool protect = false; // a clear secret, protected at Update
    };
    QVector<Pending> pending_;
    QString lastError_;
};

} // namespace velmora
