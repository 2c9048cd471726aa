#pragma once

#include <QFont>

// The windows are laid out for "MS Sans Serif"; this maps it to an installed sans family at the same
// point size, so widths stay close to what the layouts were drawn for.
namespace UiFont {

// Registers the substitution (idempotent). Forms call it themselves.
void install();

QFont msSans(int points, bool bold = false);

} // namespace UiFont
