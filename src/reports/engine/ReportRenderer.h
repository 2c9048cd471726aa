#pragma once

#include "ReportDataSet.h"
#include "ReportTemplate.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>

#include <functional>
#include <memory>

class QPainter;
class QFontMetricsF;

namespace report {

// One thing to draw on a page, in millimetres from the page's top-left corner. A text is already
// broken into lines (or cut with an ellipsis) and each line placed, so every device paints the same.
struct DrawOp
{
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;
    QStringList lines;
    QList<QPointF> origins; // baseline start of each line
    Font font;
    QColor color;
    QColor fill;
    double lineWidth = 0;
    bool frame = false;
    QString picture;
    QImage image; // shared with the template's object, not copied
};

struct Page
{
    QList<DrawOp> ops;
};

// Lays a template out over a data set into pages. The rows are read through the data set's callbacks
// only, a page at a time: the first pass counts the pages and remembers where each starts, and a page is
// laid out again from there when it is wanted. Nothing but those starting points is kept.
class Renderer
{
public:
    Renderer(const Template& t, const DataSet& data, const QList<Variable>& variables = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Someone else walked the rows: the next page starts its walk from the first row.
    void rowsMoved() { m_pos = -1; }

    // Counts the pages. progress(rows so far) is asked now and then; false from it cancels (false).
    bool paginate(const std::function<bool(int rows)>& progress = {});
    int pageCount() const { return int(m_starts.size()); }
    int rowCount() const { return m_rows; }
    QSizeF pageSize() const { return m_template.orientedSize(); }

    // Page index (0-based) laid out again; paginate first.
    Page page(int index);
    // Every page in order, each laid out and handed over before the next is made; false when the sink
    // says stop.
    bool forEachPage(const std::function<bool(const Page& page, int index)>& sink);

    // Paints a page with the painter's device resolution (dots per inch); the painter's own transform
    // is kept.
    static void paint(QPainter& painter, const Page& page, double dpi);

private:
    struct Cursor
    {
        int row = 0;
        bool groupOpen = false;
        QVariant groupKey;
        int groupCount = 0;
        int total = 0;
        bool done = false;
    };
    struct Context
    {
        int page = 0;
        int count = 0;
        int line = 0;
        bool alternate = false;
    };

    bool layoutPage(Cursor& cursor, int pageIndex, Page* out);
    void seek(int row);
    QVariant fieldValue(const QString& field);
    QVariant groupValue();
    double bandHeight(const Band& band, const Context& ctx, bool measure);
    void placeBand(const Band& band, double y, const Context& ctx, Page* out);
    QString expand(const QString& text, const QString& format, const Context& ctx);
    struct Measure;
    Measure& measure(const Font& font);
    void layoutText(const Object& o, const QString& text, double top, double availableHeight, DrawOp* op);

    Template m_template;
    DataSet m_data;
    QHash<QString, QString> m_variables;
    const Band* m_bands[8] = {};
    QList<Cursor> m_starts;
    int m_rows = 0;
    int m_pos = -1; // the data set's current row, -1 before the first call
    QImage m_measureDevice;
    QHash<QString, std::shared_ptr<Measure>> m_measures;
    QHash<const Font*, Measure*> m_measureOf;                       // the template's fonts, found by address
    QHash<const QString*, QList<QPair<QString, QString>>> m_parsed; // the template's texts, by address
    QString m_today, m_now;
    bool m_dataBandGrows = false;
    QStringList m_groupFields;
};

QFont qfontOf(const Font& font);

// The fields the template reads (its texts and its group) that the data set cannot give, each once, in
// the order the template names them.
QStringList unboundFields(const Template& t, const DataSet& data);

} // namespace report
