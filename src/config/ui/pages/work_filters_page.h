#pragma once

#include <QDate>
#include <QFrame>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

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
    // Refills the Work and Dept pickers: an empty entry, then the names of
    // numbers 0 to 99 (a short list leaves the later numbers out).
    void FillCrossReferences(const QStringList& work, const QStringList& dept);
    // Selects the filter's work and department numbers in the pickers; the
    // pickers' click handling writes them back.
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
    // "Add New", "Save Changes", "Delete", "Copy", "Paste", "Defaults".
    std::array<QPushButton*, 6> cmdFilterButtons{};

    // --- The name frame, the check boxes and the combos' locks -------------
    // Sets the three check boxes from the criteria (no click handling).
    void ShowCriteria();
    // Sets a check box from code; a change runs its click handling.
    void SetChecked(QCheckBox* box, bool checked);
    void chkInQueueFilter_Click(QCheckBox* box);
    // The two combos take no keys or wheel except while their list is open.
    void comboFilterRecall_DropDown() { filterRecallLocked_ = false; }
    void comboFilterPoolPath_DropDown() { filterPoolPathLocked_ = false; }
    void LockFilterRecall() { filterRecallLocked_ = true; }
    bool IsLocked(const QComboBox* combo) const;

    QFrame* frameWorkFilterName = nullptr;
    QCheckBox* chkInQueueFilterPriority = nullptr;
    QCheckBox* chkInQueueFilterSavedOnly = nullptr;
    QCheckBox* chkInQueueFilterExcAsgPlusAny = nullptr; // hidden
    // The two free-text criteria: no input rule, only their length.
    QLineEdit* txtInQueueFilterAuthor = nullptr;
    QLineEdit* txtInQueueFilterSaved = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildFilterButtons();
    void BuildCheckBoxes();
    void BuildNameBoxes();
    bool filterRecallLocked_ = true;
    bool filterPoolPathLocked_ = true;
    bool SelectNumber(QComboBox* combo, const QString& number);
    WorkFilterCriteria& criteria_;
};

} // namespace velmora
