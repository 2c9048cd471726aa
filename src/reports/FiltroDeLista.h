#pragma once

#include "ui/ArrayGrid.h"
#include "ui/Form.h"

#include <QList>
#include <QRect>
#include <memory>

class clsConexion;
class GroupBox;
class ImageButton;
class mdlOperacion;
class Query;
class RadioButton;

// A report for every entry of a list or for the one chosen in it, the list read through a connection
// of the window's own: "Todos" or "Por ...", then "Generar".
class FiltroDeLista : public Form
{
    Q_OBJECT
public:
    ~FiltroDeLista() override;

    std::unique_ptr<clsConexion> oCnx;

    ImageButton* btnGenerar;
    ImageButton* btnsalir;
    GroupBox* grupo;
    RadioButton* optTodos;

public slots:
    void btnGenerarClick();
    void btnsalirClick();

protected:
    struct Forma
    {
        QString titulo;
        QString grupo; // the group's caption
        QString lista; // the grid's objectName
        QList<GridColumn> columnas;
        QRect todos;    // where "Todos" stands
        QString opcion; // the "Por ..." radio button's objectName
        QString textoOpcion;
        QRect porOpcion;
        QString sentencia;  // the list
        QString claveTodos; // the key handed over with "Todos"
        QString plantilla;  // the report's template
        QString filtro;     // what an entry of the list is, as the printed report names its filter
    };
    FiltroDeLista(const Forma& forma, QWidget* parent);

    // The report's rows for `clave`; none when there is nothing to print.
    virtual std::unique_ptr<Query> consulta(mdlOperacion& operacion, const QString& clave) = 0;

    void FormInitialize() override;
    void cargaLista();

    ArrayGrid* m_lista;
    RadioButton* m_porOpcion;

private:
    QString m_sentencia;
    QString m_claveTodos;
    QString m_plantilla;
    QString m_filtro;
};
