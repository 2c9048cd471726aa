#pragma once

#include "domain/SecurityOverview.h"

#include <QDate>
#include <QFrame>

class QLabel;
class QToolButton;

// The single line the main window shows after log-in when something needs attention: the reason, a
// link "Ver panorama" and a close button. Never a box: the session goes on whatever the user does.
class AvisoPanorama : public QFrame
{
    Q_OBJECT
public:
    explicit AvisoPanorama(QWidget* parent);

    // "2 usuarios bloqueados y 1 contraseña que expira en 7 días."; empty when nothing needs attention.
    static QString motivo(const SecurityFigures& f);
    void muestra(const QString& motivo);

    QLabel* lblMotivo;
    QLabel* lblVerPanorama;
    QToolButton* btnCerrar;

    // The day the line was last offered to this user of the machine, kept in the program's own settings
    // (never in the suite's config.ini): it is offered once a day at most.
    static bool ofrecidoEl(const QDate& day);
    static void marcaOfrecido(const QDate& day);
    // Tests keep the day in a file of their own; empty: the user's settings of the program.
    static void setArchivoAjustes(const QString& path);

signals:
    void verPanorama(); // the link: the line is gone, the overview is to open
    void cerrado();     // the close button: the line is gone
};
