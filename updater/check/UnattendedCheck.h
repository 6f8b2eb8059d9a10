// The update check without a window, for a publisher's application or a script that asks "is there an
// update?": the same parameters, the same PAD file and the same version comparison as the wizard, with
// the answer on standard output and in the exit status.
#pragma once

#include "updater/net/HttpClient.h"
#include "updater/params/GlobalVars.h"
#include "updater/params/UpdateParameterReader.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextStream>
#include <memory>

class QNetworkAccessManager;

namespace wrenlift {

class UnattendedCheck : public QObject, private UpdateParameterSink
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
    ~UnattendedCheck() override;

    // The option that asks for this mode, in any letter case; it is not passed on to the parameters.
    static bool isCheckOption(const QString& argument);
    static QStringList withoutCheckOption(const QStringList& arguments);

    // Starts with the program's arguments (the check option may be among them) and returns at once;
    // finished() tells the exit code, never inside this call.
    void start(const QStringList& arguments);
    HttpClient& client() { return *m_client; }

signals:
    void finished(int exitCode);

private:
    void appendEcho(const QString&) override {}
    QString echoText() const override { return {}; }
    void setEchoText(const QString&) override {}
    void showError(const QString& message) override { m_parameterError = message; }

    void onTransferFinished(const TransferResult& result);
    void fail(const QString& message);

    UpdateEnvironment m_environment;
    QTextStream& m_out;
    GlobalVars m_vars;
    HttpClient* m_client = nullptr;
    std::unique_ptr<QTemporaryFile> m_padFile;
    QString m_parameterError;
};

// Runs the check in the running QCoreApplication's event loop and returns its exit code.
int runUnattendedCheck(const QStringList& arguments, UpdateEnvironment environment);

} // namespace wrenlift
