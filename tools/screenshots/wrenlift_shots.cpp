// wrenlift-shots: pictures of the updater's window for its guide, against a server of its own on
// 127.0.0.1: the welcome page, the check that found an update, a download in progress and the
// error page. Usage: wrenlift-shots OUTPUT-FOLDER [--review]; --review adds the self-check welcome
// page and lists texts that do not fit.
#include "tools/screenshots/ShotServer.h"
#include "tools/screenshots/ShotTools.h"
#include "updater/params/DefaultUpdateEnvironment.h"
#include "updater/ui/FMain.h"
#include "updater/ui/WizardControl.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

using namespace wrenlift; // the updater's parameters and PAD reading

using wrenlift::WizardControl;
using wrenlift::WizardPage;

namespace {

// Builds the PAD description of a program at version 2.0 whose primary download address is
// downloadUrl; it is served at /demo-app.xml for the update check.
QByteArray padFile(const QString& downloadUrl)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO>
  <Program_Info>
    <Program_Name>Demo App</Program_Name>
    <Program_Version>2.0</Program_Version>
    <Program_Release_Month>5</Program_Release_Month>
    <Program_Release_Day>14</Program_Release_Day>
    <Program_Release_Year>2026</Program_Release_Year>
    <File_Info>
      <Filename_Versioned>demo-app-2.0-setup.exe</Filename_Versioned>
      <File_Size_K>2048</File_Size_K>
    </File_Info>
  </Program_Info>
  <Web_Info>
    <Application_URLs><Application_Info_URL>https://demo-app.example.org/</Application_Info_URL></Application_URLs>
    <Download_URLs><Primary_Download_URL>%1</Primary_Download_URL></Download_URLs>
  </Web_Info>
</XML_DIZ_INFO>
)")
        .arg(downloadUrl)
        .toUtf8();
}

// One updater window with its own network manager. window is declared after network, so it is
// destroyed first and never outlives the manager it uses.
class Session
{
public:
    Session(const QStringList& arguments, const QString& folder)
    {
        // The desktop folder and program path point at fixed places, and the installed version is
        // pinned, so the pictures do not depend on the machine.
        UpdateEnvironment environment = defaultUpdateEnvironment();
        environment.desktopFolder = folder + QStringLiteral("/Desktop/");
        environment.programPath = QCoreApplication::applicationDirPath() + QStringLiteral("/Wrenlift");
        environment.readExeVersion = [](const QString&) { return QStringLiteral("1.0.0.8"); };
        window = std::make_unique<wrenlift::TfrmMain>(&network, arguments, std::move(environment));
        // The window gets a quit function that does nothing, so its quitting has no effect on this
        // program.
        window->setQuitFunction([] {});
        window->show();
    }

    template <typename T> T* child(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QString page() const
    {
        // Empty when the wizard has no active page, so any comparison with a page name fails.
        const WizardPage* active = child<WizardControl>("Wizard")->activePage();
        return active ? active->objectName() : QString();
    }
    void press(const char* name) { child<QPushButton>(name)->click(); }

    QNetworkAccessManager network;
    std::unique_ptr<wrenlift::TfrmMain> window;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenlift"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wrenlift"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: wrenlift-shots OUTPUT-FOLDER [--review]\n";
        return 2;
    }
    const QString output = args.at(1);
    const bool review = args.contains(QStringLiteral("--review"));

    QTemporaryDir work;
    const QString store = QDir::temp().filePath(QStringLiteral("wrenlift-screenshots/Downloads"));
    // TMPDIR is set before any Session exists; the QTemporaryDir removes its folder when main
    // returns.
    qputenv("TMPDIR", QFile::encodeName(work.path())); // the temporary PAD file stays in here
    // A fixed port and store folder keep the pictures the same from run to run.
    ShotServer server(8765);
    // If port 8765 is taken, the server listens on another port; every address here comes from
    // address(), so they follow it.
    const QString setupUrl = server.address(QStringLiteral("/download/demo-app-2.0-setup.exe"));
    // Sent whole and then closed; the PAD names the installer address set up below.
    server.answer(QStringLiteral("/demo-app.xml"), {200, "text/xml", padFile(setupUrl), -1});
    // The installer stops at 62% and keeps the connection open: the download page is caught mid-way.
    server.answer(QStringLiteral("/download/demo-app-2.0-setup.exe"),
                  {200, "application/octet-stream", QByteArray(2048 * 1024, 'x'), 1300 * 1024});

    // Arguments of the update session: program name, installed version, PAD address and the folder
    // the download is stored in.
    const QStringList update{QStringLiteral("-NAME:Demo App"), QStringLiteral("-VERSION:1.0"),
                             QStringLiteral("-URL:") + server.address(QStringLiteral("/demo-app.xml")),
                             QStringLiteral("-STORE:") + store};
    bool ok = true;
    // ok stays false once any save fails, but later pictures are still taken.
    const auto shot = [&](Session& s, const QString& name) {
        ok = ShotTools::save(s.window.get(), output, name) && ok;
        if (review) {
            const QString clipped = ShotTools::clippedTexts(s.window.get());
            if (!clipped.isEmpty())
                QTextStream(stdout) << name << " has texts that do not fit:\n" << clipped << '\n';
        }
    };
    // Returns reached, so a picture is taken only when its state came; a missed state is reported
    // and the run goes on.
    const auto expect = [&](bool reached, const char* what) {
        if (!reached)
            QTextStream(stderr) << "wrenlift-shots: the window did not reach " << what << '\n';
        ok = ok && reached;
        return reached;
    };

    {
        // Each Session sits in its own block, so its window is destroyed before the next one is
        // built.
        Session s(update, work.path());
        shot(s, QStringLiteral("wrenlift-welcome"));
        s.press("btnNext");
        if (expect(ShotTools::waitUntil([&] { return s.child<QLabel>("lblUpdateAvailable")->isVisible(); }),
                   "the update offer"))
            shot(s, QStringLiteral("wrenlift-checking"));
        s.press("btnNext");
        // The server holds after 1300 of 2048 KiB, about 63 %, so the gauge can pass 60 but never
        // finish.
        if (expect(ShotTools::waitUntil([&] {
                       return s.child<QProgressBar>("pbDownload")->value() >= 60 &&
                              !s.child<QLabel>("lblProgressDL")->text().isEmpty();
                   }),
                   "the download in progress"))
            shot(s, QStringLiteral("wrenlift-download"));
    }
    {
        // /moved-away.xml has no answer, so the check gets the 404 page, and the run waits for the
        // wzError page.
        Session s({QStringLiteral("-NAME:Demo App"), QStringLiteral("-VERSION:1.0"),
                   QStringLiteral("-URL:") + server.address(QStringLiteral("/moved-away.xml"))},
                  work.path());
        s.press("btnNext");
        if (expect(ShotTools::waitUntil([&] { return s.page() == QLatin1String("wzError"); }),
                   "the error page"))
            shot(s, QStringLiteral("wrenlift-error"));
    }
    if (review) {
        // With no arguments the window opens on its self-check welcome page.
        Session s({}, work.path());
        shot(s, QStringLiteral("wrenlift-selfcheck"));
    }
    // The fixed store folder is removed so downloads do not pile up between runs.
    QDir(QDir::temp().filePath(QStringLiteral("wrenlift-screenshots"))).removeRecursively();
    return ok ? 0 : 1;
}
