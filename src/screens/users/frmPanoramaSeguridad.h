#pragma once

#include "domain/SecurityOverview.h"
#include "ui/Form.h"

#include <functional>

class ArrayGrid;
class Button;
class Label;
class TabFolder;

// The state of the suite's accounts at a glance: users by state and wrong log-in attempts as charts,
// the users and profiles that need attention as lists.
class TPanoramaSeguridad : public Form
{
    Q_OBJECT
public:
    explicit TPanoramaSeguridad(QWidget* parent = nullptr);

    // Set by the opener: called with the user double-clicked in a list of users.
    std::function<void(const QString&)> onUserChosen;
    // Set by the opener: opens the profile editor on the profile double-clicked (the overview stays).
    std::function<void(qlonglong)> onProfileChosen;
    // The day the figures are counted from; today unless a test sets it.
    QDate today = QDate::currentDate();

    // Chart views of the charts module; without it, texts with the figures (Label).
    QWidget* chartEstados;
    QWidget* chartIntentos;
    Label* lblResumen;
    TabFolder* tabListas;
    ArrayGrid* arrayBloqueados;
    ArrayGrid* arraySemana;
    ArrayGrid* arrayMes;
    ArrayGrid* arrayInactivos;
    ArrayGrid* arrayPerfiles;
    Button* btnImprimir;
    Button* btnActualizar;
    Button* btnSalir;

    const SecurityFigures& figures() const { return m_figures; }
    // True when the figures were read.
    bool Carga();
    // The overview as a report in the preview.
    void btnImprimirClick();

protected:
    void FormInitialize() override;

private:
    void userDoubleClicked(ArrayGrid* grid);
    void profileDoubleClicked();
    SecurityFigures m_figures;
};
