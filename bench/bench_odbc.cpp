// One statement's rows through FreeTDS, read as the program reads them (the query object on a data
// source over OdbcEngine), written as tab-separated text like the peer's (unixODBC's isql -b -x0x09).
//   bench_odbc HOST,PORT DATABASE LOGIN PASSWORD STATEMENT > rows.tsv
// bench/odbc.sh starts the test front-end on the scale demo and times this against isql.
#include "data/DataSource.h"
#include "data/OdbcEngine.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>

namespace {

QByteArray text(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QByteArray();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_odbc HOST,PORT DATABASE LOGIN PASSWORD STATEMENT\n");
        return 2;
    }
    ConnectionTarget target;
    target.server = QString::fromLocal8Bit(argv[1]);
    target.database = QString::fromLocal8Bit(argv[2]);
    target.user = QString::fromLocal8Bit(argv[3]);
    target.password = QString::fromLocal8Bit(argv[4]);
    target.odbc.driver = QStringLiteral("FreeTDS");
    DataSource ds;
    ds.useEngine(std::make_unique<OdbcEngine>(target));
    if (!ds.setConnected(true)) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 1;
    }
    Query q;
    q.oDataSource = &ds;
    q.cSelect = QString::fromLocal8Bit(argv[5]);
    q.lOpen = true;
    const std::clock_t cpu = std::clock();
    QElapsedTimer wall;
    wall.start();
    if (!q.Create()) {
        std::fprintf(stderr, "the statement failed\n");
        return 1;
    }
    // The query object alone (statement, driver, reading every value), apart from writing the text.
    const double createMs = double(wall.nsecsElapsed()) / 1e6;
    const double createCpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const RowStore& rows = q.result().rows;
    const qsizetype columns = q.result().columns.size();
    QByteArray line;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        line.clear();
        for (qsizetype c = 0; c < columns; ++c) {
            if (c)
                line += '\t';
            line += text(rows.cell(r, int(c)));
        }
        line += '\n';
        out.write(line);
    }
    std::fprintf(stderr, "%lld rows; query object %.0f ms (cpu %.0f ms)\n",
                 static_cast<long long>(rows.size()), createMs, createCpuMs);
    return 0;
}
