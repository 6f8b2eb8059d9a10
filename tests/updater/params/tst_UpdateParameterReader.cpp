// The updater's command line and options files, read on real files in a temporary folder.
// Covers updater/params/UpdateParameterReader.cpp, PathRules.cpp, TextLineReader.cpp and
// DefaultUpdateEnvironment.cpp of updater/params.
#include "WrenliftVersion.h"
#include "updater/params/DefaultUpdateEnvironment.h"
#include "updater/params/UpdateParameterReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace wrenlift; // the updater's parameters and PAD reading

namespace {

const QString fixtures = QStringLiteral(WRENLIFT_PE_FIXTURES);
// The base64 line of a minisign ".pub" file (a public key: nothing secret).
const QString publicKey = QStringLiteral("RWTPCysZ3g7NE05ljbM6j/6YViRm/+I1QvoXXBbfYyvadOQmD6KImG46");
const QString otherKey = QStringLiteral("RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3");
const QString badKeyMessage =
    QStringLiteral("The publisher's key given with -KEY: is not a minisign public key.");

// Behaves as the window's echo label and error page do.
class RecordingSink : public UpdateParameterSink
{
public:
    void appendEcho(const QString& text) override
    {
        echo = echo.isEmpty() ? text : echo + QStringLiteral("\r\n") + text;
    }
    QString echoText() const override { return echo; }
    void setEchoText(const QString& text) override { echo = text; }
    void showError(const QString& message) override { errors << message; }

    QString echo;
    QStringList errors;
};

struct Run
{
    GlobalVars vars;
    RecordingSink sink;
    bool welcome = false;
    QString error() const { return sink.errors.isEmpty() ? QString() : sink.errors.last(); }
};

} // namespace

class tst_UpdateParameterReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandLine_data();
    void commandLine();
    void optionsFileLineEnds_data();
    void optionsFileLineEnds();
    void optionsFileAndCommandLineOrder();
    void relativeVersionFile();
    void versionFileKinds_data();
    void versionFileKinds();
    void storeFolder();
    void emptyStoreFolder();
    void failureMessages();
    void publisherKey_data();
    void publisherKey();
    void selfCheck();
    void selfCheckWithDefaultEnvironment();
    void informationUrlText_data();
    void informationUrlText();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void write(const QString& name, const QByteArray& content) const;
    UpdateEnvironment environment() const;
    void read(Run& run, const QStringList& arguments) const;
    // Arguments name files as "@name", replaced by their path in the temporary folder.
    QStringList resolved(QStringList arguments) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startFolder;
};

void tst_UpdateParameterReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_startFolder = QDir::currentPath();
    QVERIFY(QDir(m_dir->path()).mkpath("cwd"));
    QVERIFY(QDir::setCurrent(path("cwd")));
}

void tst_UpdateParameterReader::cleanup()
{
    QDir::setCurrent(m_startFolder);
    m_dir.reset();
}

