#pragma once

#include <QString>

// A failure the layers below the windows return instead of showing: the windows show it as a message
// box (MessageBox::show), the command-line modes print it.
struct Notice
{
    enum Kind { None, Information, Stop };

    Kind kind = None;
    QString text;
    QString title;

    bool isSet() const { return kind != None; }
    static Notice information(const QString& text, const QString& title)
    {
        return {Information, text, title};
    }
    static Notice stop(const QString& text, const QString& title) { return {Stop, text, title}; }
};
