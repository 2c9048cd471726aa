#pragma once

#include <QColor>

// Colours as the layouts give them: Windows COLORREF numbers (0x00BBGGRR).
namespace UiColor {

constexpr quint32 white = 16777215;
constexpr quint32 red = 255;
constexpr quint32 navy = 8388608;
constexpr quint32 lightGreen = 14680033;

inline QColor fromColorRef(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace UiColor
