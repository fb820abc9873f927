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

// The WORK FILTERS page (frameWorkFilters): the name frame with the filter
// buttons, the filter's source, the Work and Dept pickers, the recording
// dates and the criteria controls.
class WorkFiltersPage : public QFrame {
    Q_OBJECT
  public:
    WorkFiltersPage(WorkFilterCriteria& criteria, QWidget* parent);

    std::function<void()> focusBox;
    // Whether the DICTATION SOURCE page is shown (the source combo then
    // leaves the focus where it is).
    std::function<bool()> dictationSourceShown;

    void comboFilterPoolPath_Click();
    // Text typed while the list is open: the first source is chosen.
    void comboFilterPoolPath_Change();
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
    // Entering the page: the format and earliest date, and for both pickers
    // the latest date today.
    void ResetPickers(const QString& format, const QDate& today);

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
    // "Add New", "Save Changes", "Delete", "Copy", "Paste", "Defaults".
    std::array<QPushButton*, 6> cmdFilterButtons{};
    // The criteria boxes, check boxes and the Worktype and Department pairs.
    FilterCriteriaControls* criteriaControls = nullptr;

    // --- The name frame and the combos' locks -------------------------------
    // The two combos take no keys or wheel except while their list is open.
    void comboFilterRecall_DropDown() { filterRecallLocked_ = false; }
    void comboFilterPoolPath_DropDown() { filterPoolPathLocked_ = false; }
    void LockFilterRecall() { filterRecallLocked_ = true; }
    bool IsLocked(const QComboBox* combo) const;

    QFrame* frameWorkFilterName = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildFilterButtons();
    void LockCombos();
    bool filterRecallLocked_ = true;
    bool filterPoolPathLocked_ = true;
    // The source combo's list, once made: asking the combo for it while the
    // page is being built would make it inside its own construction.
    QObject* filterPoolPathView_ = nullptr;
    WorkFilterCriteria& criteria_;
};

} // namespace velmora
