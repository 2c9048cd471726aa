// The start-up peer: the least a Qt Widgets program does to put a dialog with one label on screen.
// bench/xwait times it from outside until the dialog is painted, as it times the program; with
// --quit-on-paint it ends by itself once painted (an offscreen run has no X to watch).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
class Dialog : public QDialog
{
public:
    bool quitOnPaint = false;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QDialog::paintEvent(e);
        if (quitOnPaint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Dialog dialog;
    dialog.quitOnPaint = argc > 1 && qstrcmp(argv[1], "--quit-on-paint") == 0;
    dialog.setWindowTitle(QStringLiteral("Administración de Usuarios"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Usuario"), &dialog));
    dialog.resize(491, 356);
    dialog.show();
    return app.exec();
}
