#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include "support/sql_files.h"
#include "support/temp_drive.h"

namespace velmora::test {

// A live settings database and a delivered one in Upgrade, both made from
// the shipped file.
class MigrationPair : public ::testing::Test {
  protected:
    void SetUp() override {
        live = drive.ProgramFolder() + "/Velmora.mdb";
        upgrade = drive.ProgramFolder() + "/Upgrade/Velmora.mdb";
        QDir().mkpath(drive.ProgramFolder() + "/Upgrade");
        MakeSettingsFile(live);
        MakeSettingsFile(upgrade);
    }

    TempDrive drive;
    QString live;
    QString upgrade;
};

} // namespace velmora::test
