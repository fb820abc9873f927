#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QCheckBox;
class QRadioButton;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTreeWidget;
class QWidget;

namespace velmora::form {

// Small helpers that create a named control and place it by twips inside
// its parent, so the window's layout reads like its control table.

// Picture: a white face that shows its icon.
enum class ButtonFace { Standard, Delete, Picture };

void Place(QWidget* widget, int left, int top, int width, int height);

QFrame* Frame(QWidget* parent, const char* name, int left, int top, int width, int height);
QGroupBox* Group(QWidget* parent, const char* name, const QString& caption, int left, int top,
                 int width, int height);
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height, ButtonFace face = ButtonFace::Standard);
QLabel* Label(QWidget* parent, const char* name, const QString& caption, int left, int top,
              int width, int height);
// A view heading: blue Tahoma 9.75 bold.
QLabel* Heading(QWidget* parent, const char* name, const QString& caption, int left, int top,
                int width, int height);
// A progress text: blue Tahoma 18, centred, behind the controls of its
// parent, seen where the work hides what covers it.
QLabel* ProgressText(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height);
// The hidden focus box: it takes the keys of the pedal and the hot keys after
// every action; Tab passes it by.
QLineEdit* FocusBox(QWidget* parent, int left, int top, int width, int height);
QLineEdit* Box(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
               int height);
QComboBox* Combo(QWidget* parent, const char* name, int left, int top, int width, int height);
// A check box or an option button: a height too small for the style's mark
// grows about its middle to hold it.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, int left, int top,
                 int width, int height);
QRadioButton* Option(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height);
// A slider that Tab reaches; SliderKeys tells of its moves by key.
QSlider* Slider(QWidget* parent, const char* name, int minimum, int maximum, int left, int top,
                int width, int height);
// A list view in report form with the given number of columns.
QTreeWidget* ListView(QWidget* parent, const char* name, int columns, int left, int top, int width,
                      int height);
QListWidget* List(QWidget* parent, const char* name, int left, int top, int width, int height);
// A status light: a small filled square with a black border.
QFrame* Light(QWidget* parent, const char* name, int left, int top, int width, int height);
void FillLight(QFrame* light, const QColor& color);
// A text a button or check box shows exactly as it is: "&" marks no
// access key.
QString LiteralCaption(const QString& text);
// A font the windows name (Tahoma, Arial), with DejaVu Sans Condensed in
// its place where it is missing: of the open fonts it comes closest to their
// widths, so the fixed places hold their texts.
QFont NamedFont(const QString& family, double points, bool bold = false, bool italic = false);
// The stand-in that style sheets name after the named font.
inline constexpr char kStandInFamily[] = "DejaVu Sans Condensed";
// The window system's button-face colour, the lights' resting colour.
QColor ButtonFaceColour();

} // namespace velmora::form
