#include "UiFont.h"

#include <QStringList>

namespace UiFont {

void install()
{
    static const bool done = [] {
        // Liberation Sans has Arial's metrics, the closest of the installed faces to the bitmap face the
        // layouts were drawn for; the others only stand in when it is missing.
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    Q_UNUSED(done);
}

QFont msSans(int points, bool bold)
{
    install();
    QFont font(QStringLiteral("MS Sans Serif"), points, bold ? QFont::Bold : QFont::Normal);
    // At 15/16 of the size (10 px for 8 points on a 96 dpi screen) Liberation Sans averages 6 px a
    // letter, the bitmap face's own width, so the layouts' bounds hold their texts as drawn.
    font.setPointSizeF(points * 15.0 / 16.0);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace UiFont
