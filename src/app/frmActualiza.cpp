#include "frmActualiza.h"

#include "domain/AppData.h"
#include "domain/DatabaseUpdate.h"
#include "ui/Controls.h"
#include "ui/StatementProgress.h"
#include "ui/UiColor.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QStyle>

#include <cmath>

namespace {
// How often the bar is repainted while a long script runs, in milliseconds.
constexpr qint64 kPaintInterval = 40;
} // namespace

TActualiza::TActualiza(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Actualizando Base de Datos"));
    setClientSize(332, 81);
    setFormFont(8);
    setPosition(485, 354);
    // The system's plain application icon, not the program's. Its picture, not the style's icon: that
    // one is read from files whose format Qt finds by loading every image plug-in first.
    setWindowIcon(QIcon(style()->standardPixmap(QStyle::SP_TitleBarMenuButton)));
    setMaximizeBox(false);
    setMinimizeBox(false);

    oLabel1 = new Label(this, QStringLiteral("oLabel1"),
                        QStringLiteral("Espere un momento, se está actualizando la base de datos."),
                        {8, 12, 311, 17});
    QFont narrow;
    narrow.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                        QStringLiteral("DejaVu Sans Condensed")});
    narrow.setStyleHint(QFont::SansSerif);
    narrow.setStretch(QFont::Condensed); // where no narrow family is installed
    narrow.setPointSize(10);
    narrow.setBold(true);
    // Without Arial Narrow the sentence is wider: a smaller size keeps it whole inside the window.
    // The largest size in half points, from 10 down to 6, at which it fits. Widths grow about in
    // proportion to the size, so the size is estimated from one measure and then checked: each size
    // measured loads a font, which the window would otherwise wait for several times.
    const int room = 332 - 2 * 8;
    const auto fits = [&](double size) {
        narrow.setPointSizeF(size);
        return QFontMetrics(narrow).horizontalAdvance(oLabel1->text()) <= room;
    };
    double size = 10;
    if (!fits(size)) {
        const double width = QFontMetrics(narrow).horizontalAdvance(oLabel1->text());
        size = qBound(6.0, std::floor(2 * 10 * room / width) / 2, 9.5);
        while (size > 6 && !fits(size))
            size -= 0.5;
        while (size + 0.5 < 10 && fits(size + 0.5))
            size += 0.5;
    }
    narrow.setPointSizeF(size);
    oLabel1->setFont(narrow);
    Controls::setTextColor(oLabel1, UiColor::fromColorRef(UiColor::navy));

    oProgressBar1 = new ProgressBar(this, QStringLiteral("oProgressBar1"), {8, 40, 314, 25});
    oProgressBar1->setStep(1);
    oProgressBar1->setValue(0);
}

void TActualiza::setVisible(bool visible)
{
    Form::setVisible(visible);
    // The update runs once the window is on the screen, and the opener goes on when it is done.
    if (visible && isVisible() && !m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TActualiza::FormShow()
{
    Actualiza_BasedeDatos();
    close();
}

void TActualiza::showProgress(int done, int lines)
{
    if (done == 0) {
        oProgressBar1->setRange(0, lines);
        oProgressBar1->setValue(0);
    } else {
        oProgressBar1->step();
    }
    // Paint now and then without taking the user's input: the update is not to be interrupted.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (done == 0 || done == lines || now - m_lastPaint >= kPaintInterval) {
        m_lastPaint = now;
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

bool TActualiza::Actualiza_BasedeDatos()
{
    // Its own progress bar, and no "Cancelar": a script cancelled half way would stay registered.
    const StatementProgress::OwnProgress own;
    DatabaseUpdate update(AppData::dataSource());
    update.setProgress([this](int done, int lines) { showProgress(done, lines); });
    return update.Actualiza_BasedeDatos();
}

bool TActualiza::EjecutaCGI(const QString& path)
{
    const StatementProgress::OwnProgress own;
    DatabaseUpdate update(AppData::dataSource());
    update.setProgress([this](int done, int lines) { showProgress(done, lines); });
    return update.EjecutaCGI(path);
}