void tst_UpdateParameterReader::write(const QString& name, const QByteArray& content) const
{
    QFile file(path(name));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

UpdateEnvironment tst_UpdateParameterReader::environment() const
{
    UpdateEnvironment env;
    env.desktopFolder = path("Desktop");
    env.programPath = fixtures + "/two-translations.exe";
    env.updateHost = "updates.example.net";
    env.readExeVersion = readExeFileVersion;
    return env;
}

void tst_UpdateParameterReader::read(Run& run, const QStringList& arguments) const
{
    UpdateParameterReader reader(run.vars, run.sink, environment());
    run.welcome = reader.readAll(resolved(arguments));
}

QStringList tst_UpdateParameterReader::resolved(QStringList arguments) const
{
    for (QString& argument : arguments)
        argument.replace(u'@', m_dir->path() + u'/');
    return arguments;
}

void tst_UpdateParameterReader::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");

    QTest::newRow("all given") << QStringList{"-VERSION:1.0", "-URL:example.org/pad.xml", "-NAME:App"}
                               << "1.0"
                               << "example.org/pad.xml"
                               << "App"
                               << "";
    QTest::newRow("later wins") << QStringList{"-VERSION:1.0", "-URL:a.org/1.xml", "-VERSION:2.0",
                                               "-URL:b.org/2.xml"}
                                << "2.0"
                                << "b.org/2.xml"
                                << ""
                                << "";
    QTest::newRow("prefix in any case, value keeps its case")
        << QStringList{"-version:2.1", "-Url:Example.ORG/Pad.xml", "-nAmE:MyApp"} << "2.1"
        << "Example.ORG/Pad.xml"
        << "MyApp"
        << "";
    QTest::newRow("quotes removed anywhere, blanks kept")
        << QStringList{"-VERSION:2.\"1\" ", "-NAME:\"My App\"  "} << "2.1 "
        << ""
        << "My App  "
        << "";
    QTest::newRow("only ASCII letters fold")
        << QStringList{"-VERSION:1", "-\u017FTORE:x", "-NAME:\u0131"} << "1"
        << ""
        << "\u0131"
        << "";
    QTest::newRow("empty version") << QStringList{"-VERSION:"} << ""
                                   << ""
                                   << ""
                                   << "Version is not available.";
    QTest::newRow("unrecognised argument") << QStringList{"-help"} << ""
                                           << ""
                                           << ""
                                           << "Version is not available.";
    QTest::newRow("prefix not at the start") << QStringList{" -VERSION:1.0"} << ""
                                             << ""
                                             << ""
                                             << "Version is not available.";
}

void tst_UpdateParameterReader::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(QString, name);
    QFETCH(QString, error);

    Run run;
    read(run, arguments);
    QCOMPARE(run.vars.InstalledVersion, version);
    QCOMPARE(run.vars.XMLURL, url);
    QCOMPARE(run.vars.ProgramName, name);
    QCOMPARE(run.error(), error);
    QCOMPARE(run.welcome, error.isEmpty());
    QCOMPARE(run.sink.echo, arguments.join("\r\n"));
}

void tst_UpdateParameterReader::optionsFileLineEnds_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void tst_UpdateParameterReader::optionsFileLineEnds()
{
    QFETCH(QByteArray, lineEnd);

    const QByteArrayList lines = {"-VERSION:\"2.1\"",
                                  "# a comment",
                                  "",
                                  " -VERSION:9.9",
                                  "\"-VERSION:8.8\"",
                                  "-OPTIONS:other.txt",
                                  "-name:Name From File",
                                  "-URL:host.example/pad.xml",
                                  "-VERSION:2.\"1\" "};
    write("opts/opts.txt", lines.join(lineEnd) + lineEnd);

    Run run;
    read(run, {"-OPTIONS:@opts/opts.txt"});
    QCOMPARE(run.vars.InstalledVersion, "2.1 ");
    QCOMPARE(run.vars.ProgramName, "Name From File");
    QCOMPARE(run.vars.XMLURL, "host.example/pad.xml");
    QCOMPARE(run.vars.OptionsFolder, path("opts") + QDir::separator());
    QCOMPARE(run.error(), "");
    QStringList echo{"-OPTIONS:" + path("opts/opts.txt"), ""};
    for (const QByteArray& line : lines)
        echo << QString::fromUtf8(line);
    QCOMPARE(run.sink.echo, echo.join("\r\n"));
}

void tst_UpdateParameterReader::optionsFileAndCommandLineOrder()
{
    write("opts.txt", "-VERSION:3.0\n-URL:from.file/pad.xml");

    Run before;
    read(before, {"-VERSION:1.0", "-OPTIONS:@opts.txt"});
    QCOMPARE(before.vars.InstalledVersion, "3.0");

    Run after;
    read(after, {"-OPTIONS:@opts.txt", "-VERSION:1.0", "-OPTIONS:@opts.txt", "-URL:last.org/x.xml"});
    QCOMPARE(after.vars.InstalledVersion, "3.0");
    QCOMPARE(after.vars.XMLURL, "last.org/x.xml");

    Run commandLast;
    read(commandLast, {"-OPTIONS:@opts.txt", "-VERSION:1.0"});
    QCOMPARE(commandLast.vars.InstalledVersion, "1.0");
}

