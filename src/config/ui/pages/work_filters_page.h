#pragma once

#include <QDate>
#include <QFrame>

#include <array>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

class FilterCriteriaControls;
struct WorkFilterCriteria;

// The WORK FILTERS page (frameWorkFilters): the filter name, its source,
// the Work and Dept pickers and the recording dates. The filter's own boxes
// and buttons come with the work filters.
class WorkFiltersPage : public QFrame {
    Q_OBJECT
  public:
    WorkFiltersPage(WorkFilterCriteria& criteria, QWidget* parent);

    std::function<void()> focusBox;
    // Whether the DICTATION SOURCE page is shown (the source combo then
    // leaves the focus where it is).
    std::function<bool()> dictationSourceShown;

    void comboFilterPoolPath_Click();
    void comboWorkCrossRef1_Click();
    void comboDeptCrossRef1_Click();
    // Refills the Worktype and Department combos: an empty item, then the
    // names of numbers 0 to 99.
    void FillCrossReferences(const QStringList& work, const QStringList& dept);
    // Chooses in both combos the position of the number their box holds;
    // the combos' Click writes it back.
    void SelectFilterCrossReferences();
    // The pickers' display format, earliest date and, for From, latest date.
    void SetPickerFormat(const QString& format, const QDate& today);

    QComboBox* comboFilterRecall = nullptr;
    QComboBox* comboFilterPoolPath = nullptr;
    QComboBox* comboWorkCrossRef1 = nullptr;
    QComboBox* comboDeptCrossRef1 = nullptr;
    QLineEdit* txtInQueueFilterDateFrom = nullptr;
    QLineEdit* txtInQueueFilterDateTo = nullptr;
    QDateEdit* DTPickerDictatedFrom = nullptr;
    QDateEdit* DTPickerDictatedTo = nullptr;
    QLineEdit* txtInQueueFilterSecretary = nullptr; // hidden
    QSpinBox* UpDown1FilterRecall = nullptr;
    // The criteria boxes, check boxes and the Worktype and Department pairs.
    FilterCriteriaControls* criteriaControls = nullptr;
    // Index 4, Paste; the others come with the work filters.
    std::array<QPushButton*, 5> cmdFilterButtons{};

  private:
    WorkFilterCriteria& criteria_;
};

} // namespace velmora
