/*
 * Builds the real TfrmMain on a private network manager, with the default update environment
 * redirected. The Desktop and temporary folders sit inside a temporary directory, the program path
 * is the test executable, and the update host is the one the test chose. Quitting only bumps a
 * counter. The other methods read the window through child widgets found by object name and press
 * its buttons with simulated clicks.
 */
#include "tests/updater/ui/WindowFixture.h"

#include "updater/params/DefaultUpdateEnvironment.h"
#include "updater/ui/WizardControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace wrenlift; // the updater's parameters and PAD reading

using wrenlift::WizardControl;
using wrenlift::WizardPage;

WindowFixture::WindowFixture(const QStringList& arguments, const QString& updateHost)
{
    // Temporary PAD files land in the test's folder, as they would in the user's temporary folder.
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    // Created up front so that desktopFolder names an existing folder.
    QDir(m_dir.path()).mkpath(QStringLiteral("Desktop"));

    UpdateEnvironment environment = defaultUpdateEnvironment();
    environment.desktopFolder = folder() + QStringLiteral("Desktop/");
    environment.programPath = QCoreApplication::applicationFilePath();
    environment.updateHost = updateHost;
    // Qt's NoLessSafeRedirectPolicy refuses redirects from HTTPS to HTTP.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // The window holds a pointer to m_network; since m_network is declared before m_window, the
    // window is destroyed first.
    m_window = std::make_unique<wrenlift::TfrmMain>(&m_network, arguments, std::move(environment));
    m_window->setQuitFunction([this] { ++m_quits; });
    m_window->show();
    // Keys go to the active window, as they do for a user.
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("the updater window did not become active");
}

QString WindowFixture::text(const char* name) const
{
    const auto* label = child<QLabel>(name);
    // A missing label yields "<no name>", so a failed comparison shows which label was absent.
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QString WindowFixture::activePage() const
{
    const WizardPage* page = child<WizardControl>("Wizard")->activePage();
    return page ? page->objectName() : QString();
}

QString WindowFixture::buttons() const
{
    QStringList shown;
    for (const char* name :
         {"btnStart", "btnLast", "btnBack", "btnNext", "btnFinish", "btnCancel", "btnHelp"}) {
        const auto* button = child<QPushButton>(name);
        if (!button->isVisible())
            continue;
        // Drops the "btn" prefix, so "btnNext" shows as "Next", or as "[Next]" when disabled.
        const QString kind = QLatin1String(name).mid(3);
        shown << (button->isEnabled() ? kind : QLatin1Char('[') + kind + QLatin1Char(']'));
    }
    return shown.join(QLatin1Char(' '));
}

void WindowFixture::press(const char* buttonName)
{
    auto* button = child<QPushButton>(buttonName);
    // On failure QVERIFY returns from press, so a hidden or disabled button is reported and never
    // clicked.
    QVERIFY(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowFixture::closeFromTitleBar()
{
    m_window->close();
    // After this, window(), session() and every child lookup must not be used, because the window
    // is gone.
    m_window.reset();
}