void tst_UpdateParameterReader::relativeVersionFile()
{
    write("u/opts.txt", "-FILE:app.txt\n");
    write("u/app.txt", "3.0 beta\r\nsecond line\r\n");
    write("cwd/app.txt", "4.0\n");

    Run fromOptions;
    read(fromOptions, {"-OPTIONS:@u/opts.txt"});
    QCOMPARE(fromOptions.vars.VersionFile, path("u/app.txt"));
    QCOMPARE(fromOptions.vars.InstalledVersion, "3.0 beta");

    Run fromCommandLine;
    read(fromCommandLine, {"-FILE:app.txt"});
    QCOMPARE(fromCommandLine.vars.VersionFile, "app.txt");
    QCOMPARE(fromCommandLine.vars.InstalledVersion, "4.0");

    // The folder of the options file read last also serves later command-line options.
    Run afterOptions;
    read(afterOptions, {"-OPTIONS:@u/opts.txt", "-VERSION:1", "-FILE:app.txt"});
    QCOMPARE(afterOptions.vars.InstalledVersion, "3.0 beta");

    // A path with a folder in it is used as it is.
    Run withFolder;
    read(withFolder, {"-OPTIONS:@u/opts.txt", "-FILE:../cwd/app.txt"});
    QCOMPARE(withFolder.vars.InstalledVersion, "4.0");
}

void tst_UpdateParameterReader::versionFileKinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version");

    QTest::newRow("txt: first line, untrimmed") << "blank.txt"
                                                << " 3.0 beta ";
    QTest::newRow("TXT in capitals") << "UPPER.TXT"
                                     << "5.0";
    QTest::newRow("txt with UTF-8 mark") << "marked.txt"
                                         << "6.0 \u00DF";
    QTest::newRow("empty txt") << "empty.txt"
                               << "";
    QTest::newRow("missing txt") << "missing.txt"
                                 << "";
    QTest::newRow("unreadable txt") << "mem.txt"
                                    << "";
    QTest::newRow("exe: first translation") << "app.exe"
                                            << "1.2.3.4";
    QTest::newRow("EXE in capitals") << "APP2.EXE"
                                     << "1.2.3.4";
    QTest::newRow("exe without version") << "notpe.exe"
                                         << "";
    QTest::newRow("missing exe") << "missing.exe"
                                 << "";
    QTest::newRow("other extension keeps the version") << "app.dll"
                                                       << "1.5";
    QTest::newRow("no extension keeps the version") << "dir.d/app"
                                                    << "1.5";
}

void tst_UpdateParameterReader::versionFileKinds()
{
    QFETCH(QString, file);
    QFETCH(QString, version);

    write("blank.txt", " 3.0 beta \nx");
    write("UPPER.TXT", "5.0");
    write("marked.txt", "\xEF\xBB\xBF"
                        "6.0 \xC3\x9F\r\n");
    write("empty.txt", "");
    write("notpe.exe", "MZ not a program");
    write("app.dll", "");
    write("dir.d/app", "7.0");
    QVERIFY(QFile::link("/proc/self/mem", path("mem.txt")));
    QVERIFY(QFile::copy(fixtures + "/two-translations.exe", path("app.exe")));
    QVERIFY(QFile::copy(fixtures + "/two-translations.exe", path("APP2.EXE")));

    Run run;
    read(run, {"-VERSION:1.5", "-FILE:@" + file});
    QCOMPARE(run.vars.VersionFile, path(file));
    QCOMPARE(run.vars.InstalledVersion, version);
}

