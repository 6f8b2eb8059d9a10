// PAD files in the shapes vendors publish, sloppy and hostile ones included.
// Covers updater/params/PadReader.cpp, updater/params/XmlTextRepair.cpp.
#include "updater/params/PadReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace wrenlift; // the updater's parameters and PAD reading

namespace {

// A PAD file of the common 1.x to 3.x shape; each part can be replaced.
struct Pad
{
    QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    QByteArray root = "XML_DIZ_INFO";
    QByteArray programInfo = R"(
   <Program_Name>Acme Backup</Program_Name>
   <Program_Version>2.5.1</Program_Version>
   <Program_Release_Month>3</Program_Release_Month>
   <Program_Release_Day>07</Program_Release_Day>
   <Program_Release_Year>2006</Program_Release_Year>
   <Program_Cost_Dollars>19.95</Program_Cost_Dollars>
   <File_Info>
      <Filename_Versioned>acmebackup251.exe</Filename_Versioned>
      <Filename_Previous>acmebackup250.exe</Filename_Previous>
      <File_Size_Bytes>5000000</File_Size_Bytes>
      <File_Size_K>1250</File_Size_K>
   </File_Info>)";
    QByteArray webInfo = R"(
   <Application_URLs>
      <Application_Info_URL>https://acme.example/backup</Application_Info_URL>
   </Application_URLs>
   <Download_URLs>
      <Primary_Download_URL>https://acme.example/dl/acmebackup251.exe</Primary_Download_URL>
      <Secondary_Download_URL>https://mirror.example/acmebackup251.zip</Secondary_Download_URL>
   </Download_URLs>)";
    QByteArray before = "<!-- made by a PAD editor -->\n";
    QByteArray doctype;

    QByteArray bytes() const
    {
        return declaration + "\n" + doctype + before + "<" + root + ">\n<MASTER_PAD_VERSION_INFO>" +
               "<MASTER_PAD_VERSION>3.10</MASTER_PAD_VERSION></MASTER_PAD_VERSION_INFO>\n<Program_Info>" +
               programInfo + "\n</Program_Info>\n<Web_Info>" + webInfo + "\n</Web_Info>\n</" + root + ">\n";
    }
    Pad& with(QByteArray Pad::*part, const QByteArray& from, const QByteArray& to)
    {
        QByteArray& text = this->*part;
        if (!text.contains(from))
            qFatal("fixture text not found: %s", from.constData());
        text.replace(from, to);
        return *this;
    }
};

QString describe(const PadReadResult& result)
{
    if (!result.info)
        return "error: " + result.error;
    const PadInfo& i = *result.info;
    return QStringList{i.programName,
                       i.programVersion,
                       i.releaseDate ? i.releaseDate->toString(Qt::ISODate) : QString("N/A"),
                       i.setupFileName,
                       i.fileSizeK,
                       i.infoUrl,
                       i.downloadUrl}
        .join(" | ");
}

const QString full =
    "Acme Backup | 2.5.1 | 2006-03-07 | acmebackup251.exe | 1250 | https://acme.example/backup | "
    "https://acme.example/dl/acmebackup251.exe";

} // namespace

class tst_PadReader : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void externalEntityIsNotRead();
    void entityBombs_data();
    void entityBombs();
    void readPadFile();
};

