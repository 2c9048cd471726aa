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
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    default: {
        // Most cells are texts: taken as they are, without the variant's general conversion.
        QString s = value.typeId() == QMetaType::QString ? *static_cast<const QString*>(value.constData())
                                                         : value.toString();
        if (!s.contains(QLatin1Char('\\')) && !s.contains(QLatin1Char('\t')) &&
            !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
            return s;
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
    // Rows are printed as the engine steps them, so a listing of any length needs no more memory
    // than one row.
    QString line;
    const auto print = [&](const QVariant& value, int column) {
        if (column > 0)
            line += QLatin1Char('\t');
        line += format(value);
    };
    const RowSink sink{[&](const QStringList& columns) {
                           line.clear();
                           for (int i = 0; i < columns.size(); ++i)
                               print(columns[i], i);
                           out << line << "\n";
                       },
                       [&](const QVariantList& row) {
                           line.clear();
                           for (int i = 0; i < row.size(); ++i)
                               print(row[i], i);
                           out << line << "\n";
                       }};
    const bool ok = failure.isSet() ? false : source.stream(statement, sink);
    ErrorDisplay::setHandler({});
    if (!ok) {
        out.flush();
        err << failure.message << "\n"
            << "Native error: " << failure.nativeCode << "\n";
        err.flush();
        return 1;
    }
    out.flush();
    return 0;
}

} // namespace StatementRunner
