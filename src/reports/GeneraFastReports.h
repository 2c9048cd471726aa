#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Query;

struct ReportVariable
{
    QString category, name, value;
};

// Runs one report over the caller's open query: preview (or designer) modal; true when shown,
// false when cancelled. Template path: "FReports/" + cFileReport, relative to the working folder.
bool GeneraFastReports(const QString& cFileReport, const QVariant& aData, Query* oDataRecordset,
                       bool lActivaDesign = false, const QList<ReportVariable>& aVariables = {});