void tst_PadReader::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // the fields joined, or "error: " and the start of the message

    QTest::newRow("complete") << Pad().bytes() << full;
    QTest::newRow("root name not checked")
        << Pad().with(&Pad::root, "XML_DIZ_INFO", "Anything").bytes() << full;
    QTest::newRow("no declaration, no indentation, blank line first")
        << QByteArray("\n  ") + Pad().with(&Pad::declaration, Pad().declaration, "").bytes().simplified()
        << full;
    QTest::newRow("values wrapped in blanks and line breaks")
        << Pad()
               .with(&Pad::programInfo, "<Program_Version>2.5.1<", "<Program_Version>\n   2.5.1\n<")
               .with(&Pad::programInfo, "<Program_Name>Acme", "<Program_Name>  Acme")
               .with(&Pad::programInfo, ">acmebackup251.exe<", ">\r\n acmebackup251.exe \r\n<")
               .with(&Pad::webInfo, ">https://acme.example/backup<",
                     ">\n      https://acme.example/backup\n   <")
               .with(&Pad::webInfo, "<Primary_Download_URL>https", "<Primary_Download_URL>\n\thttps")
               .bytes()
        << full;
    QTest::newRow("PAD 4.0: no file names, name from the URL")
        << Pad()
               .with(&Pad::programInfo, "<Program_Name>", "<AppID>acme-backup</AppID><Program_Name>")
               .with(&Pad::programInfo, "<Filename_Versioned>acmebackup251.exe</Filename_Versioned>", "")
               .with(&Pad::programInfo, "<Filename_Previous>acmebackup250.exe</Filename_Previous>", "")
               .with(&Pad::webInfo, "/dl/acmebackup251.exe<", "/dl/Acme%20Backup%202.5.exe?from=pad<")
               .bytes()
        << "Acme Backup | 2.5.1 | 2006-03-07 | Acme Backup 2.5.exe | 1250 | https://acme.example/backup | "
           "https://acme.example/dl/Acme%20Backup%202.5.exe?from=pad";
    QTest::newRow("empty file name, URL without scheme")
        << Pad()
               .with(&Pad::programInfo, ">acmebackup251.exe<", "><")
               .with(&Pad::webInfo, "https://acme.example/dl/", "www.acme.example/dl/")
               .bytes()
        << "Acme Backup | 2.5.1 | 2006-03-07 | acmebackup251.exe | 1250 | https://acme.example/backup | "
           "www.acme.example/dl/acmebackup251.exe";
    QTest::newRow("empty and missing optional elements")
        << Pad()
               .with(&Pad::programInfo, "<File_Size_K>1250</File_Size_K>", "<File_Size_K />")
               .with(&Pad::programInfo, "<Program_Release_Day>07</Program_Release_Day>",
                     "<Program_Release_Day></Program_Release_Day>")
               .with(&Pad::programInfo, "<Program_Name>Acme Backup</Program_Name>", "")
               .with(&Pad::webInfo,
                     "<Application_Info_URL>https://acme.example/backup</Application_Info_URL>",
                     "<Application_Info_URL/>")
               .bytes()
        << " | 2.5.1 | N/A | acmebackup251.exe |  |  | https://acme.example/dl/acmebackup251.exe";
    QTest::newRow("no File_Info, no Application_URLs")
        << Pad()
               .with(&Pad::programInfo, Pad().programInfo.mid(Pad().programInfo.indexOf("<File_Info>")), "")
               .with(&Pad::webInfo, Pad().webInfo.left(Pad().webInfo.indexOf("<Download_URLs>")), "")
               .bytes()
        << "Acme Backup | 2.5.1 | 2006-03-07 | acmebackup251.exe |  |  | "
           "https://acme.example/dl/acmebackup251.exe";
    QTest::newRow("date that does not exist")
        << Pad().with(&Pad::programInfo, ">3</Program_Release_Month>", ">13</Program_Release_Month>").bytes()
        << QString(full).replace("2006-03-07", "N/A");
    QTest::newRow("date not numeric") << Pad().with(&Pad::programInfo, ">2006<", ">MMVI<").bytes()
                                      << QString(full).replace("2006-03-07", "N/A");
    QTest::newRow("bare ampersands, references kept")
        << Pad()
               .with(&Pad::programInfo, ">Acme Backup<", ">Acme & Sons &amp; Co &#252; &#xFC; &nbsp;&<")
               .with(&Pad::programInfo, "<Program_Cost_Dollars>",
                     "<Program_Category_Class>Security & Privacy::Encryption Tools</Program_Category_Class>"
                     "<Program_Cost_Dollars>")
               .bytes()
        << QString(full).replace("Acme Backup", "Acme & Sons & Co \u00FC \u00FC &nbsp;&");
    QTest::newRow("ampersands in comments and CDATA left alone")
        << Pad()
               .with(&Pad::before, "PAD editor", "PAD editor & friends")
               .with(&Pad::programInfo, ">Acme Backup<", "><![CDATA[Acme & Backup &amp;]]><")
               .bytes()
        << QString(full).replace("Acme Backup", "Acme & Backup &amp;");
    QTest::newRow("several download URLs: primary taken")
        << Pad()
               .with(&Pad::webInfo, "<Primary_Download_URL>",
                     "<Additional_Download_URL_1>https://other.example/a.msi</Additional_Download_URL_1>"
                     "<Primary_Download_URL>")
               .bytes()
        << full;
    QTest::newRow("first element of a name at every step")
        << Pad()
               .with(
                   &Pad::webInfo, "</Download_URLs>",
                   "<Primary_Download_URL>https://later.example/x.exe</Primary_Download_URL></Download_URLs>"
                   "<Download_URLs><Primary_Download_URL>https://third.example/y.exe</Primary_Download_URL>"
                   "</Download_URLs>")
               .bytes()
        << full;
    QTest::newRow("first Program_Info without a version")
        << Pad().bytes().replace("<Program_Info>", "<Program_Info></Program_Info><Program_Info>")
        << "error: The update information file gives no program version";
    QTest::newRow("names compare with case") << Pad().bytes().replace("Program_Info>", "PROGRAM_INFO>")
                                             << "error: The update information file gives no program version";
    QTest::newRow("windows-1252") << Pad()
                                         .with(&Pad::declaration, "UTF-8", "windows-1252")
                                         .with(&Pad::programInfo, ">Acme Backup<",
                                               ">M\xFC"
                                               "ller \x80 Backup<")
                                         .bytes()
                                  << QString(full).replace("Acme Backup", "M\u00FCller \u20AC Backup");
    QTest::newRow("ISO-8859-1") << Pad()
                                       .with(&Pad::declaration, "UTF-8", "ISO-8859-1")
                                       .with(&Pad::programInfo, ">Acme Backup<",
                                             ">Gr\xF6\xDF"
                                             "e<")
                                       .bytes()
                                << QString(full).replace("Acme Backup", "Gr\u00F6\u00DFe");
    QTest::newRow("UTF-8 declared, Latin-1 written")
        << Pad().with(&Pad::programInfo, ">Acme Backup<", ">M\xFCller<").bytes()
        << QString(full).replace("Acme Backup", "M\u00FCller");
    {
        const QString text = QString::fromUtf8(Pad()
                                                   .with(&Pad::declaration, "UTF-8", "UTF-16")
                                                   .with(&Pad::programInfo, ">Acme Backup<", ">\xE2\x82\xAC<")
                                                   .bytes());
        QByteArray utf16("\xFF\xFE");
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QTest::newRow("UTF-16 with byte-order mark")
            << utf16 << QString(full).replace("Acme Backup", "\u20AC");
    }
    QTest::newRow("UTF-8 mark with a broken sequence")
        << "\xEF\xBB\xBF" + Pad().with(&Pad::programInfo, ">Acme Backup<", ">M\xFCller<").bytes()
        << QString(full).replace("Acme Backup", "M\uFFFDller");
    QTest::newRow("unknown encoding")
        << Pad().with(&Pad::declaration, "UTF-8", "x-no-such-charset").bytes()
        << "error: The update information file uses an unknown character encoding (x-no-such-charset).";
    QTest::newRow("hostile file name with backslashes")
        << Pad().with(&Pad::programInfo, ">acmebackup251.exe<", ">..\\evil.exe<").bytes()
        << "error: The installer file name \"..\\evil.exe\" in the update information file is not a plain "
           "file name";
    QTest::newRow("hostile absolute file name")
        << Pad().with(&Pad::programInfo, ">acmebackup251.exe<", ">/etc/x<").bytes()
        << "error: The installer file name \"/etc/x\"";
    QTest::newRow("hostile name from the URL")
        << Pad()
               .with(&Pad::programInfo, "<Filename_Versioned>acmebackup251.exe</Filename_Versioned>", "")
               .with(&Pad::webInfo, "/dl/acmebackup251.exe<", "/dl/con.exe<")
               .bytes()
        << "error: The installer file name \"con.exe\"";
    QTest::newRow("URL ending in no file name")
        << Pad()
               .with(&Pad::programInfo, "<Filename_Versioned>acmebackup251.exe</Filename_Versioned>", "")
               .with(&Pad::webInfo, "/dl/acmebackup251.exe<", "/dl/<")
               .bytes()
        << "error: The update information file names no installer file";
    QTest::newRow("empty version") << Pad().with(&Pad::programInfo, ">2.5.1<", ">  <").bytes()
                                   << "error: The update information file gives no program version";
    QTest::newRow("missing download URL")
        << Pad().with(&Pad::webInfo, "Primary_Download_URL", "Primary_Download_Link").bytes()
        << "error: The update information file gives no download address";
    QTest::newRow("empty download URL")
        << Pad().with(&Pad::webInfo, ">https://acme.example/dl/acmebackup251.exe<", "><").bytes()
        << "error: The update information file gives no download address";
    QTest::newRow("not XML at all") << QByteArray("Sorry, this page has moved.\n")
                                    << "error: The update information file is not valid XML";
    QTest::newRow("empty file") << QByteArray() << "error: The update information file is not valid XML";
    QTest::newRow("web page instead")
        << QByteArray(
               "<!DOCTYPE html><html><head><title>Download</title></head><body><p>Get it<br></body></html>")
        << "error: The update information file is not valid XML";
    QTest::newRow("merge-conflict markers")
        << Pad()
               .with(&Pad::programInfo, "   <Program_Version>2.5.1</Program_Version>",
                     "<<<<<<< HEAD\n   <Program_Version>2.5.1</Program_Version>\n=======\n"
                     "   <Program_Version>2.5.0</Program_Version>\n>>>>>>> release")
               .bytes()
        << "error: The update information file is not valid XML";
    QTest::newRow("unfilled template")
        << Pad().with(&Pad::programInfo, ">2.5.1<", ">{0}<").bytes() << QString(full).replace("2.5.1", "{0}");
    QTest::newRow("too large")
        << Pad().with(&Pad::before, "\n", "\n" + QByteArray(maxPadFileBytes, ' ')).bytes()
        << "error: The update information file is too large";
}

