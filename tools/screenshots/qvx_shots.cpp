// qvx-shots: pictures of the validator's window for its guide: a scan under way and a finished
// scan with its failure log in the detailed view. Usage: qvx-shots OUTPUT-FOLDER [--review];
// --review pictures the main window and every dialog in every internal skin instead, and lists
// texts that do not fit and each dialog's Tab order.
#include "common/ErrorReporter.h"
#include "common/base/PathText.h"
#include "tools/screenshots/ShotTools.h"
#include "validator/dialogs/EULAForm.h"
#include "validator/report/CsvReport.h"
#include "validator/settings/SettingsKeys.h"
#include "validator/settings/SettingsStore.h"
#include "validator/settings/SkinManager.h"
#include "validator/ui/InformationForm.h"
#include "validator/ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string block(size, '\x5a');
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// A small archive to read: photos, music and documents, with three files that cannot be read
// (links to files that are gone).
QString makeArchive(const QString& base)
{
    const fs::path root = fs::path(base.toStdString()) / "Archive";
    for (int year = 2019; year <= 2024; ++year) {
        for (int i = 1; i <= 12; ++i)
            writeFile(root / "Photos" / std::to_string(year) /
                          ("IMG_" + std::to_string(year * 100 + i) + ".jpg"),
                      180 * 1024);
    }
    for (int i = 1; i <= 16; ++i)
        writeFile(root / "Music" / "Live recordings" / ("Track " + std::to_string(i) + ".flac"), 420 * 1024);
    for (const char* name : {"Tax return 2023.pdf", "Lease.pdf", "Notes.txt", "Budget.ods"})
        writeFile(root / "Documents" / name, 60 * 1024);
    // Sparse, so it costs no disk, and read one block at a time through the cache (see main), so
    // the scan lasts long enough to be pictured under way.
    fs::create_directories(root / "Videos");
    std::ofstream(root / "Videos" / "Family 2023.mkv", std::ios::binary).close();
    fs::resize_file(root / "Videos" / "Family 2023.mkv", std::uintmax_t{6} << 30);
    fs::create_symlink(root / "Photos" / "2021" / "IMG_202113.jpg",
                       root / "Photos" / "2021" / "IMG_202113 (copy).jpg");
    fs::create_symlink(root / "Music" / "Track 17.flac",
                       root / "Music" / "Live recordings" / "Track 17.flac");
    fs::create_symlink(root / "Documents" / "Insurance.pdf", root / "Documents" / "Insurance.pdf.lnk");
    return QDir::toNativeSeparators(QString::fromStdString(root.string()));
}

template <typename T> T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}

// Runs act on the next modal dialog opened by open(), then closes it.
void onModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->deleteLater();
        act(modal);
        modal->close();
    });
    poll->start(5);
    open();
}

class Shots
{
public:
    Shots(QString output, bool review) : m_output(std::move(output)), m_review(review) {}

    bool ok() const { return m_ok; }

    void save(QWidget* widget, const QString& name)
    {
        m_ok = ShotTools::save(widget, m_output, name) && m_ok;
        if (!m_review)
            return;
        QTextStream out(stdout);
        const QString clipped = ShotTools::clippedTexts(widget);
        if (!clipped.isEmpty())
            out << name << " has texts that do not fit:\n" << clipped << '\n';
        out << name << " Tab order: " << ShotTools::tabOrder(widget) << '\n';
    }

    void expect(bool reached, const char* what)
    {
        if (!reached)
            QTextStream(stderr) << "qvx-shots: the window did not reach " << what << '\n';
        m_ok = m_ok && reached;
    }

private:
    QString m_output;
    bool m_review;
    bool m_ok = true;
};

// Runs a scan of the folder to its end; during() is called whenever the window has refreshed its
// figures while the scan runs.
void runScan(qvx::TfrmMain& window, const QString& folder, const std::function<void()>& during = {})
{
    child<QLineEdit>(&window, "edDir")->setText(folder);
    QEventLoop loop;
    QObject::connect(&window, &qvx::TfrmMain::scanEnded, &loop, &QEventLoop::quit);
    QMetaObject::Connection refreshed;
    if (during)
        refreshed = QObject::connect(&window, &qvx::TfrmMain::scanFiguresChanged, &window, during);
    child<QAction>(&window, "actScan")->trigger();
    if (window.scanRunning())
        loop.exec();
    QObject::disconnect(refreshed);
}

// The scan under way: taken once the gauge is past 45 % and a second has run, then stopped. The
// archive's large video keeps the scan going for a few seconds.
void scanUnderWay(qvx::TfrmMain& window, const QString& folder, Shots& shots)
{
    bool taken = false;
    runScan(window, folder, [&] {
        const int percent = child<QProgressBar>(&window, "pbAll")->value();
        if (taken || percent < 45 ||
            child<QLabel>(&window, "lTimeRunning")->text() == QLatin1String("00:00:00"))
            return;
        taken = true;
        shots.save(&window, QStringLiteral("qvx-scanning"));
        child<QPushButton>(&window, "btnScan")->click(); // stops the scan
    });
    shots.expect(taken, "the middle of a scan");
}

