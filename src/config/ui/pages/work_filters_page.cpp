#include "config/ui/pages/work_filters_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

#include "config/date_format.h"
#include "filters/filter_input_rules.h"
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
    BuildFilterButtons();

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

    BuildCheckBoxes();
    BuildNameBoxes();

    connect(comboFilterPoolPath, &QComboBox::activated, this,
            [this] { comboFilterPoolPath_Click(); });
    connect(comboWorkCrossRef1, &QComboBox::activated, this,
            [this] { comboWorkCrossRef1_Click(); });
    connect(comboDeptCrossRef1, &QComboBox::activated, this,
            [this] { comboDeptCrossRef1_Click(); });
}

void WorkFiltersPage::comboFilterPoolPath_Click() {
    filterPoolPathLocked_ = true;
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

// --- The name frame, the check boxes and the combos' locks ---------------------

void WorkFiltersPage::BuildFilterButtons() {
    frameWorkFilterName = form::Frame(this, "frameWorkFilterName", 60, 60, 9735, 795);
    frameWorkFilterName->setAutoFillBackground(true);
    frameWorkFilterName->setStyleSheet(QStringLiteral("background-color: #FFFFE1;"));
    frameWorkFilterName->setMouseTracking(true);
    frameWorkFilterName->installEventFilter(this);
    frameWorkFilterName->lower();
    const std::pair<const char*, const char*> buttons[] = {
        {"Add New", "Add a New Filter"},
        {"Save Changes", "Save changes to the Current Filter"},
        {"Delete", "Delete the Current Filter"},
        {"Copy", "Copy the Current Filter Data to Memory"},
        {"Paste", "Paste the Current Filter Data from Memory"},
        {"Defaults", "Set the Current Filter to Defaults"}};
    for (int i = 0; i < 6; ++i) {
        QPushButton* b =
            form::Button(this, "cmdFilterButtons", QString::fromLatin1(buttons[i].first),
                         6000 + (i % 3) * 1260, 120 + (i / 3) * 375, 1200, 315);
        b->setProperty("index", i);
        b->setToolTip(QString::fromLatin1(buttons[i].second));
        cmdFilterButtons[std::size_t(i)] = b;
    }
    // Only a Copy gives Paste something to paste.
    cmdFilterButtons[4]->setEnabled(false);
    comboFilterRecall->setToolTip(QStringLiteral("Select Filter to Edit or Delete"));
    UpDown1FilterRecall->setToolTip(QStringLiteral(
        "Change the Position of the Current Work Filter (move it higher or lower in the Work "
        "Filters list)"));
}

void WorkFiltersPage::BuildCheckBoxes() {
    chkInQueueFilterPriority = form::Check(this, "chkInQueueFilterPriority",
                                           QStringLiteral("Priority Only"), 6000, 1080, 2400, 315);
    chkInQueueFilterPriority->setToolTip(QStringLiteral("View priority dictations only"));
    chkInQueueFilterSavedOnly = form::Check(this, "chkInQueueFilterSavedOnly",
                                            QStringLiteral("Saved Only"), 6000, 1560, 2400, 315);
    chkInQueueFilterSavedOnly->setToolTip(QStringLiteral("View saved dictations only"));
    chkInQueueFilterExcAsgPlusAny = form::Check(this, "chkInQueueFilterExcAsgPlusAny",
                                                QStringLiteral("Plus Any"), 6000, 2040, 2400, 315);
    chkInQueueFilterExcAsgPlusAny->setToolTip(
        QStringLiteral("In addition to dictations assigned to the exclusively assigned "
                       "transcriptionist, view dictations assigned to anyone"));
    chkInQueueFilterExcAsgPlusAny->hide();
    for (QCheckBox* box :
         {chkInQueueFilterPriority, chkInQueueFilterSavedOnly, chkInQueueFilterExcAsgPlusAny})
        connect(box, &QCheckBox::clicked, this, [this, box] { chkInQueueFilter_Click(box); });
    comboFilterPoolPath->setToolTip(
        QStringLiteral("The source of the dictation files for this filter"));
    for (QComboBox* combo : {comboFilterRecall, comboFilterPoolPath})
        combo->installEventFilter(this);
}

void WorkFiltersPage::BuildNameBoxes() {
    form::Label(this, "lblInQueueFilterAuthor", QStringLiteral("Author Name"), 120, 3060, 1500,
                195);
    txtInQueueFilterAuthor =
        form::Box(this, "txtInQueueFilterAuthor", QString(), 1680, 3000, 1575, 315);
    txtInQueueFilterAuthor->setToolTip(QStringLiteral("View dictations by this author"));
    form::Label(this, "lblInQueueFilterSaved", QStringLiteral("Transcriptionist"), 120, 3540, 1500,
                195);
    txtInQueueFilterSaved =
        form::Box(this, "txtInQueueFilterSaved", QString(), 1680, 3480, 1575, 315);
    txtInQueueFilterSaved->setToolTip(
        QStringLiteral("View dictations saved or completed by this transcriptionist"));
    const std::pair<QLineEdit*, QString WorkFilterCriteria::*> boxes[] = {
        {txtInQueueFilterAuthor, &WorkFilterCriteria::txtInQueueFilterAuthor},
        {txtInQueueFilterSaved, &WorkFilterCriteria::txtInQueueFilterSaved}};
    for (const auto& [box, member] : boxes) {
        box->setMaxLength(kNameBoxLength);
        // What is typed is the criterion at the next list build.
        connect(box, &QLineEdit::textEdited, this,
                [this, member](const QString& text) { criteria_.*member = text; });
    }
}

void WorkFiltersPage::chkInQueueFilter_Click(QCheckBox* box) {
    // The box is the criterion: the next list build reads it.
    const bool checked = box->isChecked();
    if (box == chkInQueueFilterPriority) criteria_.chkInQueueFilterPriority = checked;
    if (box == chkInQueueFilterSavedOnly) criteria_.chkInQueueFilterSavedOnly = checked;
    if (box == chkInQueueFilterExcAsgPlusAny) criteria_.chkInQueueFilterExcAsgPlusAny = checked;
    if (focusBox) focusBox();
}

void WorkFiltersPage::SetChecked(QCheckBox* box, bool checked) {
    if (box->isChecked() == checked) return;
    box->setChecked(checked);
    chkInQueueFilter_Click(box);
}

void WorkFiltersPage::ShowCriteria() {
    chkInQueueFilterPriority->setChecked(criteria_.chkInQueueFilterPriority);
    chkInQueueFilterSavedOnly->setChecked(criteria_.chkInQueueFilterSavedOnly);
    chkInQueueFilterExcAsgPlusAny->setChecked(criteria_.chkInQueueFilterExcAsgPlusAny);
    if (txtInQueueFilterAuthor->text() != criteria_.txtInQueueFilterAuthor)
        txtInQueueFilterAuthor->setText(criteria_.txtInQueueFilterAuthor);
    if (txtInQueueFilterSaved->text() != criteria_.txtInQueueFilterSaved)
        txtInQueueFilterSaved->setText(criteria_.txtInQueueFilterSaved);
}

bool WorkFiltersPage::IsLocked(const QComboBox* combo) const {
    if (combo == comboFilterRecall) return filterRecallLocked_;
    if (combo == comboFilterPoolPath) return filterPoolPathLocked_;
    return false;
}

bool WorkFiltersPage::eventFilter(QObject* watched, QEvent* event) {
    // A list opened and closed without a choice is locked again as soon as
    // the pointer passes over the name frame.
    if (watched == frameWorkFilterName) {
        if (event->type() == QEvent::MouseMove) filterRecallLocked_ = true;
        return QFrame::eventFilter(watched, event);
    }
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (combo != comboFilterRecall && combo != comboFilterPoolPath)
        return QFrame::eventFilter(watched, event);
    bool opening = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        opening = key->key() == Qt::Key_F4 ||
                  (key->modifiers() & Qt::AltModifier && key->key() == Qt::Key_Down);
    }
    if (opening) (combo == comboFilterRecall ? filterRecallLocked_ : filterPoolPathLocked_) = false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::Wheel:
        if (IsLocked(combo)) return true;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace velmora
