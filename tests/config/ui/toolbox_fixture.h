#pragma once

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "config/ui/frm_configuration.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filters_page.h"
#include "settings/work_filter_criteria.h"
#include "shell/main_window_fixture.h"

namespace velmora::test {

// The settings dialog loaded over a main window on a temporary drive with
// the live database made from the shipped one. The neighbours' steps are
// recorded in `calls`; the work filters' recall puts `recalled` and
// `recalledSource` in place.
class ToolboxTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ConfigurationHooks hooks;
        hooks.filterRecall = [this] {
            calls << "FilterRecall";
            criteria = recalled;
            dialog->workFilters->criteriaControls->ShowCriteria();
            window->txtFilterPoolPathChoice->setText(recalledSource);
        };
        hooks.stopMedia = [this] { calls << "StopMedia"; };
        hooks.releaseMedia = [this] { calls << "ReleaseMedia"; };
        hooks.pause = [this](double seconds) { calls << QStringLiteral("Pause %1").arg(seconds); };
        hooks.disableWorkListControls = [this] { calls << "Disable"; };
        hooks.enableWorkListControls = [this] { calls << "Enable"; };
        hooks.reloadSessionSettings = [this] { calls << "Reload"; };
        dialog = std::make_unique<frmConfiguration>(programFolder, runState, settings(), criteria,
                                                    database(), dialogs, clock, *window, hooks);
        dialog->EnsureLoaded();
        calls.clear();
    }
    void TearDown() override {
        dialog.reset();
        MainWindowTest::TearDown();
    }
    void Exec(const QString& sql) {
        QSqlQuery q(database().Connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // The whole stored settings row, field by field.
    QStringList StoredRow() {
        QSqlQuery q(database().Connection());
        EXPECT_TRUE(q.exec("SELECT * FROM GeneralSettings") && q.next());
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.record().fieldName(i) + "=" + q.value(i).toString();
        return row;
    }
    void OpenToolbox() {
        window->show();
        dialog->cmdToolbox_Click();
    }

    WorkFilterCriteria criteria;
    WorkFilterCriteria recalled;
    QString recalledSource;
    QStringList calls;
    std::unique_ptr<frmConfiguration> dialog;
};

} // namespace velmora::test
