/*
 * Tests ArrayGrid under Qt Test: typed filters, sorting by header click or by call, the text shown
 * for numbers and dates, picture columns chosen per row, in-place edits, hidden columns, the
 * current row and its signal, the record selector, and the filter boxes over the header. Grid
 * calls number array rows and columns from 1 (setFilterText, shownRows, GetValue, RowArray::at,
 * filterEditor), while Qt model indexes, header sections and view columns count from 0, so the
 * tests switch between the two. Each test builds its own grid, most through makeGrid over the six
 * sample rows. Expected row lists are either written out from those rows or derived by running the
 * same values through ArrayModel::format and case folding.
 */
#include "ui/ArrayGrid.h"
#include "ui/FilterHeader.h"
#include "ui/Icons.h"
#include "ui/RowFilterProxy.h"

#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using Rows = QList<int>;

// Six rows: name, number shown under "99999999", date, a mark (" " granted, "" refused).
static RowArray sample()
{
    // Rows 1 and 5 share the number 120 and rows 1 and 6 share a date, so ties show whether a sort
    // keeps array order. Row 6 has no number and row 4 no date, so empty cells show up in filters
    // and sorts.
    return RowArray({
        {QStringLiteral("Ana Pérez"), 120LL, QDate(2024, 5, 1), QStringLiteral(" ")},
        {QStringLiteral("ÁNGEL ruiz"), 7LL, QDate(2023, 1, 15), QString()},
        {QStringLiteral("beatriz"), 1200LL, QDate(2025, 3, 9), QStringLiteral(" ")},
        {QStringLiteral("Carlos"), 12LL, QVariant(), QString()},
        {QStringLiteral("anabel"), 120LL, QDate(2022, 12, 31), QString()},
        {QStringLiteral("Dana"), QVariant(), QDate(2024, 5, 1), QStringLiteral(" ")},
    });
}

static QList<GridColumn> sampleColumns()
{
    // The third field is the display picture and the fourth is the hidden flag, which
    // hiddenColumnIsStillRead sets. Later tests rely on Número being 80 wide.
    return {GridColumn{QStringLiteral("Nombre"), 120, {}, false, {}},
            GridColumn{QStringLiteral("Número"), 80, QStringLiteral("99999999"), false, {}},
            GridColumn{QStringLiteral("Fecha"), 90, {}, false, {}},
            GridColumn{QStringLiteral("Permiso"), 50, {}, false, {}}};
}

// Each private slot runs as one test. A slot ending in _data supplies rows to the slot of the same
// name, which reads them with QFETCH.
class TestArrayGrid : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArrayGrid> makeGrid()
    {
        // Columns and the filter bar are set before the rows, the same order the tests that build
        // a grid by hand follow.
        auto grid =
            std::make_unique<ArrayGrid>(nullptr, QStringLiteral("arrayPrueba"), QRect(0, 0, 500, 300));
        grid->setColumns(sampleColumns());
        grid->setFilterBar(true);
        grid->SetArray(sample());
        return grid;
    }

