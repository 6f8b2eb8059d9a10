/*
 * Shows errors that no handler caught in a modal dialog and lets the program go on.
 * GuardedApplication wraps every event delivery in a try block; an exception that escapes becomes
 * text and goes to ErrorReporter::report, which opens an ErrorReportDialog and waits for it to
 * close. The dialog's caption takes the title from the GuardedApplication when it has a non-empty
 * one, and the application name otherwise.
 */
#include "common/ErrorReporter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace qvx {

namespace ErrorReporter {

void report(const QString& text)
{
    ErrorReportDialog dialog(text);
    dialog.exec();
}

QString fileOpenErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}

void reportFileOpenError(const QString& path, const QString& reason)
{
    report(fileOpenErrorText(path, reason));
}

QString programTitle()
{
    // qobject_cast gives null when the application object is not a GuardedApplication, so a plain
    // QApplication falls through to the application name.
    if (const auto* guarded = qobject_cast<const GuardedApplication*>(QCoreApplication::instance());
        guarded && !guarded->programTitle().isEmpty())
        return guarded->programTitle();
    return QCoreApplication::applicationName();
}

} // namespace ErrorReporter

ErrorReportDialog::ErrorReportDialog(const QString& text, QWidget* parent)
    : ErrorReportDialog(tr("An error occurred that the program did not expect:"), text, parent)
{
}

ErrorReportDialog::ErrorReportDialog(const QString& introduction, const QString& text, QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)),
      m_copy(new QPushButton(tr("&Copy to clipboard"), this)), m_close(new QPushButton(tr("&Close"), this))
{
    setObjectName(QStringLiteral("ErrorReportDialog"));
    setWindowTitle(tr("%1 - Error").arg(ErrorReporter::programTitle()));
    m_text->setObjectName(QStringLiteral("mmError"));
    m_copy->setObjectName(QStringLiteral("btnCopy"));
    m_close->setObjectName(QStringLiteral("btnClose"));

    auto* intro = new QLabel(introduction, this);
    // Plain text, so an introduction holding angle brackets is shown as written and never read as
    // markup.
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    m_text->setReadOnly(true);
    m_text->setPlainText(text);
    // Close is the default button, so Enter closes the dialog without copying.
    m_close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_copy);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(intro);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    resize(480, 220);

    connect(m_copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_text->toPlainText()); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

QString ErrorReportDialog::text() const
{
    return m_text->toPlainText();
}

GuardedApplication::GuardedApplication(int& argc, char** argv, const QString& programTitle)
    : QApplication(argc, argv), m_programTitle(programTitle)
{
}

// Both catch branches fall through to return true, so after a report the event counts as handled;
// an exception that is not a std::exception carries no text, so a fixed message stands in for it.
bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ErrorReporter::report(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorReporter::report(tr("An unknown error occurred."));
    }
    return true;
}

} // namespace qvx
