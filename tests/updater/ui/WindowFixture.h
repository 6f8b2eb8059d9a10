// A real updater window for the tests: parameters given as on the command line, the Desktop folder
// and the temporary folder inside the test's own directory, and the end of the program counted
// instead of performed.
#pragma once

#include "updater/ui/FMain.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <memory>

class QLabel;

class WindowFixture
{
public:
    explicit WindowFixture(const QStringList& arguments,
                           const QString& updateHost = QStringLiteral("updates.test"));

    wrenlift::TfrmMain& window() { return *m_window; }
    wrenlift::UpdateSession& session() { return m_window->session(); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    int quits() const { return m_quits; }

    template <typename T> T* child(const char* name) const
    {
        return m_window->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* name) const;
    QString activePage() const;
    // Visible and enabled buttons of the bar, as "Next Cancel" with the disabled ones in brackets.
    QString buttons() const;
    void press(const char* buttonName);

    // Closes the window as the title bar would and forgets it.
    void closeFromTitleBar();

private:
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    std::unique_ptr<wrenlift::TfrmMain> m_window;
    int m_quits = 0;
};
