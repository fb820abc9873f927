/*
 * Makes the controls that forms are built from, so that they share the same naming, focus rules
 * and twip-based placement. A typical builder creates the widget under its parent, names it, sets
 * what its kind needs and hands it to Place or PlaceMarked. The Qt parent owns the result, and the
 * returned pointer is for further set-up by the caller. Special looks are not drawn here but
 * marked with the dynamic properties "face" and "look", which a style sheet can select on.
 */
#include "shell/form_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>

#include "shell/slider_keys.h"
#include "shell/twips.h"

namespace velmora::form {

namespace {
// Returns the pointer in its own type, so creation and naming fit in one expression.
template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The designed height of these (195 twips, 13 pixels) is a pixel short of
// the style's mark, which would lose its lower edge.
void PlaceMarked(QWidget* button, QStyle::PixelMetric mark, int left, int top, int width,
                 int height) {
    Place(button, left, top, width, height);
    const QRect placed = button->geometry();
    const int need = button->style()->pixelMetric(mark, nullptr, button);
    if (placed.height() >= need) return;
    // Half of the missing height, rounded down, goes above. For a 13 pixel control and a 16 pixel
    // mark, grow is 3: the top moves up by 1 and the bottom down by 2. With a 14 pixel mark the
    // top stays and the bottom gains 1.
    const int grow = need - placed.height();
    button->setGeometry(placed.x(), placed.y() - grow / 2, placed.width(), need);
}
} // namespace

// The position is relative to the widget's parent, so a control inside a frame or group counts
// from that container's corner.
void Place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                        TwipsToPixels(height));
}

QFrame* Frame(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* frame = Named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::NoFrame);
    Place(frame, left, top, width, height);
    return frame;
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& caption, int left, int top,
                 int width, int height) {
    auto* group = Named(new QGroupBox(caption, parent), name);
    Place(group, left, top, width, height);
    return group;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height, ButtonFace face) {
    auto* button = Named(new QPushButton(caption, parent), name);
    // Tab reaches it, Space, Enter and keypad Enter press it; a click
    // leaves the keys with the focus box.
    button->setFocusPolicy(Qt::TabFocus);
    // Outside a QDialog this is off unless set, and a focused button would then answer Space but
    // not Enter.
    button->setAutoDefault(true);
    // Other faces leave the property unset. It is set before the button is first shown; a later
    // change would need the style applied again to be seen.
    if (face == ButtonFace::Delete) button->setProperty("face", QStringLiteral("delete"));
    if (face == ButtonFace::Picture) button->setProperty("face", QStringLiteral("picture"));
    Place(button, left, top, width, height);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, int left, int top,
              int width, int height) {
    auto* label = Named(new QLabel(caption, parent), name);
    Place(label, left, top, width, height);
    return label;
}

QLabel* Heading(QWidget* parent, const char* name, const QString& caption, int left, int top,
                int width, int height) {
    auto* label = Label(parent, name, caption, left, top, width, height);
    label->setProperty("look", QStringLiteral("heading"));
    return label;
}

QLabel* ProgressText(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height) {
    auto* label = Label(parent, name, caption, left, top, width, height);
    label->setProperty("look", QStringLiteral("progress"));
    label->setAlignment(Qt::AlignCenter);
    // It lies behind the view's list: hiding the list during a refresh
    // uncovers it.
    label->lower();
    return label;
}

QLineEdit* Box(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
               int height) {
    auto* box = Named(new QLineEdit(text, parent), name);
    Place(box, left, top, width, height);
    return box;
}

// Every focus box gets the same object name, so a search by name must start from the right parent
// when a window holds several.
QLineEdit* FocusBox(QWidget* parent, int left, int top, int width, int height) {
    QLineEdit* box = Box(parent, "txtFocus", QString(), left, top, width, height);
    box->setFont(QFont(QStringLiteral("Small Fonts"), 2));
    // Code gives it the focus; a Tab never stops at a box nobody sees.
    box->setFocusPolicy(Qt::ClickFocus);
    // It is there for the keys, and keeps no text of them: a letter that no
    // hot key took (Alt+P while Play is off) is not written into it.
    box->setReadOnly(true);
    return box;
}

