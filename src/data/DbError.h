#pragma once

#include <QString>

// A failure as the provider reports it: its text and its native error number.
struct DbError
{
    QString message;
    int nativeCode = 0;

    bool isSet() const { return !message.isEmpty() || nativeCode != 0; }
    void clear() { *this = DbError{}; }
};
