/*
 * Builds the window controls: each constructor first hands the control to Controls::place for its
 * name and position, then sets that type's own defaults. Two proxy styles adjust Fusion's drawing:
 * one narrows a date picker's drop-down arrow, and one draws group-box frames from a picture read
 * directly as PNG. One group-box style object is shared by every group box for the life of the
 * application. A date picker uses a flag, set only around its own setDate, to keep programmatic
 * changes from emitting userChanged. An image button recomputes its icon size whenever its
 * picture, size or font changes.
 */
#include "Controls.h"

#include "Icons.h"
#include "core/DisplayText.h"

#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <qdrawutil.h>

#include <algorithm>

namespace Controls {

// The control already has its parent, so the bounds are taken relative to that parent.
void place(QWidget* control, const QString& name, const QRect& bounds)
{
    control->setObjectName(name);
    control->setGeometry(bounds);
}

// All three roles are set, so the colour applies whichever of them the control's style paints its
// text with.
void setTextColor(QWidget* control, const QColor& color)
{
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    control->setPalette(p);
}

} // namespace Controls

Label::Label(QWidget* parent, const QString& name, const QString& text, const QRect& bounds)
    : QLabel(text, parent), m_boundsWidth(bounds.width())
{
    Controls::place(this, name, bounds);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void Label::setMultiLine(bool on)
{
    setWordWrap(on);
    // Wrapped text starts at the top, so extra lines go downward instead of spreading around the
    // middle.
    setAlignment(on ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
}

void Label::fitWidth()
{
    // Example: with bounds 120 wide, a text needing 180 widens the label to 180; a later text
    // needing 90 brings it back to 120. The height is never changed.
    int wanted = m_boundsWidth;
    // Only left-aligned single lines grow: centred or wrapped text keeps its box.
    if (!wordWrap() && (alignment() & Qt::AlignLeft) && textFormat() != Qt::RichText)
        wanted = qMax(wanted, sizeHint().width());
    if (wanted != width())
        resize(wanted, height());
}

EditField::EditField(QWidget* parent, const QString& name, const QRect& bounds, const QString& text)
    : QLineEdit(text, parent)
{
    Controls::place(this, name, bounds);
}

void EditField::setPasswordEntry(bool on)
{
    setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void EditField::setNumeric(int maxDigits)
{
    // Example: maxDigits 4 gives the pattern \d{0,4}, which accepts "", "7" or "2024" but rejects
    // "12a". The field owns the validator.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(maxDigits)), this));
    setMaxLength(maxDigits);
}

void EditField::setMask(const QString& mask)
{
    setInputMask(mask);
}

void EditField::focusInEvent(QFocusEvent* event)
{
    // The base handler runs first so the field already has focus when the selection is scheduled.
    QLineEdit::focusInEvent(event);
    // Deferred: the mouse press that brought the focus would place the cursor after us.
    if (m_selectAllOnFocus)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

CheckBox::CheckBox(QWidget* parent, const QString& name, const QString& text, const QRect& bounds)
    : QCheckBox(text, parent)
{
    Controls::place(this, name, bounds);
}

RadioButton::RadioButton(QWidget* parent, const QString& name, const QString& text, const QRect& bounds)
    : QRadioButton(text, parent)
{
    Controls::place(this, name, bounds);
}

ComboBox::ComboBox(QWidget* parent, const QString& name, const QRect& bounds, const QStringList& items)
    : QComboBox(parent)
{
    Controls::place(this, name, bounds);
    setEditable(false);
    addItems(items);
}

namespace {
// The drop-down arrow as narrow as the native picker's, so a date fits the layout's width.
class NarrowDropDownStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* option, SubControl sc,
                         const QWidget* widget) const override
    {
        QRect r = QProxyStyle::subControlRect(cc, option, sc, widget);
        constexpr int kNarrower = 4;
        // The edit field's right edge and the arrow's left edge both move 4 px right, so the two
        // still meet. Example: an arrow spanning 80..99 becomes 84..99, and the field's right edge
        // moves from 79 to 83.
        if (cc == CC_ComboBox && sc == SC_ComboBoxEditField)
            r.setRight(r.right() + kNarrower);
        else if (cc == CC_ComboBox && sc == SC_ComboBoxArrow)
            r.setLeft(r.left() + kNarrower);
        return r;
    }
};
} // namespace

DatePicker::DatePicker(QWidget* parent, const QString& name, const QRect& bounds) : QDateEdit(parent)
{
    Controls::place(this, name, bounds);
    setCalendarPopup(true);
    auto* narrow = new NarrowDropDownStyle;
    // Each picker owns its own style, which is deleted along with the picker.
    narrow->setParent(this);
    setStyle(narrow);
    setDisplayFormat(DisplayText::datePattern());
    setDate(QDate::currentDate());
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!m_settingDate)
            emit userChanged(date);
    });
}

void DatePicker::setDate(const QDate& date)
{
    // dateChanged is emitted synchronously inside the base setDate, so the flag is still true when
    // the lambda runs. The method hides the base setDate rather than overriding it: a call made
    // through a QDateEdit pointer does emit userChanged.
    m_settingDate = true;
    QDateEdit::setDate(date);
    m_settingDate = false;
}

