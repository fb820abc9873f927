#pragma once

#include <QGroupBox>
#include <QList>

#include <functional>

#include "worklists/cross_reference_names.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace velmora {

class CrossReferenceCriterion;
class Dialogs;
class SettingsDatabase;
struct RunState;

// The frame "Work/Dept Cross References" (frameWorkXRef) of the GENERAL
// SETTINGS page: the number combo and the Work and Dept names of the shown
// number, edited in the name boxes that lie over the name combos, the two
// Clears, and the Reference heading box. The frame follows one current row
// of WorkXRef; a name reaches the table when its box loses the focus (or
// the dialog closes) and is then listed everywhere the names are listed.
class CrossReferenceFrame : public QGroupBox {
    Q_OBJECT
  public:
    CrossReferenceFrame(SettingsDatabase& database, Dialogs& dialogs, RunState& state,
                        QWidget* parent);

    std::function<void()> focusBox;
    // The WORK FILTERS page's Worktype and Department pairs, refilled after
    // every change of names.
    CrossReferenceCriterion* workCriterion = nullptr;
    CrossReferenceCriterion* deptCriterion = nullptr;

    // Each activation of the dialog: the three combos refilled, number 0
    // shown.
    void Activate();

    void comboWorkXRefNumericSorter_Click();
    void comboWorkCrossRef_Click();
    void comboDeptCrossRef_Click();
    void cmdWorkClear_Click();
    void cmdDeptClear_Click();
    void SaveWorkXRefConfigSettings();
    void SaveDeptXRefConfigSettings();

    // The dialog's close, inside its transaction: both names of the shown
    // row written, so a Dept name typed just before the close is kept too.
    // False when the database refused.
    bool WriteNamesForClose();
    // After the close stored: the name lists refilled from the table.
    void RefillAfterClose();

    // The number of the row the boxes show; -1 before the first.
    int CurrentNumber() const { return current_; }

    QLabel* lblReferenceNumber = nullptr;
    QLineEdit* txtWorkXRefNumericSorter = nullptr;
    QComboBox* comboWorkXRefNumericSorter = nullptr;
    QLabel* lblWorkCrossReference = nullptr;
    QToolButton* cmdWorkClear = nullptr;
    QLineEdit* txtWorkXRef = nullptr;
    QComboBox* comboWorkCrossRef = nullptr;
    QLabel* lblDeptCrossReference = nullptr;
    QToolButton* cmdDeptClear = nullptr;
    QLineEdit* txtDeptXRef = nullptr;
    QComboBox* comboDeptCrossRef = nullptr;
    QLabel* lblSubjectHeading = nullptr;
    QLineEdit* txtSubjectHeading = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Build();
    void ShowRow(int number);
    void NamePick(CrossReferenceColumn column);
    void SaveName(CrossReferenceColumn column);
    void RefillNames(CrossReferenceColumn column, int number);
    void ClearColumn(CrossReferenceColumn column);
    QString Title(CrossReferenceColumn column) const;
    void FillNumbers();
    void FillNames(CrossReferenceColumn column);
    // Chooses an item; the combo's Click runs only when the choice changes.
    void Choose(QComboBox* combo, int index);
    void Click(QComboBox* combo);
    // A name box that holds the focus loses it to the control now acting:
    // its name is written first.
    void LeaveNameBoxes();
    // A name picked from a name combo's list (by key or click): the frame
    // moves to the first number bearing it.
    void NamePicked(QComboBox* names, int picked);
    void Focus();

    WorkXRef table_;
    Dialogs& dialogs_;
    RunState& state_;
    QList<CrossReferenceRow> rows_;
    int current_ = -1;
    bool workEditing_ = false;
    bool deptEditing_ = false;
};

} // namespace velmora
