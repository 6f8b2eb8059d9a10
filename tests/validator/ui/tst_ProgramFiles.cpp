// The validator's own files as an installed program finds them: beside the program first, then in
// the data folder of its own prefix (bin/../share/quorvex), then in "quorvex" under the shared data
// folders (XDG_DATA_DIRS here), for the texts, the licence and the folder skins.
// Covers validator/ui/ProgramFiles.cpp.
#include "tests/validator/ui/WindowTestSupport.h"
#include "validator/dialogs/EULAForm.h"
#include "validator/settings/SkinManager.h"
#include "validator/ui/MainForm.h"
#include "validator/ui/ProgramFiles.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

class tst_ProgramFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_program; // the program's folder, <prefix>/bin
    QString m_data;    // <prefix>/share/quorvex, on no data path of the platform
    QString m_shared;  // <shared data folder>/quorvex

private slots:
    void initTestCase()
    {
        // The shared data folders are the test's own; the user's are never looked at.
        const QString home = m_dir.filePath(QStringLiteral("home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        qputenv("XDG_DATA_DIRS",
                QFile::encodeName(m_dir.filePath(QStringLiteral("nothing")) + QLatin1Char(':') +
                                  m_dir.filePath(QStringLiteral("shared"))));
        m_program = m_dir.filePath(QStringLiteral("opt/quorvex/bin"));
        m_data = m_dir.filePath(QStringLiteral("opt/quorvex/share/quorvex"));
        m_shared = m_dir.filePath(QStringLiteral("shared/quorvex"));
        QVERIFY(QDir().mkpath(m_program));
        QVERIFY(QDir().mkpath(m_shared));
        writeText(m_shared + QStringLiteral("/readme.txt"), "shared readme");
        writeText(m_shared + QStringLiteral("/changelog.txt"), "shared changelog");
        QVERIFY(QDir().mkpath(m_data + QStringLiteral("/skins/Installed")));
        writeText(m_data + QStringLiteral("/readme.txt"), "installed readme");
        writeText(m_data + QStringLiteral("/licence.txt"), "The installed licence.\n");
        writeText(m_data + QStringLiteral("/skins/Installed/skin.qss"), "QWidget { color: rgb(4, 5, 6); }");
    }

    void besideTheProgramComesFirst()
    {
        using qvx::ProgramFiles::Kind;
        // The prefix's own data folder wins over the shared ones, which still serve what it lacks.
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("readme.txt")),
                 m_data + QStringLiteral("/readme.txt"));
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("skins"), Kind::Folder),
                 m_data + QStringLiteral("/skins"));
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("changelog.txt")),
                 m_shared + QStringLiteral("/changelog.txt"));
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("licence.txt")),
                 m_data + QStringLiteral("/licence.txt"));
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("nowhere.txt")), QString());
        // A file is not a folder, nor a folder a file.
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("readme.txt"), Kind::Folder), QString());
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("skins")), QString());

        writeText(m_program + QStringLiteral("/readme.txt"), "portable readme");
        QCOMPARE(qvx::ProgramFiles::locate(m_program, QStringLiteral("readme.txt")),
                 QDir(m_program).filePath(QStringLiteral("readme.txt")));
        QVERIFY(QFile::remove(m_program + QStringLiteral("/readme.txt")));
    }

    // A first start of the program installed in a prefix that no data path names: the licence and
    // the skins of its own data folder.
    void installedProgramFindsLicenceAndSkins()
    {
        qvx::SettingsStore store(m_dir.filePath(QStringLiteral("qvx.xml")));
        store.writeText(qvx::SettingsKeys::kSelectedSkin, QStringLiteral("Installed"));
        QString licenceText;
        whenShown<qvx::TfrmEULA>([&](qvx::TfrmEULA* dialog) {
            licenceText = dialog->findChild<QPlainTextEdit*>(QStringLiteral("mmEULA"))->toPlainText();
            dialog->findChild<QPushButton*>(QStringLiteral("btnAgree"))->click();
        });
        qvx::TfrmMain window(store, m_program);
        QCOMPARE(licenceText, QStringLiteral("The installed licence.\n"));
        auto* skins = window.findChild<qvx::SkinManager*>(QStringLiteral("smApplication"));
        QCOMPARE(skins->skinFolder(), QDir::toNativeSeparators(m_data + QStringLiteral("/skins")));
        QCOMPARE(skins->skinName(), QStringLiteral("Installed"));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("rgb(4, 5, 6)")));
    }
};

QTEST_MAIN(tst_ProgramFiles)
#include "tst_ProgramFiles.moc"