void tst_PadReader::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const PadReadResult result = readPad(bytes);
    const QString actual = describe(result);
    if (expected.startsWith("error: "))
        QVERIFY2(actual.startsWith(expected), qPrintable(actual));
    else
        QCOMPARE(actual, expected);
    QCOMPARE(result.info.has_value(), result.error.isEmpty());
}

void tst_PadReader::externalEntityIsNotRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile secret(dir.filePath("secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("TOP-SECRET");
    secret.close();

    Pad pad;
    pad.doctype = "<!DOCTYPE XML_DIZ_INFO [<!ENTITY xxe SYSTEM \"file://" + secret.fileName().toUtf8() +
                  "\"><!ENTITY % remote SYSTEM \"file://" + secret.fileName().toUtf8() + "\"> %remote;]>\n";
    pad.with(&Pad::programInfo, ">Acme Backup<", ">Acme &xxe;Backup<");
    const PadReadResult result = readPad(pad.bytes());
    QVERIFY2(!describe(result).contains("TOP-SECRET"), qPrintable(describe(result)));
}

void tst_PadReader::entityBombs_data()
{
    QTest::addColumn<QByteArray>("doctype");
    QTest::addColumn<QByteArray>("name");

    QByteArray laughs = "<!DOCTYPE XML_DIZ_INFO [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
                  ("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]>\n";
    QTest::newRow("billion laughs") << laughs << QByteArray("&lol9;");

    const QByteArray big = "<!DOCTYPE XML_DIZ_INFO [<!ENTITY big \"" + QByteArray(4000, 'x') + "\">]>\n";
    QTest::newRow("many references to a large entity") << big << QByteArray("&big;").repeated(100000);
}

void tst_PadReader::entityBombs()
{
    QFETCH(QByteArray, doctype);
    QFETCH(QByteArray, name);

    Pad pad;
    pad.doctype = doctype;
    pad.with(&Pad::programInfo, ">Acme Backup<", ">" + name + "<");
    const PadReadResult result = readPad(pad.bytes());
    QVERIFY(!result.info);
    QVERIFY2(!result.error.isEmpty(), qPrintable(result.error));

    // A few references to a modest entity are fine.
    Pad friendly;
    friendly.doctype = "<!DOCTYPE XML_DIZ_INFO [<!ENTITY co \"Acme &amp; Co\">]>\n";
    friendly.with(&Pad::programInfo, ">Acme Backup<", ">&co; &co;<");
    QCOMPARE(describe(readPad(friendly.bytes())),
             QString(full).replace("Acme Backup", "Acme & Co Acme & Co"));
}

void tst_PadReader::readPadFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("QHZKWBTA.XML"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Pad().bytes());
    file.close();
    QCOMPARE(describe(::readPadFile(file.fileName())), full);

    QVERIFY(!::readPadFile(dir.filePath("missing.xml")).info);
    QVERIFY(QFile::link("/proc/self/mem", dir.filePath("mem.xml")));
    const PadReadResult unreadable = ::readPadFile(dir.filePath("mem.xml"));
    QVERIFY(!unreadable.info);
    QVERIFY(!unreadable.error.isEmpty());
}

QTEST_APPLESS_MAIN(tst_PadReader)
#include "tst_PadReader.moc"
