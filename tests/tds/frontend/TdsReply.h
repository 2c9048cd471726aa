#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// How a column of a reply is described on the wire, as SQL Server describes it.
struct TdsColumn
{
    enum class Type { VarChar, NVarChar, Int, BigInt, Numeric, Bit, DateTime, Date, Float };
    QString name;
    Type type = Type::VarChar;
    int length = 1; // characters for texts; -1 for (max)
    int precision = 38;
    int scale = 0;
};

// The tokens of one server reply, appended in order; bytes() is the message to send as it stands.
class TdsReply
{
public:
    enum Done : quint16 { Final = 0x00, More = 0x01, Error = 0x02, Count = 0x10, Attention = 0x20 };
    enum Command : quint16 { Select = 0xC1, Other = 0xC3 };

    void envChange(int kind, const QString& now, const QString& before);
    void collationChange();
    void info(int number, const QString& text);
    void error(int number, int state, int severity, const QString& text);
    void loginAck();
    void columns(const QList<TdsColumn>& columns);
    // False when a value cannot be written as its column's type says (the reply is then unusable).
    bool row(const QList<TdsColumn>& columns, const QVariantList& values);
    void done(quint16 status, quint16 command = Other, quint64 rows = 0);

    const QByteArray& bytes() const { return m_out; }
    void clear() { m_out.clear(); }

    // SQL_Latin1_General_CP1_CI_AS: the suite's code page, 1252.
    static QByteArray collation();

private:
    void message(quint8 token, int number, int state, int severity, const QString& text);
    bool value(const TdsColumn& column, const QVariant& v);

    QByteArray m_out;
};