QComboBox* Combo(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* combo = Named(new QComboBox(parent), name);
    combo->setFocusPolicy(Qt::TabFocus);
    Place(combo, left, top, width, height);
    return combo;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, int left, int top,
                 int width, int height) {
    auto* check = Named(new QCheckBox(caption, parent), name);
    check->setFocusPolicy(Qt::TabFocus);
    // Check boxes and radio buttons each pass their own metric, since a style may draw the two
    // marks at different heights.
    PlaceMarked(check, QStyle::PM_IndicatorHeight, left, top, width, height);
    return check;
}

QRadioButton* Option(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height) {
    auto* option = Named(new QRadioButton(caption, parent), name);
    PlaceMarked(option, QStyle::PM_ExclusiveIndicatorHeight, left, top, width, height);
    return option;
}

QSlider* Slider(QWidget* parent, const char* name, int minimum, int maximum, int left, int top,
                int width, int height) {
    auto* slider = Named(new QSlider(Qt::Horizontal, parent), name);
    // A new slider stands at 0, and setRange moves that into the range: 50 to 200 starts it at 50,
    // while -10 to 10 leaves it at 0.
    slider->setRange(minimum, maximum);
    // Tab reaches it and the arrow keys move it; a click leaves the keys with
    // the focus box.
    slider->setFocusPolicy(Qt::TabFocus);
    SliderKeys::Of(slider);
    Place(slider, left, top, width, height);
    return slider;
}

QTreeWidget* ListView(QWidget* parent, const char* name, int columns, int left, int top, int width,
                      int height) {
    auto* list = Named(new QTreeWidget(parent), name);
    list->setColumnCount(columns);
    list->setRootIsDecorated(false);
    // Qt then measures one row and uses its height for all, which keeps long lists fast but
    // requires rows of equal height.
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setFocusPolicy(Qt::TabFocus);
    list->header()->setMinimumSectionSize(0); // hidden columns are 0 wide
    // Stretching would widen the last column to fill the view, even one meant to be 0 wide.
    list->header()->setStretchLastSection(false);
    // The user cannot drag columns, so their order on screen stays that of their numbers.
    list->header()->setSectionsMovable(false);
    Place(list, left, top, width, height);
    return list;
}

QListWidget* List(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* list = Named(new QListWidget(parent), name);
    list->setFocusPolicy(Qt::TabFocus);
    Place(list, left, top, width, height);
    return list;
}

QFrame* Light(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* light = Named(new QFrame(parent), name);
    light->setFrameShape(QFrame::Box);
    light->setLineWidth(1);
    // Without this a plain QFrame does not paint its Window colour, and FillLight would have no
    // visible effect.
    light->setAutoFillBackground(true);
    Place(light, left, top, width, height);
    FillLight(light, ButtonFaceColour());
    return light;
}

// Works on a copy of the light's palette and replaces only the Window role, so its other colours
// stay as they were.
void FillLight(QFrame* light, const QColor& color) {
    QPalette palette = light->palette();
    palette.setColor(QPalette::Window, color);
    light->setPalette(palette);
}

// Looked up at each call, so it follows a changed application palette; a light already filled
// keeps its colour until it is filled again.
QColor ButtonFaceColour() {
    return QApplication::palette().color(QPalette::Button);
}

QFont NamedFont(const QString& family, double points, bool bold, bool italic) {
    QFont font;
    font.setFamilies({family, QLatin1String(kStandInFamily)});
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Qt takes a single & in a caption as a shortcut mark: "R&D" would lose its & and underline the D,
// while "R&&D" shows as "R&D". Apply it once only, as a second pass doubles the signs again.
QString LiteralCaption(const QString& text) {
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace velmora::form
