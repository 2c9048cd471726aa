#include "StatementProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Most statements end within this: they need no event loop at all.
constexpr int kQuickMs = 20;
// How often the waiting side looks at the statement (and repeats a cancel the engine had not yet
// been ready for).
constexpr int kTickMs = 100;
// Before the window: how closely its moment is kept.
constexpr int kLoopTickMs = 25;

int& ownProgressDepth()
{
    static int depth = 0;
    return depth;
}

int& answeringDepth()
{
    static int depth = 0;
    return depth;
}

// Statements being waited for on the GUI thread just now (nested when a timer's handler ran one).
int& waitDepth()
{
    static int depth = 0;
    return depth;
}

bool& waitCursorShown()
{
    static bool shown = false;
    return shown;
}

// The wait cursor goes when the GUI thread is back in its event loop with no statement running, not
// after each statement: a save of thousands of rows shows one wait, not thousands of cursor changes
// (which cost more than the statements themselves).
void restoreCursorLater()
{
    QTimer::singleShot(waitDepth() > 0 ? 50 : 0, qApp, [] {
        if (waitDepth() > 0) {
            restoreCursorLater();
            return;
        }
        QApplication::restoreOverrideCursor();
        waitCursorShown() = false;
    });
}

void showWaitCursor()
{
    if (waitCursorShown())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursorShown() = true;
    restoreCursorLater();
}

std::function<void(QDialog*)>& shownHook()
{
    static std::function<void(QDialog*)> hook;
    return hook;
}

QString elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The window past half a second. It closes itself when the statement ends, never before: Escape and
// the title bar's close button cancel, as "Cancelar" does.
class ConsultandoWindow : public QDialog
{
public:
    ConsultandoWindow(RunningStatement& statement, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_statement(statement)
    {
        setObjectName(QStringLiteral("frmConsultando"));
        setWindowTitle(QGuiApplication::applicationDisplayName());
        setWindowModality(Qt::ApplicationModal);
        m_label = new QLabel(QStringLiteral("Consultando…"), this);
        m_label->setObjectName(QStringLiteral("lblConsultando"));
        m_time = new QLabel(elapsedText(statement.elapsed()), this);
        m_time->setObjectName(QStringLiteral("lblTiempo"));
        m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
        m_cancel->setObjectName(QStringLiteral("btnCancelar"));
        auto* texts = new QHBoxLayout;
        texts->addWidget(m_label, 1);
        texts->addWidget(m_time);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(m_cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(texts);
        layout->addLayout(buttons);
        setMinimumWidth(260);
        connect(m_cancel, &QPushButton::clicked, this, &ConsultandoWindow::cancel);
        connect(&statement, &RunningStatement::finished, this, &ConsultandoWindow::look,
                Qt::QueuedConnection);
        connect(&m_tick, &QTimer::timeout, this, &ConsultandoWindow::look);
        m_tick.start(kTickMs);
    }

    void reject() override { cancel(); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        if (shownHook())
            QTimer::singleShot(0, this, [this] {
                if (shownHook())
                    shownHook()(this);
            });
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (m_statement.isFinished()) {
            QDialog::closeEvent(event);
            return;
        }
        event->ignore();
        cancel();
    }

private:
    void cancel()
    {
        m_statement.cancel();
        m_label->setText(QStringLiteral("Cancelando…"));
        m_cancel->setEnabled(false);
    }
    void look()
    {
        if (m_statement.isFinished()) {
            m_tick.stop();
            accept();
            return;
        }
        m_time->setText(elapsedText(m_statement.elapsed()));
        if (m_statement.cancelRequested())
            m_statement.cancel();
    }

    RunningStatement& m_statement;
    QLabel* m_label;
    QLabel* m_time;
    QPushButton* m_cancel;
    QTimer m_tick;
};

// Runs the GUI thread's events, all but user input unless `input`, until the statement ends or `ms`
// have passed since it started (-1: until it ends).
void paintUntil(RunningStatement& statement, qint64 ms, bool input = false)
{
    QEventLoop loop;
    QObject::connect(&statement, &RunningStatement::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (statement.isFinished() || (ms >= 0 && statement.elapsed() >= ms))
            loop.quit();
        else if (statement.cancelRequested())
            statement.cancel();
    });
    tick.start(kLoopTickMs);
    while (!statement.isFinished() && (ms < 0 || statement.elapsed() < ms))
        loop.exec(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

StatementProgress& instance()
{
    static StatementProgress waiter;
    return waiter;
}

} // namespace

void StatementProgress::install()
{
    StatementWait::install(&instance());
}

void StatementProgress::uninstall()
{
    StatementWait::install(nullptr);
}

void StatementProgress::setWindowShownHook(std::function<void(QDialog*)> hook)
{
    shownHook() = std::move(hook);
}

StatementProgress::OwnProgress::OwnProgress()
{
    ++ownProgressDepth();
}

StatementProgress::OwnProgress::~OwnProgress()
{
    --ownProgressDepth();
}

StatementProgress::Answering::Answering()
{
    ++answeringDepth();
}

StatementProgress::Answering::~Answering()
{
    --answeringDepth();
}

void StatementProgress::wait(RunningStatement& statement)
{
    showWaitCursor();
    ++waitDepth();
    const auto done = qScopeGuard([] { --waitDepth(); });
    if (statement.waitFinished(kQuickMs))
        return;
    if (answeringDepth() > 0 && waitDepth() == 1) {
        QApplication::changeOverrideCursor(Qt::BusyCursor);
        paintUntil(statement, -1, true);
        QApplication::changeOverrideCursor(Qt::WaitCursor);
        return;
    }
    paintUntil(statement, ownProgressDepth() > 0 ? -1 : kWindowAfterMs);
    if (statement.isFinished())
        return;
    ConsultandoWindow window(statement, QApplication::activeWindow());
    // Still working, but now the person may act (on the window).
    QApplication::changeOverrideCursor(Qt::BusyCursor);
    window.exec();
    QApplication::changeOverrideCursor(Qt::WaitCursor);
}