void tst_UpdateParameterReader::storeFolder()
{
    Run nested;
    read(nested, {"-VERSION:1", "-STORE:@Downloads/New/Deeper"});
    QCOMPARE(nested.vars.StoreFolder, path("Downloads/New/Deeper") + QDir::separator());
    QVERIFY(QFileInfo(path("Downloads/New/Deeper")).isDir());

    Run trailing;
    read(trailing, {"-VERSION:1", "-STORE:@Other/"});
    QCOMPARE(trailing.vars.StoreFolder, path("Other/"));
    QVERIFY(QFileInfo(path("Other")).isDir());

#ifdef Q_OS_WIN
    // Given as Windows spells it, the folder goes on with a backslash, as every folder does there.
    Run native;
    const QString nativeFolder = QDir::toNativeSeparators(path("Native"));
    read(native, {"-VERSION:1", "-STORE:" + nativeFolder});
    QCOMPARE(native.vars.StoreFolder, nativeFolder + u'\\');
#endif

    Run fromFile;
    write("opts.txt", "-STORE:\"" + path("Quoted Folder").toUtf8() + "\"\n");
    read(fromFile, {"-VERSION:1", "-OPTIONS:@opts.txt"});
    QCOMPARE(fromFile.vars.StoreFolder, path("Quoted Folder") + QDir::separator());
    QVERIFY(QFileInfo(path("Quoted Folder")).isDir());

    Run byDefault;
    read(byDefault, {"-VERSION:1"});
    QCOMPARE(byDefault.vars.StoreFolder, path("Desktop") + QDir::separator());
    QVERIFY(!QFileInfo::exists(path("Desktop"))); // the default is not created

    GlobalVars vars;
    RecordingSink sink;
    UpdateEnvironment noDesktop = environment();
    noDesktop.desktopFolder.clear();
    UpdateParameterReader(vars, sink, noDesktop).readAll({"-VERSION:1"});
    QCOMPARE(vars.StoreFolder, "");
}

void tst_UpdateParameterReader::emptyStoreFolder()
{
    Run onCommandLine;
    read(onCommandLine, {"-STORE:@x", "-STORE:", "-VERSION:1"});
    QCOMPARE(onCommandLine.error(), "The store folder given with -STORE: is empty.");
    QVERIFY(onCommandLine.welcome);
    QCOMPARE(onCommandLine.vars.StoreFolder, path("Desktop") + QDir::separator());

    write("opts.txt", "-NAME:Before\n-STORE:\"\"\n-NAME:After\n");
    Run inFile;
    read(inFile, {"-VERSION:1", "-OPTIONS:@opts.txt"});
    QCOMPARE(inFile.error(), "Error reading options from " + path("opts.txt") + ".");
    QCOMPARE(inFile.vars.ProgramName, "Before");
    QVERIFY(!inFile.sink.echo.contains("After"));
}