namespace {
// Fusion draws a group box's frame from a picture file it names without its format, and Qt then loads
// every image plug-in (SVG, GIF, ICO, JPEG) to ask each whether it reads the file: a few milliseconds of
// the log-in window's start, before its first paint. The same picture, read as the PNG it is, drawn
// where and as Fusion draws it; other styles draw their own.
class GroupBoxFrameStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The picture is used only for the group frame, only over Fusion, and only if the picture
        // loaded; every other case draws as usual.
        if (element != PE_FrameGroupBox || baseStyle()->name().compare(u"fusion", Qt::CaseInsensitive) != 0 ||
            frame().isNull())
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        constexpr int kTopMargin = 3;
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        // An untitled, uncheckable box starts its frame 3 px from the top. Otherwise the frame
        // starts below the taller of the indicator and one text line. Example: with a font height
        // of 15 and an indicator of 13, top is 18.
        const int top =
            box && !box->isCheckable() && box->title().isEmpty()
                ? kTopMargin
                : qMax(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height()) + kTopMargin;
        // The 6 px borders keep their corners unscaled while the middle stretches to fill the
        // rectangle.
        qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), frame());
    }

private:
    static const QPixmap& frame()
    {
        // The picture is read once, on the first frame drawn, and then shared by every box.
        static const QPixmap picture = [] {
            QImageReader reader(
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"), "png");
            // With detection off, only the PNG reader is consulted.
            reader.setAutoDetectImageFormat(false);
            return QPixmap::fromImage(reader.read());
        }();
        return picture;
    }
};

QStyle* groupBoxStyle()
{
    // If the style is ever deleted, the QPointer becomes null and the next call creates a new one.
    // Its parent is the application, so it otherwise lives until exit.
    static QPointer<QStyle> style;
    if (!style) {
        style = new GroupBoxFrameStyle;
        style->setParent(qApp);
    }
    return style;
}
} // namespace

GroupBox::GroupBox(QWidget* parent, const QString& name, const QString& title, const QRect& bounds)
    : QGroupBox(title, parent)
{
    Controls::place(this, name, bounds);
    setStyle(groupBoxStyle());
}

Panel::Panel(QWidget* parent, const QString& name, const QRect& bounds) : QFrame(parent)
{
    Controls::place(this, name, bounds);
    setFrameShape(QFrame::NoFrame);
}

TabFolder::TabFolder(QWidget* parent, const QString& name, const QRect& bounds) : QTabWidget(parent)
{
    Controls::place(this, name, bounds);
}

QWidget* TabFolder::addPage(const QString& title, const QString& name)
{
    // The page has no parent until addTab reparents it under the tab widget, which then owns it.
    auto* page = new QWidget;
    page->setObjectName(name);
    addTab(page, title);
    return page;
}

ProgressBar::ProgressBar(QWidget* parent, const QString& name, const QRect& bounds) : QProgressBar(parent)
{
    Controls::place(this, name, bounds);
    // Together with setStep's default of 1, step() counts up to 100 and stays there.
    setRange(0, 100);
    setValue(0);
}

Button::Button(QWidget* parent, const QString& name, const QString& text, const QRect& bounds)
    : QPushButton(text, parent)
{
    Controls::place(this, name, bounds);
    setAutoDefault(false);
    setDefault(false);
}

void Button::keyPressEvent(QKeyEvent* event)
{
    // Not auto-default, Qt would hand Enter on to the window, whose own meaning of Enter ("Aceptar" in
    // the pickers) would run instead of the button the user is on.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

namespace {
QString oneLineBreak(QString caption)
{
    // CRLF must be replaced first; otherwise "a\r\nb" would become "a\n\nb", giving two breaks.
    caption.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    caption.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return caption;
}
} // namespace

ImageButton::ImageButton(QWidget* parent, const QString& name, const QString& caption, const QString& image,
                         const QRect& bounds)
    : Button(parent, name, oneLineBreak(caption), bounds)
{
    setImage(image);
}

void ImageButton::setImage(const QString& image)
{
    m_image = image;
    // An empty name clears the icon instead of looking it up.
    setIcon(image.isEmpty() ? QIcon() : Icons::icon(image));
    fitIcon();
}

void ImageButton::setCursorName(const QString& name)
{
    // Our cursor set is the platform's: "larrow" marks a button that acts at once.
    if (name.compare(QLatin1String("larrow"), Qt::CaseInsensitive) == 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ImageButton::resizeEvent(QResizeEvent* event)
{
    Button::resizeEvent(event);
    fitIcon();
}

void ImageButton::changeEvent(QEvent* event)
{
    Button::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitIcon();
}

void ImageButton::fitIcon()
{
    // With no caption, the icon is a square 10 px smaller than the shorter side.
    const int byHeight = height() - 10;
    int side = qMin(byHeight, width() - 10);
    if (!text().isEmpty()) {
        // The caption is never cut: the picture gives way to it.
        int caption = 0;
        for (const QString& line : text().split(QLatin1Char('\n')))
            caption = qMax(caption, fontMetrics().horizontalAdvance(line));
        const int frame = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                          2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // Example: a 100×40 button, a 50 px caption and a frame of 10 give 100-10-50-4 = 36 by
        // width and 30 by height. With the cap of 32, the side is 30.
        side = std::min({byHeight, 32, width() - frame - caption - 4});
    }
    // The side is never smaller than 12, even when the caption leaves less room.
    setIconSize(QSize(qMax(side, 12), qMax(side, 12)));
}

PictureBox::PictureBox(QWidget* parent, const QString& name, const QString& image, const QRect& bounds)
    : QLabel(parent), m_image(image)
{
    Controls::place(this, name, bounds);
    setAlignment(Qt::AlignCenter);
    // The pixmap is made once, at the construction size; resizing the label does not rescale it.
    setPixmap(Icons::pixmap(image, bounds.size()));
}
