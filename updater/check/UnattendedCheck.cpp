#include "updater/check/UnattendedCheck.h"

#include "updater/core/VersionCompare.h"
#include "updater/net/TransferText.h"
#include "updater/params/PadReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <cstdio>

namespace wrenlift {

UnattendedCheck::UnattendedCheck(QNetworkAccessManager* manager, UpdateEnvironment environment,
                                 QTextStream& out, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_out(out),
      m_client(new HttpClient(manager, this))
{
    m_client->setAgent(QStringLiteral("Wrenlift"));
    m_client->setMaximumSize(maxPadFileBytes);
    connect(m_client, &HttpClient::finished, this, &UnattendedCheck::onTransferFinished);
}

UnattendedCheck::~UnattendedCheck() = default;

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
    UpdateParameterReader reader(m_vars, *this, m_environment);
    const bool known = reader.readAll(withoutCheckOption(arguments));
    if (!known || !m_parameterError.isEmpty()) {
        const QString message = m_parameterError;
        QTimer::singleShot(0, this, [this, message] { fail(message); });
        return;
    }
    m_padFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/wrenlift-XXXXXX.xml"));
    if (!m_padFile->open()) {
        const QString message = QStringLiteral("The temporary file for the update information could not be "
                                               "created: %1.")
                                    .arg(m_padFile->errorString());
        QTimer::singleShot(0, this, [this, message] { fail(message); });
        return;
    }
    m_padFile->close();
    m_client->setUrl(m_vars.XMLURL);
    m_client->setOutputFileName(m_padFile->fileName());
    m_client->read();
}

void UnattendedCheck::onTransferFinished(const TransferResult& result)
{
    if (!result.ok()) {
        fail(updateInformationFailureText(result).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
        return;
    }
    const PadReadResult pad = readPadFile(m_padFile->fileName());
    if (!pad.info) {
        fail(pad.error);
        return;
    }
    const QString address = resolveDownloadAddress(pad.info->downloadUrl, m_vars.XMLURL);
    const bool newer =
        isUpdateAvailable(pad.info->programVersion.toStdString(), m_vars.InstalledVersion.toStdString());
    m_out << "Installed version: " << neutralisedText(m_vars.InstalledVersion) << '\n'
          << "Offered version: " << neutralisedText(pad.info->programVersion) << '\n'
          << "Download address: " << displayAddress(address) << '\n'
          << (newer ? "An update is available." : "The installed version is current.") << '\n';
    m_out.flush();
    emit finished(newer ? UpdateAvailable : Current);
}

void UnattendedCheck::fail(const QString& message)
{
    m_out << "Error: " << neutralisedText(message) << '\n';
    m_out.flush();
    emit finished(Failed);
}

int runUnattendedCheck(const QStringList& arguments, UpdateEnvironment environment)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QTextStream out(stdout);
    UnattendedCheck check(&network, std::move(environment), out);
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