void tst_UpdateParameterReader::failureMessages()
{
    QVERIFY(QDir(m_dir->path()).mkpath("folder.txt"));
    QVERIFY(QFile::link("/proc/self/mem", path("mem.txt")));
    QVERIFY(QFile::link(path("nowhere.txt"), path("dangling.txt")));

    Run missingWithVersion;
    read(missingWithVersion, {"-OPTIONS:@none.txt", "-VERSION:1.0"});
    QCOMPARE(missingWithVersion.sink.errors, QStringList{"File " + path("none.txt") + " not found."});
    QVERIFY(missingWithVersion.welcome);

    Run missingAlone;
    read(missingAlone, {"-OPTIONS:@none.txt"});
    QCOMPARE(missingAlone.error(), "Version is not available.");
    QVERIFY(!missingAlone.welcome);

#ifdef Q_OS_WIN
    // QFile::link makes a shortcut there, an ordinary file: only the folder is not a file.
    for (const char* name : {"folder.txt"}) {
#else
    for (const char* name : {"folder.txt", "dangling.txt"}) {
#endif
        Run notAFile;
        read(notAFile, {"-VERSION:1", QString("-OPTIONS:@") + name});
        QCOMPARE(notAFile.error(), "File " + path(name) + " not found.");
    }

    Run unreadable;
    read(unreadable, {"-VERSION:1.0", "-OPTIONS:@mem.txt"});
    // The fixed first line, then the system's reason.
    QCOMPARE(unreadable.error().section('\n', 0, 0), "Error reading options from " + path("mem.txt") + ".");
    QVERIFY2(unreadable.error().section('\n', 1).size() > 3, qPrintable(unreadable.error()));
    QVERIFY(unreadable.welcome);

#ifdef Q_OS_UNIX
    // A FIFO waits for a writer when it is opened: refused at once, before anything blocks.
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0600), 0);
    QVERIFY(QFile::link(path("fifo.txt"), path("fifo.exe")));
    Run fifoOptions;
    read(fifoOptions, {"-VERSION:1.0", "-OPTIONS:@fifo.txt"});
    QCOMPARE(fifoOptions.error(),
             "Error reading options from " + path("fifo.txt") + ".\nIt is not a regular file.");
    for (const char* name : {"fifo.txt", "fifo.exe"}) {
        Run fifoVersion;
        read(fifoVersion, {"-VERSION:1.0", QString("-FILE:@") + name});
        QCOMPARE(fifoVersion.error(), "Version is not available.");
    }
#endif
    write("huge.txt", "-NAME:x\n" + QByteArray(UpdateParameterReader::maxOptionsFileBytes, '#'));
    Run huge;
    read(huge, {"-VERSION:1.0", "-OPTIONS:@huge.txt"});
    QCOMPARE(huge.error(), "Error reading options from " + path("huge.txt") +
                               ".\nThe file is larger than 1048576 bytes, too large for options.");
    QCOMPARE(huge.vars.ProgramName, "");

    // The later message replaces the earlier one on the one error label.
    Run both;
    read(both, {"-OPTIONS:@none.txt", "-VERSION:1", "-OPTIONS:@mem.txt"});
    QCOMPARE(both.error().section('\n', 0, 0), "Error reading options from " + path("mem.txt") + ".");
}

void tst_UpdateParameterReader::publisherKey_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("optionsFile"); // written as opts.txt when not empty
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");

    const QByteArray keyLine = "-KEY:" + publicKey.toLatin1();
    QTest::newRow("none") << QStringList{"-VERSION:1"} << QByteArray() << ""
                          << "";
    QTest::newRow("command line") << QStringList{"-VERSION:1", "-KEY:" + publicKey} << QByteArray()
                                  << publicKey << "";
    QTest::newRow("any case, quoted")
        << QStringList{"-VERSION:1", "-key:\"" + publicKey + "\""} << QByteArray() << publicKey << "";
    QTest::newRow("options file") << QStringList{"-OPTIONS:@opts.txt"} << "-VERSION:1\r\n" + keyLine + "\r\n"
                                  << publicKey << "";
    QTest::newRow("command line after options file") << QStringList{"-OPTIONS:@opts.txt", "-KEY:" + otherKey}
                                                     << "-VERSION:1\n" + keyLine << otherKey << "";
    QTest::newRow("not a key") << QStringList{"-VERSION:1", "-KEY:RWTPCysZ3g7NE05l"} << QByteArray()
                               << "RWTPCysZ3g7NE05l" << badKeyMessage;
    // An empty key would turn the check off without a word: it is refused as well.
    QTest::newRow("empty after a good one")
        << QStringList{"-VERSION:1", "-KEY:" + publicKey, "-KEY:"} << QByteArray() << "" << badKeyMessage;
    QTest::newRow("the .pub file's comment line")
        << QStringList{"-VERSION:1", "-KEY:untrusted comment: minisign public key 13CD0EDE192B0BCF"}
        << QByteArray() << "untrusted comment: minisign public key 13CD0EDE192B0BCF" << badKeyMessage;
    QTest::newRow("not a key in the options file")
        << QStringList{"-OPTIONS:@opts.txt"}
        << "-VERSION:1\n-KEY:" + otherKey.toLatin1().left(40) + "\n-NAME:After\n"
        << otherKey.left(40) << "Error reading options from @opts.txt.";
}

