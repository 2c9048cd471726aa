#pragma once

#include <QString>

class DataSource;
class QRandomGenerator;

// A new user's first password, made to satisfy the password policy (length, digits, special characters,
// upper- and lower-case letters) from a cryptographic random source. The suite knows no "change it at
// the first log-in": the user is handed this one.
class InitialPassword
{
public:
    struct Rules
    {
        int length = 0;
        int digits = 0;
        int specials = 0;
        int upper = 0;
        int lower = 0;
        int maxLength = 0; // what the columns hold; 0 when unknown
    };

    // The policy row's minimums (none without a row) and the width of the password columns.
    static Rules read(DataSource* source);

    // Empty when no password fits the columns (a policy demanding more than they hold). Never equal to
    // `user`, and it begins with a letter, so no spreadsheet takes it for a formula.
    static QString make(const Rules& rules, const QString& user, QRandomGenerator& random);
    // The same from QRandomGenerator::system().
    static QString make(const Rules& rules, const QString& user);

    // Passwords are at least this long even when the policy asks for less.
    static constexpr int kShortest = 16;
};
