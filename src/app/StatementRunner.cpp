#include "StatementRunner.h"

#include "Conecta.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"

#include <QDate>
#include <QDateTime>
#include <QTextStream>

namespace StatementRunner {

QString format(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
    }
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    default: {
        QString s = value.toString();
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return s;
    }
    }
}

int run(const QString& statement, QTextStream& out, QTextStream& err)
{
    DbError failure;
    ErrorDisplay::setHandler([&failure](const DbError& e) {
        if (!failure.isSet())
            failure = e;
    });
    DataSource source;
    Conecta(&source);
    ResultSet result;
    const bool ok = failure.isSet() ? false : source.run(statement, &result);
    ErrorDisplay::setHandler({});
    if (!ok) {
        err << failure.message << "\n"
            << "Native error: " << failure.nativeCode << "\n";
        err.flush();
        return 1;
    }
    if (result.hasColumns()) {
        QStringList header;
        for (const QString& c : result.columns)
            header.append(format(c));
        out << header.join(QLatin1Char('\t')) << "\n";
        for (const QVariantList& row : result.rows) {
            QStringList cells;
            cells.reserve(row.size());
            for (const QVariant& v : row)
                cells.append(format(v));
            out << cells.join(QLatin1Char('\t')) << "\n";
        }
    }
    out.flush();
    return 0;
}

} // namespace StatementRunner
