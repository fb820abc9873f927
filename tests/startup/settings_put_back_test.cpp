#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Sql;
using test::SqlColumn;

// An upgrade being put back whose settings added a field with a default,
// while another program wrote to them: rows it added without the field
// (which then holds only its default), and rows that hold something of
// their own there, which the office's settings cannot take.
class SettingsPutBack : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("Temp"))));
        test::MakeSettingsFile(Path(kKept));
        revision = Sql(Path(kKept), "SELECT Revision FROM RevisionInfo").toString();
        const QString placed = Path(PlacedSettingsName());
        test::MakeSettingsFile(placed);
        Sql(placed, "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
        Sql(placed, "ALTER TABLE FilterDefinitions ADD COLUMN Shared TEXT NOT NULL DEFAULT 'N'");
        ASSERT_TRUE(QFile::copy(placed, Live()));
        QFile::setPermissions(Live(), QFile::ReadOwner | QFile::WriteOwner);
        for (int n = 1; n <= kOwn; ++n)
            Add(n, "Y");
        for (int n = kOwn + 1; n <= kOwn + kPlain; ++n)
            Add(n, nullptr);
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Unfinished;
        record.replacing = true;
        record.putBack = {{QStringLiteral("Velmora.mdb"), kKept}};
        ASSERT_TRUE(record.Write(folder));
    }
    QString Path(const QString& relative) const { return folder + "/" + relative; }
    QString Live() const { return Path(QStringLiteral("Velmora.mdb")); }
    // Another program adds filter n, with a value of its own in the added
    // field or none.
    void Add(int n, const char* shared) {
        if (shared)
            Sql(Live(),
                "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Shared) "
                "VALUES (?, ?, ?)",
                {QString::number(5000 + n), QStringLiteral("Added %1").arg(n),
                 QString::fromLatin1(shared)});
        else
            Sql(Live(), "INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES (?, ?)",
                {QString::number(5000 + n), QStringLiteral("Added %1").arg(n)});
    }
    QStringList Filters() const {
        QStringList names;
        for (const QVariant& v : SqlColumn(Live(), "SELECT FilterName FROM FilterDefinitions "
                                                   "WHERE ForcedSort > '5000' ORDER BY ForcedSort"))
            names << v.toString();
        return names;
    }

    static constexpr int kOwn = 12;  // more than a box names
    static constexpr int kPlain = 3; // only the default in the added field
    const QString kKept = QStringLiteral("Temp/Velmora upgraded 03 08 2015 20 14 06 .mdb");
    test::TempDrive drive;
    QString folder = drive.ProgramFolder();
    QString revision;
    FakeClock clock{QDateTime(QDate(2015, 3, 8), QTime(20, 14, 6))};
};

// The settings go back with every row that fits them; the rows that do not
// are named whole, in a list beside the copy that holds them, which the box
// names. The put-back is ended before the user is told (as a kill would):
// the next start keeps the settings put back, with what was written to them
// since, and tells what the first pass carried and could not carry.
TEST_F(SettingsPutBack, WhatDoesNotFitIsNamedWholeAlsoWhenTheUndoIsMadeAgain) {
    const UndoResult undo = UndoUpgrade(folder, clock.Now(), QStringLiteral("it failed"));
    ASSERT_TRUE(undo.problem.isEmpty()) << undo.problem.toStdString();
    EXPECT_EQ(undo.settingsCarried, kPlain);
    ASSERT_EQ(undo.settingsNotCarried.size(), kOwn);
    const QString list = undo.settingsNotCarriedList;
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(QFileInfo(list).absolutePath(), QFileInfo(undo.settingsAside).absolutePath());
    const QList<QByteArray> listed = test::ReadAll(list).trimmed().split('\n');
    ASSERT_EQ(listed.size(), kOwn);
    for (int n = 1; n <= kOwn; ++n)
        EXPECT_TRUE(listed[n - 1].contains(QStringLiteral("'Added %1'").arg(n).toUtf8()))
            << listed[n - 1].constData();
    // Each of them is in the copy named.
    EXPECT_EQ(Sql(undo.settingsAside, "SELECT COUNT(*) FROM FilterDefinitions WHERE Shared = 'Y'")
                  .toInt(),
              kOwn);
    EXPECT_EQ(Filters(), (QStringList{"Added 13", "Added 14", "Added 15"}));
    EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), revision);

    test::ScriptedDialogs first;
    ASSERT_TRUE(TellUndo(first, folder, QStringLiteral("It failed."), undo, UndoAdvice::Corrected));
    const QString told = QStringLiteral("kept only in \"%1\": the %2 changes listed in \"%3\".")
                             .arg(QDir::toNativeSeparators(undo.settingsAside))
                             .arg(kOwn)
                             .arg(QDir::toNativeSeparators(list));
    ASSERT_EQ(first.shown().size(), 1);
    EXPECT_TRUE(first.shown()[0].text.contains(told)) << first.shown()[0].text.toStdString();

    // Ended before the record closed; another program goes on writing.
    Sql(Live(), "INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES ('6001', 'Later')");
    test::ScriptedDialogs next;
    ASSERT_TRUE(FinishInterruptedUpgrade(folder, clock.Now().addSecs(60), next));
    EXPECT_EQ(Filters(), (QStringList{"Added 13", "Added 14", "Added 15", "Later"}));
    EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), revision);
    ASSERT_EQ(next.shown().size(), 1);
    EXPECT_EQ(next.shown()[0].title, "Velmora - Upgrade Undone");
    const QString text = next.shown()[0].text;
    EXPECT_TRUE(text.contains(told)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("was carried into them (%1 changes)").arg(kPlain)))
        << text.toStdString();
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
}

