#pragma once

#include "ui/Form.h"

class Label;
class ProgressBar;

// The small window shown while the database is brought up to date: the update runs as soon as it is
// shown, the progress bar following the lines of each script, and the window closes itself when done.
class TActualiza : public Form
{
    Q_OBJECT
public:
    explicit TActualiza(QWidget* parent = nullptr);

    Label* oLabel1;
    ProgressBar* oProgressBar1;

    bool EjecutaCGI(const QString& path);
    bool Actualiza_BasedeDatos();

    void setVisible(bool visible) override;

public slots:
    void FormShow();

private:
    void showProgress(int done, int lines);

    bool m_shownOnce = false;
    qint64 m_lastPaint = 0;
};
