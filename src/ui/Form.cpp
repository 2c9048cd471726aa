/*
 * Base dialog that runs a subclass's FormInitialize at most once before the first show, tracks
 * whether the window has been closed, and maps classic window properties (sizeable border, caption
 * buttons, background picture, font, colours) onto Qt widget state. Every caption-button setter
 * and setSizeable funnel into applyFlags, which rebuilds the window flags. done or an accepted
 * close event sets m_closed, and showing the window again clears it. Escape goes to an optional
 * escape button instead of rejecting the dialog.
 */
#include "Form.h"

#include "Icons.h"
#include "UiFont.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

Form::Form(QWidget* parent) : QDialog(parent)
{
    UiFont::install();
    setFormFont(8);
    setAutoFillBackground(true);
    applyFlags();
}

bool Form::initialize()
{
    if (!m_initialized) {
        m_initialized = true;
        FormInitialize();
    }
    // False when FormInitialize itself closed the window, for example through done, which sets
    // m_closed.
    return !m_closed;
}

void Form::setVisible(bool visible)
{
    // A window shown without its opener running initialize() still gets its initialisation first.
    if (visible && !m_initialized && !initialize())
        return;
    if (visible && m_closed)
        m_closed = false; // shown again after being closed
    QDialog::setVisible(visible);
}

void Form::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

void Form::setClientSize(int width, int height)
{
    // A non-sizeable form is pinned with setFixedSize, which is why the minimum and maximum
    // setters below do nothing then.
    if (m_sizeable)
        resize(width, height);
    else
        setFixedSize(width, height);
}

void Form::setMinimumClientSize(int width, int height)
{
    if (m_sizeable)
        setMinimumSize(width, height);
}

void Form::setMaximumClientSize(int width, int height)
{
    if (m_sizeable)
        setMaximumSize(width, height);
}

void Form::setSizeable(bool sizeable)
{
    // The size is captured first so that toggling keeps the window's dimensions: going sizeable
    // lifts the fixed limits and restores it, while going fixed pins it.
    const QSize current = size();
    m_sizeable = sizeable;
    if (sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(current);
    } else {
        setFixedSize(current);
    }
    applyFlags();
}

void Form::setPosition(int left, int top)
{
    move(left, top);
}

void Form::centre()
{
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Uses the larger of frame and client size, so the centring is computed from at least the
    // client area.
    const QSize outer = frameGeometry().size().expandedTo(size());
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void Form::setFormFont(int points, bool bold)
{
    setFont(UiFont::msSans(points, bold));
}

void Form::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void Form::setPaneColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void Form::setIconResource(const QString& name)
{
    setWindowIcon(Icons::icon(name));
}

void Form::setBackgroundImage(const QString& name)
{
    m_background = name;
    update();
}

void Form::setCloseBox(bool on)
{
    m_closeBox = on;
    applyFlags();
}

void Form::setSystemMenu(bool on)
{
    m_systemMenu = on;
    applyFlags();
}

void Form::setMaximizeBox(bool on)
{
    m_maximizeBox = on;
    applyFlags();
}

void Form::setMinimizeBox(bool on)
{
    m_minimizeBox = on;
    applyFlags();
}

void Form::applyFlags()
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Without a system menu a Windows frame shows no caption buttons at all.
    if (m_systemMenu) {
        flags |= Qt::WindowSystemMenuHint;
        if (m_closeBox)
            flags |= Qt::WindowCloseButtonHint;
        if (m_minimizeBox)
            flags |= Qt::WindowMinimizeButtonHint;
        // Maximize is offered only for sizeable forms.
        if (m_maximizeBox && m_sizeable)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // setWindowFlags hides a visible widget, so it is shown again. QDialog::setVisible is called
    // directly, which skips this class's initialisation check.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        QDialog::setVisible(true);
}

void Form::closeEvent(QCloseEvent* event)
{
    // A window without a close box closes only through its own buttons.
    if ((!m_closeBox || !m_systemMenu) && event->spontaneous()) {
        // Only spontaneous closes, those from the window system, are refused; close() called from
        // code still goes through.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close a window here; each window has its own way out.
    if (event->key() == Qt::Key_Escape) {
        if (m_escapeButton && m_escapeButton->isVisible() && m_escapeButton->isEnabled()) {
            m_escapeButton->click();
            return;
        }
        // Ignored, so QDialog does not reject the window on Escape.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::paintEvent(QPaintEvent* event)
{
    if (!m_background.isEmpty()) {
        QPainter painter(this);
        Icons::paint(m_background, &painter, QRectF(rect()));
        return;
    }
    QDialog::paintEvent(event);
}
