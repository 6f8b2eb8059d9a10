// The update check without a window, for a publisher's application or a script that asks "is there an
// update?": the wizard's own session (the same parameters, PAD file and version comparison) run as far
// as the check, with the answer on standard output and in the exit status.
#pragma once

#include "updater/params/UpdateParameterReader.h"
#include "updater/session/UpdateSession.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>

class QNetworkAccessManager;

namespace wrenlift {

class UnattendedCheck : public QObject
{
    Q_OBJECT
public:
    enum ExitCode
    {
        Current = 0,
        UpdateAvailable = 10,
        Failed = 1,
    };

    // `out` receives the answer; the manager must outlive the check.
    UnattendedCheck(QNetworkAccessManager* manager, UpdateEnvironment environment, QTextStream& out,
                    QObject* parent = nullptr);

    // The option that asks for this mode, in any letter case; it is not passed on to the parameters.
    static bool isCheckOption(const QString& argument);
    static QStringList withoutCheckOption(const QStringList& arguments);

    // Starts with the program's arguments (the check option may be among them) and returns at once;
    // finished() tells the exit code, never inside this call.
    void start(const QStringList& arguments);
    // The session that runs the check, for its transfer limits.
    UpdateSession& session() { return m_session; }

signals:
    void finished(int exitCode);

private:
    void onStateChanged(UpdateSession::State state);
    void answer(ExitCode code, const QString& text);

    QTextStream& m_out;
    UpdateSession m_session;
};

// Runs the check in the running QCoreApplication's event loop and returns its exit code.
int runUnattendedCheck(const QStringList& arguments, UpdateEnvironment environment);

} // namespace wrenlift