void tst_UpdateParameterReader::publisherKey()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, optionsFile);
    QFETCH(QString, key);
    QFETCH(QString, error);

    if (!optionsFile.isEmpty())
        write("opts.txt", optionsFile);
    Run run;
    read(run, arguments);
    QCOMPARE(run.vars.PublisherKey, key);
    QCOMPARE(run.error(), resolved({error}).constFirst());
    QVERIFY(run.welcome);
    QVERIFY(!run.vars.ProgramName.contains("After")); // a failing line ends the options file
}

void tst_UpdateParameterReader::selfCheck()
{
    Run run;
    read(run, {});
    QVERIFY(run.welcome);
    QCOMPARE(run.sink.errors, QStringList{});
    QCOMPARE(run.sink.echo, UpdateParameterReader::helpText());
    QCOMPARE(run.vars.ProgramName, "Wrenlift");
    QCOMPARE(run.vars.XMLURL, "updates.example.net/xml/wrenlift.xml");
    QCOMPARE(run.vars.InstalledVersion, "1.2.3.4");
    QCOMPARE(run.vars.StoreFolder, path("Desktop") + QDir::separator());

    const QStringList help = UpdateParameterReader::helpText().split("\r\n");
    QCOMPARE(help.size(), 9);
    QCOMPARE(help[0], "No parameters provided. Wrenlift will check for an update of itself.");
    QCOMPARE(help[1], "");
    QCOMPARE(help[2], "Wrenlift parameters:");
    QCOMPARE(help[3], "");
    QCOMPARE(help[4], "-URL:\"xxxxxxxx\" URL of PAD XML file");
    QCOMPARE(help[8], "-NAME:\"xxxxxxxx\" name of application to update");
}

void tst_UpdateParameterReader::selfCheckWithDefaultEnvironment()
{
    const UpdateEnvironment env = defaultUpdateEnvironment();
    QCOMPARE(env.updateHost, WRENLIFT_UPDATE_HOST);
    QCOMPARE(env.programPath, QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));

    GlobalVars vars;
    RecordingSink sink;
    QVERIFY(UpdateParameterReader(vars, sink, env).readAll({}));
    QCOMPARE(vars.InstalledVersion, WRENLIFT_VERSION_TEXT);
    QCOMPARE(vars.XMLURL, WRENLIFT_UPDATE_HOST "/xml/wrenlift.xml");
    // Other programs are still read for their version resource.
    QCOMPARE(env.readExeVersion(fixtures + "/two-translations.exe"), "1.2.3.4");
}

void tst_UpdateParameterReader::informationUrlText_data()
{
    QTest::addColumn<QString>("xmlUrl");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no scheme") << "example.org/pad.xml"
                               << "http://example.org/pad.xml";
    QTest::newRow("empty") << ""
                           << "http://";
    QTest::newRow("https") << "https://example.org/pad.xml"
                           << "https://example.org/pad.xml";
    QTest::newRow("http in capitals") << "HTTP://example.org/pad.xml"
                                      << "HTTP://example.org/pad.xml";
    QTest::newRow("scheme only later") << "example.org/go?to=http://x"
                                       << "http://example.org/go?to=http://x";
}

void tst_UpdateParameterReader::informationUrlText()
{
    QFETCH(QString, xmlUrl);
    QFETCH(QString, shown);
    QCOMPARE(UpdateParameterReader::informationUrlText(xmlUrl), shown);
}

QTEST_GUILESS_MAIN(tst_UpdateParameterReader)
#include "tst_UpdateParameterReader.moc"
