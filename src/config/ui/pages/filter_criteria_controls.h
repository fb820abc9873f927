#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "filters/filter_input_rules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QWidget;

namespace velmora {

struct WorkFilterCriteria;

// One criterion picked by cross-reference name: the locked number box that
// holds the criterion and the combo beside it whose position k + 1 names
// number k (position 0 is the empty item). The combo's edit field is locked
// except from the opening of its list to the next choice.
class CrossReferenceCriterion : public QObject {
    Q_OBJECT
  public:
    CrossReferenceCriterion(QComboBox* combo, QLineEdit* box, QObject* parent);

    std::function<void()> focusBox;

    // The list: the empty item, then the names of numbers 0 to 99. Nothing
    // is chosen afterwards, so the next choice runs Click.
    void Fill(const QStringList& names);
    // Chooses the position of the criterion the box holds (0 when empty);
    // runs Click when that changes the choice. A box whose number has no
    // position leaves the combo as it is.
    void SelectCriterion();

    // The combo's handlers.
    void DropDown();
    void Click();
    void Change(const QString& typed);

    bool IsLocked() const;
    QComboBox* combo() const { return combo_; }
    QLineEdit* box() const { return box_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QComboBox* combo_;
    QLineEdit* box_;
};

// The criteria controls of the WORK FILTERS page and their input rules,
// bound to the live criteria: every change of a box passes its rule and
// lands in the criteria at once; ShowCriteria puts the criteria back into
// the controls after code changed them (a recall, Paste, Defaults).
class FilterCriteriaControls : public QObject {
    Q_OBJECT
  public:
    // The page and the controls it already holds; the rest are made here.
    struct PageControls {
        QWidget* page = nullptr;
        QComboBox* comboWorkCrossRef1 = nullptr;
        QComboBox* comboDeptCrossRef1 = nullptr;
        QLineEdit* txtInQueueFilterDateFrom = nullptr;
        QLineEdit* txtInQueueFilterDateTo = nullptr;
        QDateEdit* DTPickerDictatedFrom = nullptr;
        QDateEdit* DTPickerDictatedTo = nullptr;
        QLineEdit* txtInQueueFilterSecretary = nullptr;
    };
    FilterCriteriaControls(WorkFilterCriteria& criteria, const PageControls& controls);

    // Gives the focus to the dialog's focus box (a failure ignored).
    std::function<void()> focusBox;
    // RunState's DateOrder, read at each date written.
    std::function<QString()> dateOrder;
    // Shows "Exclusive Assignment range is 0 to 89." once for a value over
    // 89 that reached the Exc/Asg box.
    std::function<void()> tellExcAsgRange;

    void ShowCriteria();
    // A criterion written by code through its box, and so through the box's
    // input rule.
    void WriteBox(QString WorkFilterCriteria::*field, const QString& text);
    void WriteCheck(bool WorkFilterCriteria::*field, bool checked);
    // A date picker's date into its box, in the order DateOrder gives.
    void WritePickedDate(QDateEdit* picker);
    // The Reference heading: the label over the Reference box and its tip.
    void ShowReferenceHeading(const QString& heading);

    CrossReferenceCriterion* work = nullptr;
    CrossReferenceCriterion* dept = nullptr;

    QLineEdit* txtInQueueFilterAuthor = nullptr;
    QLineEdit* txtInQueueFilterAuthorID = nullptr;
    QLineEdit* txtInQueueFilterSystemID = nullptr;
    QLineEdit* txtInQueueFilterSaved = nullptr;
    QLineEdit* txtInQueueFilterLength = nullptr;
    QLineEdit* txtInQueueFilterWork = nullptr;
    QLineEdit* txtInQueueFilterDepartment = nullptr;
    QLineEdit* txtInQueueFilterSubject = nullptr;
    QLineEdit* txtInQueueFilterSecretary = nullptr;
    QLineEdit* txtInQueueFilterDateFrom = nullptr;
    QLineEdit* txtInQueueFilterDateTo = nullptr;
    QDateEdit* DTPickerDictatedFrom = nullptr;
    QDateEdit* DTPickerDictatedTo = nullptr;
    QLabel* lblFilterSubject = nullptr;
    QCheckBox* chkInQueueFilterPriority = nullptr;
    QCheckBox* chkInQueueFilterSavedOnly = nullptr;
    QCheckBox* chkInQueueFilterExcAsgPlusAny = nullptr; // hidden

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BindNumeric(QLineEdit* box, CriteriaBox rule, QString WorkFilterCriteria::*field);
    void BindText(QLineEdit* box, int maxLength, QString WorkFilterCriteria::*field);
    void BindCheck(QCheckBox* check, bool WorkFilterCriteria::*field);
    void Focus();

    WorkFilterCriteria& criteria_;
    std::vector<std::pair<QString WorkFilterCriteria::*, QLineEdit*>> boxes_;
    std::vector<std::pair<bool WorkFilterCriteria::*, QCheckBox*>> checks_;
};

} // namespace velmora