// A whole scan that ends in the detailed view with its failure log.
void scanWithFailures(qvx::TfrmMain& window, const QString& folder, Shots& shots, const QString& name)
{
    runScan(window, folder);
    const bool detailed = child<QListWidget>(&window, "lbLog")->isVisible();
    shots.expect(detailed && child<QListWidget>(&window, "lbLog")->count() == 3, "the failure log");
    if (detailed)
        child<QListWidget>(&window, "lbLog")->setCurrentRow(0);
    shots.save(&window, name);
}

// The last scan's report opened again, as after a restart, with a slow-read warning among the failures.
// No disk at hand retries a weak sector on cue, so the warning, as the scan reports one, is added to the
// report the scan left.
void reportWithWarning(qvx::TfrmMain& window, const QString& archive, Shots& shots)
{
    qvx::ScanFinding slow(qvx::pathFromText(archive + QStringLiteral("/Videos/Family 2023.mkv")),
                          qvx::FindingReason::SlowRead);
    slow.offset = std::int64_t{384} << 20;
    slow.duration = std::chrono::milliseconds(2400);
    const std::string row = qvx::report::csvRow(qvx::report::reportEntry(slow));
    {
        std::ofstream out(window.lastReportFile().toStdString(), std::ios::binary | std::ios::app);
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    child<QAction>(&window, "actOpenLastReport")->trigger();
    auto* log = child<QListWidget>(&window, "lbLog");
    shots.expect(log->isVisible() && log->count() == 4, "the last report with a warning");
    log->setCurrentRow(3);
    shots.save(&window, QStringLiteral("qvx-report"));
}

void review(qvx::TfrmMain& window, qvx::SkinManager& skins, const QString& archive, Shots& shots)
{
    for (const QString& skin : qvx::SkinManager::internalSkinNames()) {
        skins.setSkinName(skin);
        const QString prefix = QStringLiteral("qvx-") + skin.section(QLatin1Char(' '), 0, 0).toLower();
        if (child<QListWidget>(&window, "lbLog")->isVisible())
            child<QAction>(&window, "actLess")->trigger();
        shots.save(&window, prefix + QStringLiteral("-main"));
        scanWithFailures(window, archive, shots, prefix + QStringLiteral("-details"));
        const auto dialog = [&](const char* action, const QString& name) {
            onModal([&] { child<QAction>(&window, action)->trigger(); },
                    [&](QWidget* modal) { shots.save(modal, prefix + name); });
        };
        dialog("actPreferences", QStringLiteral("-options"));
        dialog("actAbout", QStringLiteral("-about"));
        onModal([&] { qvx::ShowPopup(QStringLiteral("Folder \"/media/backup\" does not exist.")); },
                [&](QWidget* modal) { shots.save(modal, prefix + QStringLiteral("-message")); });
        onModal(
            [&] {
                qvx::TfrmEULA licence(QCoreApplication::applicationDirPath());
                licence.exec();
            },
            [&](QWidget* modal) { shots.save(modal, prefix + QStringLiteral("-licence")); });
        onModal(
            [&] {
                qvx::ErrorReporter::report(
                    QStringLiteral("Access violation at address 0000 (a sample report)."));
            },
            [&](QWidget* modal) { shots.save(modal, prefix + QStringLiteral("-error")); });
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: qvx-shots OUTPUT-FOLDER [--review]\n";
        return 2;
    }
    const bool reviewing = args.contains(QStringLiteral("--review"));
    Shots shots(args.at(1), reviewing);

    QTemporaryDir work;
    // The archive's path is shown in the pictures: the same on every run, so they change only when
    // the window does.
    const QString base = QDir::temp().filePath(QStringLiteral("quorvex-screenshots"));
    QDir(base).removeRecursively();
    const QString archive = makeArchive(base);
    qvx::SettingsStore store(work.filePath(QStringLiteral("qvx.xml")));
    store.writeBool(qvx::SettingsKeys::kAcceptEULA, true);
    store.writeBool(qvx::SettingsKeys::kDeviceReads, false);
    store.writeText(qvx::SettingsKeys::kReaders, QStringLiteral("1"));
    qvx::TfrmMain window(store, QCoreApplication::applicationDirPath());
    window.setReportFolder(work.filePath(QStringLiteral("data"))); // not the user's own
    window.show();
    auto* skins = window.findChild<qvx::SkinManager*>(QStringLiteral("smApplication"));

    if (reviewing) {
        review(window, *skins, archive, shots);
    } else {
        scanUnderWay(window, archive, shots);
        child<QAction>(&window, "actMore")->trigger();
        scanWithFailures(window, archive, shots, QStringLiteral("qvx-failures"));
        reportWithWarning(window, archive, shots);
    }
    window.close();
    QDir(base).removeRecursively();
    return shots.ok() ? 0 : 1;
}
