#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

// The controls windows are built from. Each is created as a child of its window, group box, panel or
// tab page, named as the layout names it, and placed at its bounds (x, y, width, height relative to
// that parent).
//
// Check boxes and radio buttons: connect handlers to `clicked`, which only the user's click emits; a
// state set by the program runs no handler.

namespace Controls {
void place(QWidget* control, const QString& name, const QRect& bounds);
// Foreground colour of one control (labels, edit text, group captions).
void setTextColor(QWidget* control, const QColor& color);
} // namespace Controls

class Label : public QLabel
{
    Q_OBJECT
public:
    Label(QWidget* parent, const QString& name, const QString& text, const QRect& bounds);
    void setMultiLine(bool on);
    // A single line set at run time (a name of any length) widens its label to show it whole, never
    // narrower than its bounds.
    void fitWidth();

private:
    int m_boundsWidth;
};

class EditField : public QLineEdit
{
    Q_OBJECT
public:
    EditField(QWidget* parent, const QString& name, const QRect& bounds, const QString& text = QString());

    void setSelectAllOnFocus(bool on) { m_selectAllOnFocus = on; }
    bool selectsAllOnFocus() const { return m_selectAllOnFocus; }
    void setPasswordEntry(bool on);
    // Digits only, at most `maxDigits` of them.
    void setNumeric(int maxDigits);
    // A Qt input mask ("99/99/9999", ...).
    void setMask(const QString& mask);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_selectAllOnFocus = false;
};

class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    CheckBox(QWidget* parent, const QString& name, const QString& text, const QRect& bounds);
};

// Radio buttons with the same parent form one group: exactly one is checked.
class RadioButton : public QRadioButton
{
    Q_OBJECT
public:
    RadioButton(QWidget* parent, const QString& name, const QString& text, const QRect& bounds);
};

// A drop-down list (no typing).
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    ComboBox(QWidget* parent, const QString& name, const QRect& bounds, const QStringList& items = {});
};

// Day/month/year with a calendar pop-up, starting at today. `userChanged` comes from the user's edits
// only; DatePicker::setDate changes the date without it.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    DatePicker(QWidget* parent, const QString& name, const QRect& bounds);
    void setDate(const QDate& date);

signals:
    void userChanged(const QDate& date);

private:
    bool m_settingDate = false;
};

class GroupBox : public QGroupBox
{
    Q_OBJECT
public:
    GroupBox(QWidget* parent, const QString& name, const QString& title, const QRect& bounds);
};

// A plain container; its pane shows whatever is behind it.
class Panel : public QFrame
{
    Q_OBJECT
public:
    Panel(QWidget* parent, const QString& name, const QRect& bounds);
};

class TabFolder : public QTabWidget
{
    Q_OBJECT
public:
    TabFolder(QWidget* parent, const QString& name, const QRect& bounds);
    // A new page; controls placed on it are relative to the page.
    QWidget* addPage(const QString& title, const QString& name = QString());
};

class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    ProgressBar(QWidget* parent, const QString& name, const QRect& bounds);
    void setStep(int step) { m_step = step; }
    void step() { setValue(qMin(maximum(), value() + m_step)); }

private:
    int m_step = 1;
};

// A push button that never becomes a window's default button (Enter in a field presses nothing). Enter
// on the button itself presses it, as Space does.
class Button : public QPushButton
{
    Q_OBJECT
public:
    Button(QWidget* parent, const QString& name, const QString& text, const QRect& bounds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A button with a picture of our icon set beside its caption (or alone when there is none). A caption
// of two lines is written with a line break between them.
class ImageButton : public Button
{
    Q_OBJECT
public:
    ImageButton(QWidget* parent, const QString& name, const QString& caption, const QString& image,
                const QRect& bounds);
    QString imageName() const { return m_image; }
    void setImage(const QString& image);
    // A named cursor shown over the button ("larrow").
    void setCursorName(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitIcon();
    QString m_image;
};

// A picture of our set scaled to fit its bounds.
class PictureBox : public QLabel
{
    Q_OBJECT
public:
    PictureBox(QWidget* parent, const QString& name, const QString& image, const QRect& bounds);
    QString imageName() const { return m_image; }

private:
    QString m_image;
};
