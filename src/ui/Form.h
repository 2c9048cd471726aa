#pragma once

#include <QDialog>

class QAbstractButton;

// The base of every window. The constructor sets the window's layout (client size, position or
// centring, title, icon, font, colours, border, caption buttons) and creates its controls as children
// placed at their bounds. FormInitialize runs once, after the opener has set the window's members and
// before the window is first shown; open windows through WindowOpener, which runs it.
class Form : public QDialog
{
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    // Runs FormInitialize the first time. False when the window closed itself while initialising.
    bool initialize();
    bool isInitialized() const { return m_initialized; }
    // Closed by a button, by itself, or by the window manager.
    bool isClosed() const { return m_closed; }

    // Whether a close asked for by the user through the window's frame is honoured.
    bool hasCloseBox() const { return m_closeBox; }
    bool isSizeable() const { return m_sizeable; }
    QString backgroundImage() const { return m_background; }

    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    virtual void FormInitialize() {}

    void setClientSize(int width, int height);
    void setMinimumClientSize(int width, int height);
    void setMaximumClientSize(int width, int height);
    // Fixed single border when false (the default).
    void setSizeable(bool sizeable);
    // Top-left corner of the window's frame on the screen.
    void setPosition(int left, int top);
    // Centred on the screen the window will appear on.
    void centre();

    void setFormFont(int points, bool bold = false);
    void setTextColor(const QColor& color);
    void setPaneColor(const QColor& color);
    void setIconResource(const QString& name);
    void setBackgroundImage(const QString& name);

    void setCloseBox(bool on);
    void setSystemMenu(bool on);
    void setMaximizeBox(bool on);
    void setMinimizeBox(bool on);
    // Windows of our own (not the suite's) leave by Escape as by this button, when it is enabled.
    void setEscapeButton(QAbstractButton* button) { m_escapeButton = button; }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFlags();

    bool m_initialized = false;
    bool m_closed = false;
    bool m_sizeable = false;
    bool m_closeBox = true;
    bool m_systemMenu = true;
    bool m_maximizeBox = true;
    bool m_minimizeBox = true;
    QString m_background;
    QAbstractButton* m_escapeButton = nullptr;
};
