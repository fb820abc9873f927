#include "config/ui/pages/work_filters_page.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

#include "config/date_format.h"
#include "platform/core/number_text.h"
#include "settings/work_filter_criteria.h"
#include "shell/form_builder.h"

namespace velmora {

namespace {

QDateEdit* Picker(QWidget* parent, const char* name, int left, int top) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    form::Place(picker, left, top, 1575, 315);
    return picker;
}

} // namespace

WorkFiltersPage::WorkFiltersPage(WorkFilterCriteria& criteria, QWidget* parent)
    : QFrame(parent), criteria_(criteria) {
    setObjectName(QStringLiteral("frameWorkFilters"));
    setFrameShape(QFrame::NoFrame);
    form::Place(this, 120, 360, 9855, 5700);

    form::Label(this, "lblFilterRecall", QStringLiteral("Work Filter"), 120, 180, 1500, 195);
    comboFilterRecall = form::Combo(this, "comboFilterRecall", 1680, 120, 3495, 315);
    UpDown1FilterRecall = new QSpinBox(this);
    UpDown1FilterRecall->setObjectName(QStringLiteral("UpDown1FilterRecall"));
    UpDown1FilterRecall->setRange(-1, 1);
    UpDown1FilterRecall->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    form::Place(UpDown1FilterRecall, 5235, 120, 600, 315);
    cmdFilterButtons[4] =
        form::Button(this, "cmdFilterButtons", QStringLiteral("Paste"), 6000, 120, 1200, 315);
    cmdFilterButtons[4]->setProperty("index", 4);

    form::Label(this, "lblFilterPoolPath", QStringLiteral("Dictation Source"), 120, 660, 1500, 195);
    comboFilterPoolPath = form::Combo(this, "comboFilterPoolPath", 1680, 600, 3495, 315);
    form::Label(this, "lblWorkCrossRef1", QStringLiteral("Work"), 120, 1140, 1500, 195);
    comboWorkCrossRef1 = form::Combo(this, "comboWorkCrossRef1", 1680, 1080, 3495, 315);
    form::Label(this, "lblDeptCrossRef1", QStringLiteral("Dept"), 120, 1620, 1500, 195);
    comboDeptCrossRef1 = form::Combo(this, "comboDeptCrossRef1", 1680, 1560, 3495, 315);

    form::Label(this, "lblDictatedFrom", QStringLiteral("Dictated From"), 120, 2100, 1500, 195);
    txtInQueueFilterDateFrom =
        form::Box(this, "txtInQueueFilterDateFrom", QString(), 1680, 2040, 1575, 315);
    DTPickerDictatedFrom = Picker(this, "DTPickerDictatedFrom", 3360, 2040);
    form::Label(this, "lblDictatedTo", QStringLiteral("Dictated To"), 120, 2580, 1500, 195);
    txtInQueueFilterDateTo =
        form::Box(this, "txtInQueueFilterDateTo", QString(), 1680, 2520, 1575, 315);
    DTPickerDictatedTo = Picker(this, "DTPickerDictatedTo", 3360, 2520);
    txtInQueueFilterSecretary =
        form::Box(this, "txtInQueueFilterSecretary", QString(), 0, 0, 255, 285);
    txtInQueueFilterSecretary->hide();

    connect(comboFilterPoolPath, &QComboBox::activated, this,
            [this] { comboFilterPoolPath_Click(); });
    connect(comboWorkCrossRef1, &QComboBox::activated, this,
            [this] { comboWorkCrossRef1_Click(); });
    connect(comboDeptCrossRef1, &QComboBox::activated, this,
            [this] { comboDeptCrossRef1_Click(); });
}

void WorkFiltersPage::comboFilterPoolPath_Click() {
    if (dictationSourceShown && dictationSourceShown()) return;
    if (focusBox) focusBox();
}

void WorkFiltersPage::comboWorkCrossRef1_Click() {
    const int position = comboWorkCrossRef1->currentIndex();
    criteria_.txtInQueueFilterWork = position <= 0 ? QString() : QString::number(position - 1);
}

void WorkFiltersPage::comboDeptCrossRef1_Click() {
    const int position = comboDeptCrossRef1->currentIndex();
    criteria_.txtInQueueFilterDepartment =
        position <= 0 ? QString() : QString::number(position - 1);
}

void WorkFiltersPage::FillCrossReferences(const QStringList& work, const QStringList& dept) {
    for (QComboBox* combo : {comboWorkCrossRef1, comboDeptCrossRef1}) {
        combo->clear();
        combo->addItem(QString());
    }
    comboWorkCrossRef1->addItems(work);
    comboDeptCrossRef1->addItems(dept);
}

bool WorkFiltersPage::SelectNumber(QComboBox* combo, const QString& number) {
    // A number with no entry leaves the picker and the filter as they are.
    const int entry = number.isEmpty() ? 0 : int(std::lround(LeadingNumber(number))) + 1;
    if (entry < 0 || entry >= combo->count()) return false;
    combo->setCurrentIndex(entry);
    return true;
}

void WorkFiltersPage::SelectFilterCrossReferences() {
    if (SelectNumber(comboWorkCrossRef1, criteria_.txtInQueueFilterWork))
        comboWorkCrossRef1_Click();
    if (SelectNumber(comboDeptCrossRef1, criteria_.txtInQueueFilterDepartment))
        comboDeptCrossRef1_Click();
}

void WorkFiltersPage::SetPickerFormat(const QString& format, const QDate& today) {
    for (QDateEdit* picker : {DTPickerDictatedFrom, DTPickerDictatedTo}) {
        picker->setDisplayFormat(format);
        picker->setMinimumDate(EarliestFilterDate());
    }
    DTPickerDictatedFrom->setMaximumDate(today);
    DTPickerDictatedFrom->update();
    DTPickerDictatedTo->update();
}

} // namespace velmora
