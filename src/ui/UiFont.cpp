#include "UiFont.h"

#include <QStringList>

namespace UiFont {

void install()
{
    static const bool done = [] {
        // Condensed first: the layouts' labels were measured in a narrow bitmap face.
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        return true;
    }();
    Q_UNUSED(done);
}

QFont msSans(int points, bool bold)
{
    install();
    QFont font(QStringLiteral("MS Sans Serif"), points, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace UiFont
