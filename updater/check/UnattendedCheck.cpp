#include "updater/check/UnattendedCheck.h"

#include "updater/net/TransferText.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <csignal>

namespace wrenlift {

namespace {

UpdateSession::Platform checkPlatform()
{
    UpdateSession::Platform platform;
    platform.tempFolder = QDir::tempPath() + QLatin1Char('/');
    return platform; // nothing is downloaded, so nothing is marked
}

// The signal that asked the check to end, 0 while none has.
volatile std::sig_atomic_t terminationSignal = 0;

extern "C" void noteTermination(int signal)
{
    terminationSignal = signal;
}

// A check ended by Ctrl+C or a termination request first removes its temporary PAD file, then ends as
// the signal would have ended it.
void endOnTermination(UnattendedCheck& check, QTimer& watch)
{
    std::signal(SIGINT, noteTermination);
    std::signal(SIGTERM, noteTermination);
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &check, [&check] {
        const int signal = terminationSignal;
        if (signal == 0)
            return;
        check.session().dropTransfers();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    });
    watch.start();
}

} // namespace

UnattendedCheck::UnattendedCheck(QNetworkAccessManager* manager, UpdateEnvironment environment,
                                 QTextStream& out, QObject* parent)
    : QObject(parent), m_out(out), m_session(manager, std::move(environment), checkPlatform())
{
    // Queued: an outcome that the session reaches inside start() is still told after it returns.
    connect(&m_session, &UpdateSession::stateChanged, this, &UnattendedCheck::onStateChanged,
            Qt::QueuedConnection);
}

bool UnattendedCheck::isCheckOption(const QString& argument)
{
    return argument.compare(QLatin1String("-CHECK"), Qt::CaseInsensitive) == 0;
}

QStringList UnattendedCheck::withoutCheckOption(const QStringList& arguments)
{
    QStringList rest;
    for (const QString& argument : arguments) {
        if (!isCheckOption(argument))
            rest << argument;
    }
    return rest;
}

void UnattendedCheck::start(const QStringList& arguments)
{
    m_session.readParameters(withoutCheckOption(arguments));
    m_session.startCheck(); // does nothing when the parameters failed
}

void UnattendedCheck::onStateChanged(UpdateSession::State state)
{
    using State = UpdateSession::State;
    switch (state) {
    case State::UpdateAvailable:
    case State::Current: {
        const GlobalVars& vars = m_session.globalVars();
        const QStringList addresses = m_session.downloadAddresses();
        const QString text =
            QStringLiteral("Installed version: %1\nOffered version: %2\nDownload address: %3\n%4\n")
                .arg(neutralisedText(vars.InstalledVersion), neutralisedText(vars.AvailableVersion),
                     displayAddress(addresses.value(0)),
                     state == State::UpdateAvailable ? QStringLiteral("An update is available.")
                                                     : QStringLiteral("The installed version is current."));
        answer(state == State::UpdateAvailable ? UpdateAvailable : Current, text);
        return;
    }
    case State::Failed:
        // One line: the error page's paragraphs are joined.
        answer(Failed, QStringLiteral("Error: %1\n")
                           .arg(neutralisedText(
                               m_session.errorText().replace(QStringLiteral("\n\n"), QStringLiteral(" ")))));
        return;
    default:
        return;
    }
}

void UnattendedCheck::answer(ExitCode code, const QString& text)
{
    m_session.dropTransfers(); // and the temporary PAD file with them
    m_out << text;
    m_out.flush();
    emit finished(code);
}

int runUnattendedCheck(const QStringList& arguments, UpdateEnvironment environment)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QTextStream out(stdout);
    UnattendedCheck check(&network, std::move(environment), out);
    QTimer terminationWatch;
    endOnTermination(check, terminationWatch);
    QEventLoop loop;
    int exitCode = UnattendedCheck::Failed;
    QObject::connect(&check, &UnattendedCheck::finished, &loop, [&](int code) {
        exitCode = code;
        loop.quit();
    });
    check.start(arguments);
    loop.exec();
    return exitCode;
}

} // namespace wrenlift
