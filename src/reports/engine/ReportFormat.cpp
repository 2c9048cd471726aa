#include "ReportFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace report::Format {

namespace {

QDateTime asDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        // Dates kept as text by a server procedure still print as dates.
        QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(v.toString().trimmed(), Qt::ISODate), QTime(0, 0));
        return dt;
    }
    default:
        return {};
    }
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

QString value(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (!format.isEmpty()) {
        const QString kind = format.section(QLatin1Char(':'), 0, 0);
        const QString arg = format.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("text"))
            return v.toString();
        if (kind == QLatin1String("date") || kind == QLatin1String("datetime") ||
            kind == QLatin1String("time")) {
            const QDateTime dt = asDateTime(v);
            if (dt.isValid()) {
                const QString pattern = !arg.isEmpty()                  ? arg
                                        : kind == QLatin1String("date") ? QStringLiteral("dd/MM/yyyy")
                                        : kind == QLatin1String("time")
                                            ? QStringLiteral("HH:mm:ss")
                                            : QStringLiteral("dd/MM/yyyy HH:mm:ss");
                return dt.toString(pattern);
            }
        }
        if ((kind == QLatin1String("number") || kind == QLatin1String("int"))) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                if (kind == QLatin1String("int"))
                    return QString::number(qlonglong(std::llround(d)));
                static const QLocale mx(QLocale::Spanish, QLocale::Mexico);
                return mx.toString(d, 'f', qBound(0, arg.isEmpty() ? 2 : arg.toInt(), 10));
            }
        }
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'f', 2);
    default:
        return isNumber(v) ? QString::number(v.toLongLong()) : v.toString();
    }
}

} // namespace report::Format