// A few that do not fit are named in the box itself.
TEST_F(SettingsPutBack, AFewThatDoNotFitAreNamedInTheBox) {
    Sql(Live(), "DELETE FROM FilterDefinitions WHERE Shared = 'Y' AND ForcedSort > '5002'");
    const UndoResult undo = UndoUpgrade(folder, clock.Now(), QStringLiteral("it failed"));
    ASSERT_TRUE(undo.problem.isEmpty()) << undo.problem.toStdString();
    test::ScriptedDialogs dialogs;
    ASSERT_TRUE(
        TellUndo(dialogs, folder, QStringLiteral("It failed."), undo, UndoAdvice::Corrected));
    const QString text = dialogs.shown().value(0).text;
    EXPECT_TRUE(text.contains(QStringLiteral("kept only in \"%1\": FilterDefinitions: a row added "
                                             "(ForcedSort '5001', FilterName 'Added 1'); "
                                             "FilterDefinitions: a row added (ForcedSort '5002', "
                                             "FilterName 'Added 2').")
                                  .arg(QDir::toNativeSeparators(undo.settingsAside))))
        << text.toStdString();
}

// A filter changed since that the office's settings cannot take: one they
// have, changed in the field they lack and in one they have; or one the
// upgrade's migration added, which they lack.
struct ChangedFilter {
    const char* name;
    const char* sort;
    const char* filter;
    bool migrated; // added by the upgrade's migration
    const char* change;
};
void PrintTo(const ChangedFilter& c, std::ostream* os) {
    *os << c.name;
}
class SettingsPutBackChanged : public SettingsPutBack,
                               public ::testing::WithParamInterface<ChangedFilter> {};

// The settings go back with the filter as the office had it (or without
// it), none of its fields carried alone; the change is named in the box and
// in the list, and is in the copy named.
TEST_P(SettingsPutBackChanged, IsNamedAndKeptInTheCopy) {
    const ChangedFilter c = GetParam();
    Sql(Live(), "DELETE FROM FilterDefinitions WHERE Shared = 'Y'");
    if (c.migrated)
        for (const QString& f : {Path(PlacedSettingsName()), Live()})
            Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES (?, ?)",
                {QString::fromLatin1(c.sort), QString::fromLatin1(c.filter)});
    Sql(Live(), QString::fromLatin1(c.change), {QString::fromLatin1(c.sort)});
    const UndoResult undo = UndoUpgrade(folder, clock.Now(), QStringLiteral("it failed"));
    ASSERT_TRUE(undo.problem.isEmpty()) << undo.problem.toStdString();
    const QString named =
        QStringLiteral("FilterDefinitions: a row changed (ForcedSort '%1', FilterName '%2')")
            .arg(QString::fromLatin1(c.sort), QString::fromLatin1(c.filter));
    EXPECT_EQ(undo.settingsNotCarried, QStringList{named});
    EXPECT_EQ(undo.settingsCarried, kPlain);
    EXPECT_EQ(test::ReadAll(undo.settingsNotCarriedList), named.toUtf8() + '\n');
    const QString row =
        QStringLiteral("SELECT FilterName || '/' || Author FROM FilterDefinitions WHERE "
                       "ForcedSort = '%1'")
            .arg(QString::fromLatin1(c.sort));
    EXPECT_EQ(SqlColumn(Live(), row), SqlColumn(Path(kKept), row));
    EXPECT_EQ(SqlColumn(undo.settingsAside, row),
              QVariantList{QString::fromLatin1(c.filter) + "/Jones"});
    EXPECT_EQ(Filters(), (QStringList{"Added 13", "Added 14", "Added 15"}));

    test::ScriptedDialogs dialogs;
    ASSERT_TRUE(
        TellUndo(dialogs, folder, QStringLiteral("It failed."), undo, UndoAdvice::Corrected));
    ASSERT_EQ(dialogs.shown().size(), 1);
    const QString text = dialogs.shown()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("kept only in \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(undo.settingsAside), named)))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SettingsPutBackChanged,
    ::testing::Values(ChangedFilter{"AFieldTheOfficeLacks", "1001", "All Work", false,
                                    "UPDATE FilterDefinitions SET Shared = 'Y', Author = 'Jones' "
                                    "WHERE ForcedSort = ?"},
                      ChangedFilter{"AFilterTheOfficeLacks", "1003", "Migrated", true,
                                    "UPDATE FilterDefinitions SET Author = 'Jones' "
                                    "WHERE ForcedSort = ?"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