private slots:
    // Matching is "contains" on the folded shown text. "ANA" folds to "ana" and is found in "Ana
    // Pérez", "anabel" and "Dana", but not in "ÁNGEL ruiz", because á does not fold to a.
    void filterNarrowsRows_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("shown");
        QTest::newRow("contains, any case") << 1 << "ANA" << Rows{1, 5, 6};
        QTest::newRow("accented capitals fold") << 1 << "ángel" << Rows{2};
        QTest::newRow("inside the text") << 1 << "ri" << Rows{3};
        // Numbers match on their shown text, not their value: "12" is inside 120, 1200, 12 and 120
        // (rows 1, 3, 4, 5), but not inside 7 or row 6's empty cell.
        QTest::newRow("shown number text") << 2 << "12" << Rows{1, 3, 4, 5};
        QTest::newRow("shown date text") << 3 << "/05/2024" << Rows{1, 6};
        // Row 6 has no number, so its text is empty and cannot contain "0", while 120, 1200 and
        // 120 do.
        QTest::newRow("empty cells never match") << 2 << "0" << Rows{1, 3, 5};
        QTest::newRow("nothing matches") << 1 << "zz" << Rows{};
        QTest::newRow("cleared") << 1 << "" << Rows{1, 2, 3, 4, 5, 6};
    }
    void filterNarrowsRows()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(Rows, shown);
        auto grid = makeGrid();
        grid->setFilterText(column, text);
        QCOMPARE(grid->shownRows(), shown);
        // shownCount must agree with the length of the shown list, including zero when nothing
        // matches.
        QCOMPARE(grid->shownCount(), shown.size());
    }

    // Typing, deleting and retyping through the filter box: the rows shown always match the text,
    // whichever path (narrowing the shown rows or rescanning all) the grid took.
    void typingAndDeletingInTheFilterBar()
    {
        auto grid = makeGrid();
        // filterEditor takes the 1-based column, and the box is named after it.
        QLineEdit* box = grid->filterEditor(1);
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("filter1"));
        // keyClicks sends one keystroke at a time, so each check below sees the filter after every
        // change and not only at the end.
        QTest::keyClicks(box, "a");
        QCOMPARE(grid->shownRows(), (Rows{1, 3, 4, 5, 6})); // "á" is not "a"
        QTest::keyClicks(box, "n");
        QCOMPARE(grid->shownRows(), (Rows{1, 5, 6}));
        // "anab" leaves only "anabel".
        QTest::keyClicks(box, "ab");
        QCOMPARE(grid->shownRows(), (Rows{5}));
        // Deleting widens the filter, so rows dropped by the narrower text must come back, not
        // only be narrowed away.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(grid->shownRows(), (Rows{1, 5, 6}));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(grid->shownRows(), (Rows{1, 3, 4, 5, 6}));
        // Selecting all and typing "e" replaces the text with a new one. "e" is in "Ana Pérez",
        // "ángel ruiz", "beatriz" and "anabel", giving rows 1, 2, 3 and 5.
        box->selectAll();
        QTest::keyClicks(box, "e");
        QCOMPARE(grid->shownRows(), (Rows{1, 2, 3, 5}));
        // A second column narrows further; clearing the first widens to the second alone.
        grid->setFilterText(2, "120");
        QCOMPARE(grid->shownRows(), (Rows{1, 3, 5}));
        box->clear();
        QCOMPARE(grid->shownRows(), (Rows{1, 3, 5}));
        // shownArray holds only the shown rows, counted from 1. The second shown row is array row
        // 3, "beatriz".
        QCOMPARE(grid->shownArray().at(2, 1).toString(), QStringLiteral("beatriz"));
    }

    // Text sorts by folded UTF-16 code units. "ana pérez" comes before "anabel" because a space is
    // below 'b', and "ángel ruiz" is last because á is above every ASCII letter. Numbers put the
    // empty cell first when ascending and last when descending, and rows 1 and 5, tied at 120,
    // keep array order both ways.
    void sortByHeader_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<Rows>("shown");
        QTest::newRow("text, any case") << 1 << int(Qt::AscendingOrder) << Rows{1, 5, 3, 4, 6, 2};
        QTest::newRow("numbers as numbers, empty first")
            << 2 << int(Qt::AscendingOrder) << Rows{6, 2, 4, 1, 5, 3};
        QTest::newRow("numbers descending, ties keep order")
            << 2 << int(Qt::DescendingOrder) << Rows{3, 1, 5, 4, 2, 6};
        // Row 4 has no date and comes first. Rows 1 and 6 share 2024-05-01 and stay in array
        // order.
        QTest::newRow("dates as dates") << 3 << int(Qt::AscendingOrder) << Rows{4, 5, 2, 1, 6, 3};
        QTest::newRow("back to the array's order") << 0 << int(Qt::AscendingOrder) << Rows{1, 2, 3, 4, 5, 6};
    }
    void sortByHeader()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(Rows, shown);
        auto grid = makeGrid();
        grid->setSortable(true);
        // A sortable grid keeps array order until a sort is requested.
        QCOMPARE(grid->shownRows(), (Rows{1, 2, 3, 4, 5, 6})); // no sort until asked
        // Sorting descending by Número first means each expected list must come from the last call
        // alone, and column 0 must undo the earlier sort.
        grid->sortBy(2, Qt::DescendingOrder);
        grid->sortBy(column, Qt::SortOrder(order));
        QCOMPARE(grid->shownRows(), shown);
    }

    // The filter reads each cell where the rows hold it (Latin-1 bytes, UTF-16, numbers, dates): what
    // it shows is what "contains" finds in the shown text folded to one case, whichever way the cell is
    // held, the characters that fold to another block (µ) or to several (ß) among them.
    void filterAgreesWithTheShownTextFolded_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char* typed : {"ss", "ß", "SS", "µ", "Μ", "ÿ", "Ÿ", "är", "ÄR", "é", "ÉC", "ï", "ω", "12",
                                  "/03/", "2025 09", "ab", "b", "e"})
            QTest::newRow(typed) << QString::fromUtf8(typed);
    }
    void filterAgreesWithTheShownTextFolded()
    {
        QFETCH(QString, typed);
        // The cells mix text within Latin-1 and beyond it, an empty string, a null, an integer, a
        // double, a date and a date-time, so every way a cell can be held goes through the filter.
        const QVariantList cells{QStringLiteral("Straße"),
                                 QStringLiteral("STRASSE"),
                                 QStringLiteral("µm"),
                                 QStringLiteral("ΜΜ"),
                                 QStringLiteral("ÿes"),
                                 QStringLiteral("Ÿes"),
                                 QStringLiteral("Ärger"),
                                 QStringLiteral("ärger"),
                                 QStringLiteral("ÉCOLE"),
                                 QStringLiteral("naïve"),
                                 QStringLiteral("ΩMEGA"),
                                 QStringLiteral("ab"),
                                 QString(),
                                 QVariant(),
                                 120LL,
                                 12.5,
                                 QDate(2025, 3, 14),
                                 QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7))};
        QList<QVariantList> rows;
        // With each value present twice, the match at position r reappears one full list later.
        // Both copies must be shown, so no match may be dropped once an equal text has been seen.
        for (int copy = 0; copy < 2; ++copy) // each value held a second time further on
            for (const QVariant& v : cells)
                rows.append({v});
        auto grid = std::make_unique<ArrayGrid>(nullptr, QStringLiteral("g"), QRect(0, 0, 400, 200));
        grid->setFilterBar(true);
        grid->SetArray(RowArray(rows));
        Rows expected;
        // The expected list applies format with no picture and folds both sides, exactly as the
        // test describes. r + 1 converts to the grid's 1-based row numbers.
        for (int r = 0; r < rows.size(); ++r)
            if (ArrayModel::format(rows[r][0], {}).toCaseFolded().contains(typed.toCaseFolded()))
                expected.append(r + 1);
        grid->setFilterText(1, typed);
        QCOMPARE(grid->shownRows(), expected);
    }

    // Sorting by text ranks each distinct text once and places the rows by rank: the order is the one a
    // stable sort by the folded shown text gives, ascending and descending, also when equal texts are
    // held apart (a repeat far from the first) and numbers and empty cells share the column.
    void textSortIsStableByFoldedText()
    {
        const QStringList names{QStringLiteral("ana"),     QStringLiteral("ANA"),   QStringLiteral("Ángel"),
                                QStringLiteral("ángel"),   QStringLiteral("beto"),  QStringLiteral("Straße"),
                                QStringLiteral("strasse"), QStringLiteral("Ωmega"), QStringLiteral("zoe")};
        QList<QVariantList> rows;
        // The index formula mixes i * 7 with i / 13, so the same name recurs both nearby and far
        // apart.
        for (int i = 0; i < 12000; ++i) {
            QVariant v = names[(i * 7 + i / 13) % names.size()];
            // The checks run in this order, so i = 0 is null, and a multiple of 97 stays null even
            // when it is also a multiple of 89 or 1000. Numbers 0 to 4 and single-use "único"
            // texts then share the column with the names.
            if (i % 97 == 0)
                v = QVariant();
            else if (i % 89 == 0)
                v = qlonglong(i % 5);
            else if (i % 1000 == 0)
                v = QStringLiteral("único %1").arg(i);
            // The second column holds i, so every row stays distinct even where the sorted first
            // column ties.
            rows.append({v, i});
        }
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // A fresh grid per order means the descending check cannot inherit the ascending
            // result.
            auto grid = std::make_unique<ArrayGrid>(nullptr, QStringLiteral("g"), QRect(0, 0, 400, 200));
            grid->setSortable(true);
            grid->SetArray(RowArray(rows));
            grid->sortBy(1, order);
            Rows expected;
            for (int r = 1; r <= rows.size(); ++r)
                expected.append(r);
            const auto key = [&](int r) { return ArrayModel::format(rows[r - 1][0], {}).toCaseFolded(); };
            // For descending order the comparator swaps its arguments instead of reversing the
            // ascending result, so equal keys keep array order in both directions. The grid must
            // do the same.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                return order == Qt::AscendingOrder ? key(a) < key(b) : key(b) < key(a);
            });
            QCOMPARE(grid->shownRows(), expected);
        }
    }

    // A number that is no number (NaN) sorts with the empty cells, before every value, and the sort
    // still ends in order (an inconsistent comparison may run a sort past its rows).
    void notANumberSortsWithTheEmptyCells()
    {
        QList<QVariantList> rows;
        // Of the 200 rows, multiples of 10 hold NaN (20 rows). Other multiples of 7 are null: 29
        // multiples of 7 in 0..199 minus 0, 70 and 140 leaves 26 rows. The rest hold (i * 37) %
        // 50, a whole number from 0 to 49.
        for (int i = 0; i < 200; ++i)
            rows.append({i % 10 == 0  ? QVariant(std::numeric_limits<double>::quiet_NaN())
                         : i % 7 == 0 ? QVariant()
                                      : QVariant(double((i * 37) % 50))});
        auto grid = std::make_unique<ArrayGrid>(nullptr, QStringLiteral("g"), QRect(0, 0, 400, 200));
        grid->setSortable(true);
        grid->SetArray(RowArray(rows));
        // No order is given. The check below requires values never to fall, so this call is
        // expected to sort ascending.
        grid->sortBy(1);
        const Rows shown = grid->shownRows();
        QCOMPARE(shown.size(), rows.size());
        int empties = 0;
        for (const QVariantList& r : rows)
            empties += r[0].isNull() || std::isnan(r[0].toDouble());
        // -1 is below every value in 0..49, so the first number always passes.
        double last = -1;
        for (int i = 0; i < shown.size(); ++i) {
            const QVariant v = rows[shown[i] - 1][0];
            const bool empty = v.isNull() || std::isnan(v.toDouble());
            // Exactly the first `empties` positions are empty. A NaN placed among the numbers or
            // after them fails here.
            QCOMPARE(empty, i < empties);
            if (empty && i > 0)
                QVERIFY(shown[i - 1] < shown[i]); // empty cells keep their order
            if (!empty) {
                QVERIFY(v.toDouble() >= last);
                last = v.toDouble();
            }
        }
    }

    // The order by text is the one a stable sort by the folded shown text gives (UTF-16 order), whether
    // the column repeats a few texts (each ranked once) or holds mostly different ones (every row's
    // key sorted), ascending and descending, then under a filter and over replaced rows: accents,
    // ñ/Ñ, ß against "ss", µ against μ, case pairs, characters beyond Latin-1, a text that begins
    // another, texts alike past their sixteenth character, empty, null, numbers and dates.
    void textSortMatchesTheFoldedOrder_data()
    {
        QTest::addColumn<bool>("mostlyDifferent");
        QTest::addColumn<int>("order");
        QTest::newRow("repeated texts, ascending") << false << int(Qt::AscendingOrder);
        QTest::newRow("repeated texts, descending") << false << int(Qt::DescendingOrder);
        QTest::newRow("mostly different texts, ascending") << true << int(Qt::AscendingOrder);
        QTest::newRow("mostly different texts, descending") << true << int(Qt::DescendingOrder);
    }
    void textSortMatchesTheFoldedOrder()
    {
        QFETCH(bool, mostlyDifferent);
        QFETCH(int, order);
        // The texts are paired to probe folding, such as "Ñ" against "ñ" and "Straße" against
        // "strasse". Long "registro…" texts differ only near their end, and seven non-text values
        // follow.
        QVariantList tricky;
        for (const char* t : {"ana",
                              "ANA",
                              "Ana",
                              "ána",
                              "Ángel",
                              "ángel",
                              "angel",
                              "ñandú",
                              "Ñandú",
                              "NANDU",
                              "nandu",
                              "naranja",
                              "Ñ",
                              "ñ",
                              "n",
                              "o",
                              "Straße",
                              "STRASSE",
                              "strasse",
                              "straßf",
                              "strasf",
                              "Strasb",
                              "µm",
                              "μm",
                              "Μm",
                              "ÿes",
                              "Ÿes",
                              "zoe",
                              "Zoë",
                              "ω",
                              "Ωmega",
                              "ǅx",
                              "İ",
                              "ﬁn",
                              "日本",
                              "a\u0100b",
                              "a\u00ffb",
                              "a",
                              "",
                              "~",
                              "\x7f",
                              "¿qué?",
                              "_x",
                              " a",
                              "a b",
                              "a\tb",
                              "0",
                              "9",
                              "áá",
                              "aa",
                              "ÀÁÂÃÄÅ",
                              "àáâãäå",
                              "Æon",
                              "æon",
                              "Ðe",
                              "ðe",
                              "Øy",
                              "øy",
                              "×",
                              "÷",
                              "Þorn",
                              "þorn",
                              "registro de acceso al sistema 1",
                              "registro de acceso al sistema 10",
                              "REGISTRO DE ACCESO AL SISTEMA 1",
                              "registro de acceso al sistemá 2",
                              "registro de acceso al sistema ω"})
            tricky.append(QString::fromUtf8(t));
        tricky << QString() << QVariant() << 12LL << 120LL << 12.5 << QDate(2025, 3, 14)
               << QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7));
        const auto makeRows = [&](int count, int seed) {
            QList<QVariantList> rows;
            for (int i = 0; i < count; ++i) {
                // The seed shifts which value each row starts from, so the 16000 replacement rows
                // differ from the first set.
                QVariant v = tricky[(i * 7 + i / 13 + seed) % tricky.size()];
                // In two of every three text rows, another text and i % 700 are appended, which
                // makes most keys distinct. Null, number and date cells are left as they are.
                if (mostlyDifferent && i % 3 != 0 && v.typeId() == QMetaType::QString)
                    v = v.toString() + tricky[(i / 11) % tricky.size()].toString() + QString::number(i % 700);
                rows.append({v, i});
            }
            return rows;
        };
        const auto folded = [](const QList<QVariantList>& rows, int r) {
            return ArrayModel::format(rows[r - 1][0], {}).toCaseFolded();
        };
        // Keys are folded once per row before sorting, so the stable sort over 15000 rows compares
        // stored strings.
        const auto expectedOrder = [&](const QList<QVariantList>& rows) {
            QStringList keys;
            Rows expected;
            for (int r = 1; r <= rows.size(); ++r) {
                expected.append(r);
                keys.append(folded(rows, r));
            }
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                return order == Qt::AscendingOrder ? keys[a - 1] < keys[b - 1] : keys[b - 1] < keys[a - 1];
            });
            return expected;
        };

        QList<QVariantList> rows = makeRows(15000, 0);
        auto grid = std::make_unique<ArrayGrid>(nullptr, QStringLiteral("g"), QRect(0, 0, 400, 200));
        grid->setFilterBar(true);
        grid->setSortable(true);
        grid->SetArray(RowArray(rows));
        // Rows go in before the sort, so the order comes from sortBy and not from an earlier
        // setting.
        grid->sortBy(1, Qt::SortOrder(order));
        Rows expected = expectedOrder(rows);
        QCOMPARE(grid->shownRows(), expected);

        // "Ñ" folds to "ñ", so both cases match. The filtered list is taken from the sorted one,
        // so filtering must keep the sorted order.
        grid->setFilterText(1, QStringLiteral("ñ"));
        Rows filtered;
        for (int r : expected)
            if (folded(rows, r).contains(QStringLiteral("ñ")))
                filtered.append(r);
        // Without this check, an empty filter result would make the comparison below pass
        // trivially.
        QVERIFY(!filtered.isEmpty());
        QCOMPARE(grid->shownRows(), filtered);
        // The filter is cleared first, so the check after replacement sees every new row.
        grid->setFilterText(1, QString());

        // Rows replaced (a save, a reload): the new rows sorted as they are, not by the former order.
        rows = makeRows(16000, 5);
        // The column and direction chosen before still apply, and the new rows are sorted by their
        // own values.
        grid->SetArray(RowArray(rows));
        QCOMPARE(grid->shownRows(), expectedOrder(rows));
    }

    void clickingAHeaderSortsAscendingThenDescending()
    {
        auto grid = makeGrid();
        grid->setSortable(true);
        grid->show();
        QHeaderView* header = grid->horizontalHeader();
        // Section 1 is the second column, Número. The point lies 10 pixels into it and 6 down,
        // inside the header.
        const QPoint onNumber(header->sectionViewportPosition(1) + 10, 6);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onNumber);
        // The first click sorts ascending: the empty cell first, then 7, 12, 120, 120 and 1200.
        QCOMPARE(grid->shownRows(), (Rows{6, 2, 4, 1, 5, 3}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onNumber);
        QCOMPARE(grid->shownRows(), (Rows{3, 1, 5, 4, 2, 6}));
        grid->setFilterText(1, "a"); // the filter keeps the sorted order
        // "a" drops only row 2 ("ÁNGEL ruiz"), and the rest stay in descending order.
        QCOMPARE(grid->shownRows(), (Rows{3, 1, 5, 4, 6}));
    }

    void newRowsKeepFilterAndSort()
    {
        auto grid = makeGrid();
        grid->setSortable(true);
        grid->sortBy(1, Qt::DescendingOrder);
        grid->setFilterText(1, "a");
        // Rows 7 (Zacarías) and 8 (Pedro) are added. Under filter "a", row 8 and row 2 are
        // dropped. Descending folded text then gives zacarías, dana, carlos, beatriz, anabel, ana
        // pérez.
        QList<QVariantList> more = sample().rows();
        more.append({QStringLiteral("Zacarías"), 1LL, QDate(2020, 1, 1), QString()});
        more.append({QStringLiteral("Pedro"), 2LL, QDate(2020, 1, 1), QString()});
        grid->SetArray(RowArray(more));
        QCOMPARE(grid->shownRows(), (Rows{7, 6, 4, 3, 5, 1}));
        // After new rows the current row is the first shown one, row 7, not row 1.
        QCOMPARE(grid->currentRow(), 7); // the first row shown
    }

    void picturesAndShownText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("text");
        // A picture of nines pads nothing: 42 shows as "42", and 123456 is shown whole even when
        // it is wider than "9999". With a picture, 12.6 rounds to 13, while no picture keeps 12.5.
        // Dates show as day/month/year, a date-time at midnight as the date alone, and otherwise
        // with hours, minutes and seconds. A null shows as empty whatever the picture.
        QTest::newRow("number in its picture") << QVariant(42LL) << "99999999"
                                               << "42";
        QTest::newRow("too wide for the picture") << QVariant(123456LL) << "9999"
                                                  << "123456";
        QTest::newRow("decimal rounded to a whole number") << QVariant(12.6) << "9999"
                                                           << "13";
        QTest::newRow("no picture keeps decimals") << QVariant(12.5) << ""
                                                   << "12.5";
        QTest::newRow("text ignores the picture") << QVariant(QStringLiteral("abc")) << "9999"
                                                  << "abc";
        QTest::newRow("date") << QVariant(QDate(2025, 3, 14)) << ""
                              << "14/03/2025";
        QTest::newRow("date-time at midnight") << QVariant(QDateTime(QDate(2025, 3, 14), QTime(0, 0))) << ""
                                               << "14/03/2025";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7))) << ""
                                   << "14/03/2025 09:05:07";
        QTest::newRow("null") << QVariant() << "9999"
                              << "";
    }
    void picturesAndShownText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, picture);
        QFETCH(QString, text);
        // format is called without a grid, so the shown text depends only on the value and the
        // picture.
        QCOMPARE(ArrayModel::format(value, picture), text);
    }

    // The picture of each row comes from the rule; the column shows no text and cannot be filtered.
    void imageColumnChosenPerRow()
    {
        auto grid = makeGrid();
        QList<int> asked;
        // The rule receives the whole RowArray and an array row number from 1, and returns the
        // name of the icon to show.
        grid->setImageRule(4, [&asked](const RowArray& rows, int row) {
            asked.append(row);
            return rows.at(row, 4).toString().isEmpty() ? QStringLiteral("tacha3")
                                                        : QStringLiteral("angulo2");
        });
        // Filtering makes shown positions differ from array rows. iconAt takes a 0-based shown row
        // and model column 3, the fourth column, Permiso.
        grid->setFilterText(1, "a"); // rows 1, 3, 4, 5, 6 shown
        QAbstractItemModel* m = grid->model();
        const auto iconAt = [m](int shownRow) {
            return m->data(m->index(shownRow, 3), Qt::DecorationRole).value<QIcon>().cacheKey();
        };
        QCOMPARE(iconAt(0), Icons::icon(QStringLiteral("angulo2")).cacheKey()); // row 1: " "
        QCOMPARE(iconAt(2), Icons::icon(QStringLiteral("tacha3")).cacheKey());  // row 4: ""
        QCOMPARE(iconAt(4), Icons::icon(QStringLiteral("angulo2")).cacheKey()); // row 6: " "
        // Array row 6 is shown at position 4, so this shows the rule is called with array rows,
        // not shown positions.
        QVERIFY(asked.contains(6));
        QCOMPARE(m->data(m->index(0, 3)).toString(), QString());
        // Column 4 is a picture column, so its filter box is disabled while the text columns stay
        // enabled.
        QVERIFY(!grid->filterEditor(4)->isEnabled());
        QVERIFY(grid->filterEditor(1)->isEnabled());
    }

    // A picture column sorts by the value it pictures (its text is empty): granted rows come together.
    void sortByAnImageColumn_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<Rows>("shown");
        // Refused rows hold "" and granted rows hold " ", and "" sorts first. Within each group,
        // rows keep array order in both directions.
        QTest::newRow("ascending: refused first") << int(Qt::AscendingOrder) << Rows{2, 4, 5, 1, 3, 6};
        QTest::newRow("descending: granted first") << int(Qt::DescendingOrder) << Rows{1, 3, 6, 2, 4, 5};
    }
    void sortByAnImageColumn()
    {
        QFETCH(int, order);
        QFETCH(Rows, shown);
        auto grid = makeGrid();
        grid->setSortable(true);
        grid->setImageRule(4, [](const RowArray& rows, int row) {
            return rows.at(row, 4).toString().isEmpty() ? QStringLiteral("tacha3")
                                                        : QStringLiteral("angulo2");
        });
        grid->sortBy(4, Qt::SortOrder(order));
        QCOMPARE(grid->shownRows(), shown);
    }

    // Changing one cell (a toggled mark) keeps the order shown, the current row and the scroll position:
    // the grid is not rebuilt and not sorted again.
    void oneValueChangesInPlace()
    {
        QList<QVariantList> many;
        for (int i = 1; i <= 300; ++i)
            many.append({QStringLiteral("Fila %1").arg(i, 3, 10, QLatin1Char('0')), qlonglong(i), QVariant(),
                         i % 3 ? QString() : QStringLiteral(" ")});
        auto grid =
            std::make_unique<ArrayGrid>(nullptr, QStringLiteral("arrayPrueba"), QRect(0, 0, 500, 200));
        grid->setColumns(sampleColumns());
        grid->setSortable(true);
        grid->setImageRule(4, [](const RowArray& rows, int row) {
            return rows.at(row, 4).toString().isEmpty() ? QStringLiteral("tacha3")
                                                        : QStringLiteral("angulo2");
        });
        grid->SetArray(RowArray(many));
        grid->show();
        // Waiting until the window is shown gives the scroll bar a range, so scrolling can leave
        // it above 0.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // Descending by the picture column puts the 100 granted rows first. Row 200 (200 % 3 is 2)
        // is refused, so it starts far down.
        grid->sortBy(4, Qt::DescendingOrder);
        const Rows order = grid->shownRows();
        grid->setCurrentRow(200);
        // setCurrentRow takes array row 200, while proxyRow takes the 0-based source row, so 199
        // is that same row.
        grid->scrollTo(grid->proxy()->index(grid->proxy()->proxyRow(199), 0),
                       QAbstractItemView::PositionAtCenter);
        const int scrolled = grid->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // The spy is created after setup, so it only counts signals caused by setValue.
        QSignalSpy moved(grid.get(), &ArrayGrid::currentRowChanged);
        const RowArray before = grid->array();
        // The toggle makes row 200 granted. A re-sort would move it into the top group, so an
        // unchanged order, row and scroll value show the grid was not sorted again.
        grid->setValue(200, 4, QStringLiteral(" "));
        // `before` was taken earlier and must not see the change made through the grid.
        QCOMPARE(before.at(200, 4).toString(), QString()); // a copy taken before keeps its value
        QCOMPARE(grid->array().at(200, 4).toString(), QStringLiteral(" "));
        QCOMPARE(grid->array().at(199, 4).toString(), QString());
        QCOMPARE(grid->shownRows(), order);
        QCOMPARE(grid->currentRow(), 200);
        QCOMPARE(grid->verticalScrollBar()->value(), scrolled);
        QCOMPARE(moved.count(), 0);
        const QAbstractItemModel* m = grid->model();
        const int shownAt = grid->proxy()->proxyRow(199);
        // The icon read at the same shown position reflects the new value without a rebuild.
        QCOMPARE(m->data(m->index(shownAt, 3), Qt::DecorationRole).value<QIcon>().cacheKey(),
                 Icons::icon(QStringLiteral("angulo2")).cacheKey());
        // A filter typed afterwards sees the new value.
        grid->setFilterText(1, QStringLiteral("Fila 200"));
        QCOMPARE(grid->shownRows(), Rows{200});
    }

    void hiddenColumnIsStillRead()
    {
        auto grid = std::make_unique<ArrayGrid>(nullptr, QStringLiteral("g"), QRect(0, 0, 400, 200));
        QList<GridColumn> cols = sampleColumns();
        // cols[2] is the third column, Fecha. That is view column 2 counted from 0 and grid column
        // 3 counted from 1, so filterEditor(3) is the box that hides.
        cols[2].hidden = true;
        grid->setColumns(cols);
        grid->setFilterBar(true);
        grid->SetArray(sample());
        grid->show();
        QVERIFY(grid->isColumnHidden(2));
        QVERIFY(!grid->filterEditor(3)->isVisible());
        QVERIFY(grid->filterEditor(2)->isVisible());
        grid->setCurrentRow(3);
        // GetValue reads the current row's column 3 even though it is hidden, giving row 3's date.
        QCOMPARE(grid->GetValue(3).toDate(), QDate(2025, 3, 9));
        grid->setFilterText(1, "x"); // a filter keystroke rebuilds the view: the column stays hidden
        grid->setFilterText(1, "");
        QVERIFY(grid->isColumnHidden(2));
        // Column 1 counted from 0 is Número, which must keep its width of 80 after the rebuild.
        QCOMPARE(grid->columnWidth(1), 80);
    }

    // The current row follows the user; the program's new rows do not announce a change.
    void currentRowAndItsSignal()
    {
        auto grid = makeGrid();
        grid->show();
        QSignalSpy changed(grid.get(), &ArrayGrid::currentRowChanged);
        // The spy starts after SetArray, and row 1 is already current.
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->GetValue(1).toString(), QStringLiteral("Ana Pérez"));

        // Moving down by key emits once, carrying the new array row.
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->currentRow(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 2);

        // Filtering away the current row moves to the first row shown; keeping it keeps it.
        grid->setFilterText(1, "e");
        QCOMPARE(grid->currentRow(), 2);
        QCOMPARE(changed.size(), 0);
        grid->setFilterText(1, "be");
        QCOMPARE(grid->currentRow(), 3);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 3);
        grid->setFilterText(1, "zz");
        QCOMPARE(grid->currentRow(), 0);
        QVERIFY(grid->GetValue(1).isNull());
        QCOMPARE(changed.takeFirst().at(0).toInt(), 0);

        grid->setFilterText(1, "");
        changed.clear();
        // Neither setCurrentRow nor SetArray is counted by the spy here. New rows make row 1
        // current, or 0 when the array is empty.
        grid->setCurrentRow(5);
        grid->SetArray(sample());
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(changed.size(), 0);
        grid->SetArray(RowArray());
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(changed.size(), 0);
    }

    void doubleClickNamesArrayRowAndColumn()
    {
        auto grid = makeGrid();
        grid->show();
        // Only row 3 is shown, so shown position 0 is array row 3. Model column 1 is the second
        // column.
        grid->setFilterText(1, "bea"); // only row 3 is shown
        QSignalSpy clicked(grid.get(), &ArrayGrid::cellDoubleClicked);
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().at(0).toInt(), 3);
        // The signal names the array row, 3, and the column counted from 1, 2.
        QCOMPARE(clicked.first().at(1).toInt(), 2);
    }

    // The record selector marks the current row, and only it.
    void recordSelectorMarksTheCurrentRow()
    {
        auto grid = makeGrid();
        // The second argument sets the selector's width, which is checked below.
        grid->setRecordSelector(true, 15);
        grid->show();
        QHeaderView* selector = grid->verticalHeader();
        QCOMPARE(selector->width(), 15);
        // The grabbed image is in device pixels, so section bounds are scaled by devicePixelRatio.
        // A 2-pixel margin skips borders, and a pixel counts as dark when its gray level is below
        // 80.
        const auto darkPixels = [selector](int row) {
            const QImage image = selector->viewport()->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const int top = int(selector->sectionViewportPosition(row) * ratio);
            const int bottom =
                int((selector->sectionViewportPosition(row) + selector->sectionSize(row)) * ratio);
            int dark = 0;
            for (int y = top + 2; y < bottom - 2; ++y)
                for (int x = 2; x < image.width() - 2; ++x)
                    dark += qGray(image.pixel(x, y)) < 80;
            return dark;
        };
        QVERIFY(darkPixels(0) > 4);
        QCOMPARE(darkPixels(1), 0);
        // Shown position 1 is array row 2, so the mark moves from section 0 to section 1.
        grid->setCurrentRow(2);
        QCOMPARE(darkPixels(0), 0);
        QVERIFY(darkPixels(1) > 4);
    }

    // The filter boxes stay under their columns when columns are resized.
    void filterBoxesFollowTheirColumns()
    {
        auto grid = makeGrid();
        grid->setColumnsResizable(true);
        grid->show();
        auto* header = static_cast<FilterHeader*>(grid->horizontalHeader());
        // Widening column 0 shifts the next section. The second filter box must start where
        // section 1 starts and keep Número's 80-pixel width.
        grid->setColumnWidth(0, 200);
        QCOMPARE(grid->filterEditor(2)->x(), header->sectionViewportPosition(1));
        QCOMPARE(grid->filterEditor(2)->width(), 80);
        grid->setFilterText(1, "a"); // a user's width survives filtering
        // The width set by the user stays after a filter keystroke instead of reverting to the
        // column's default.
        QCOMPARE(grid->columnWidth(0), 200);
    }
};

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestArrayGrid)
#include "tst_arraygrid.moc"
