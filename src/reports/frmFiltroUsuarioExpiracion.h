#pragma once

#include "ui/Form.h"

#include <QDate>

class DatePicker;
class GroupBox;
class ImageButton;
class Label;
class Query;

// The users whose expiry falls within a range of dates, on paper.
class TFiltroUsuarioExpiracion : public Form
{
    Q_OBJECT
public:
    explicit TFiltroUsuarioExpiracion(QWidget* parent = nullptr);
    ~TFiltroUsuarioExpiracion() override;

    ImageButton* btnGenerar;
    ImageButton* btnsalir;
    GroupBox* oGroupBox2;
    Label* oLabel2;
    DatePicker* dtpDe;
    Label* oLabel1;
    DatePicker* dtpA;
    Label* lblRango;

    // Keeps the rows whose column "expiracion" lies from `de` to `a`, both included. Rows of a result
    // without that column are all kept.
    // False when the rows have no expiry column to narrow by (they are then printed whole).
    static bool restringe(Query& query, const QDate& de, const QDate& a);

public slots:
    void btnGenerarClick();
    void btnsalirClick();

protected:
    void FormInitialize() override;
};
