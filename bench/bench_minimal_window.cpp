// The start-up peer: the least a Qt Widgets program does to put one empty window on screen. It quits
// as soon as the window is shown, as bench_scale's "login" does with the log-in window.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
class QuitOnShow : public QWidget
{
protected:
    void showEvent(QShowEvent*) override { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QuitOnShow w;
    w.resize(400, 300);
    w.show();
    return app.exec();
}
