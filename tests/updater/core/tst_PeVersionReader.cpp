// The version reader on real PE files built by make-fixtures.sh, and on broken and hostile copies of them.
#include "PeVersionReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const QString fixtures = QStringLiteral(WRENLIFT_PE_FIXTURES);

QByteArray fixture(const QString& name)
{
    QFile file(fixtures + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

std::string versionOf(const QByteArray& image)
{
    return readPeFileVersionFromBytes(std::span(reinterpret_cast<const unsigned char*>(image.constData()),
                                                static_cast<std::size_t>(image.size())));
}

quint32 u32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + at,
                4); // the tests run on little-endian machines, as PE files are
    return value;
}

quint16 u16(const QByteArray& bytes, qsizetype at)
{
    quint16 value = 0;
    std::memcpy(&value, bytes.constData() + at, 2);
    return value;
}

void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

void put16(QByteArray& bytes, qsizetype at, quint16 value)
{
    std::memcpy(bytes.data() + at, &value, 2);
}

qsizetype utf16Offset(const QByteArray& bytes, const char* ascii)
{
    QByteArray pattern;
    for (const char* c = ascii; *c != 0; ++c)
        pattern.append(*c).append('\0');
    return bytes.indexOf(pattern);
}

// Where the interesting structures of a fixture lie, found the plain way for patching.
struct Layout
{
    qsizetype peHeader;
    qsizetype optionalHeader;
    qsizetype sectionTable;
    qsizetype resourceRoot; // file offset of the resource directory root
    qsizetype versionBlock; // file offset of VS_VERSIONINFO
};

Layout layoutOf(const QByteArray& image)
{
    Layout layout{};
    layout.peHeader = u32(image, 0x3C);
    layout.optionalHeader = layout.peHeader + 24;
    layout.sectionTable = layout.optionalHeader + u16(image, layout.peHeader + 20);
    const quint32 resourceRva = u32(image, layout.optionalHeader + 112 + 2 * 8);
    for (int i = 0; i < u16(image, layout.peHeader + 6); ++i) {
        const qsizetype section = layout.sectionTable + i * 40;
        const quint32 va = u32(image, section + 12);
        if (resourceRva >= va && resourceRva < va + u32(image, section + 16))
            layout.resourceRoot = u32(image, section + 20) + (resourceRva - va);
    }
    layout.versionBlock = utf16Offset(image, "VS_VERSION_INFO") - 6;
    return layout;
}

// The first entry of the root directory, which the fixtures give to the version resource type.
qsizetype firstRootEntry(const Layout& layout)
{
    return layout.resourceRoot + 16;
}

} // namespace

class tst_PeVersionReader : public QObject
{
    Q_OBJECT

private slots:
    void realFiles_data();
    void realFiles();
    void pe32Layout();
    void missingAndUnreadableFiles();
    void truncatedFiles();
    void hostileHeaders_data();
    void hostileHeaders();
    void randomDamageInResources();
};

void tst_PeVersionReader::realFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");

    // The translation table lists English first while the German table comes first in the file.
    QTest::newRow("first translation listed") << "two-translations.exe"
                                              << "1.2.3.4";
    QTest::newRow("no translation: first table, UTF-16 to UTF-8")
        << "no-translation.exe" << QString::fromUtf8("2.0 \u03B2\u00DF");
}

void tst_PeVersionReader::realFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, version);

    QCOMPARE(QString::fromStdString(readPeFileVersion((fixtures + u'/' + name).toStdString())), version);
    QCOMPARE(QString::fromStdString(versionOf(fixture(name))), version);
}

void tst_PeVersionReader::pe32Layout()
{
    // Rewrite the PE32+ optional header as a 32-bit one: its data directories sit 16 bytes earlier.
    QByteArray image = fixture("two-translations.exe");
    const Layout layout = layoutOf(image);
    const qsizetype optional = layout.optionalHeader;
    put16(image, optional, 0x10B);
    put32(image, optional + 92, u32(image, optional + 108));
    const QByteArray directories = image.mid(optional + 112, 16 * 8);
    image.replace(optional + 96, directories.size(), directories);
    QCOMPARE(versionOf(image), "1.2.3.4");
}

void tst_PeVersionReader::missingAndUnreadableFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.path() + u'/';
    QVERIFY(QFile::link(base + "nowhere.exe", base + "dangling.exe"));
    QVERIFY(QFile::link("/proc/self/mem", base + "mem.exe"));
    QFile empty(base + "empty.exe");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile text(base + "text.exe");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("MZ this is no program at all\n");
    text.close();

    for (const char* name : {"missing.exe", "dangling.exe", "mem.exe", "empty.exe", "text.exe", ""})
        QCOMPARE(readPeFileVersion((base + name).toStdString()), "");
}

void tst_PeVersionReader::truncatedFiles()
{
    const QByteArray image = fixture("two-translations.exe");
    // Every cut before the translation table ends inside the version resource or earlier.
    const qsizetype lastNeeded = utf16Offset(image, "Translation");
    QVERIFY(lastNeeded > 0);
    for (qsizetype cut = 0; cut < image.size(); ++cut) {
        const std::string version = versionOf(image.left(cut));
        if (cut <= lastNeeded)
            QVERIFY2(version.empty(), qPrintable(QString("cut at %1").arg(cut)));
        else
            QVERIFY2(version.empty() || version == "1.2.3.4", qPrintable(QString("cut at %1").arg(cut)));
    }

    // The same through a real file whose end falls inside the resource.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile cutFile(dir.filePath("cut.exe"));
    QVERIFY(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(image.left(lastNeeded));
    cutFile.close();
    QCOMPARE(readPeFileVersion(cutFile.fileName().toStdString()), "");
}

void tst_PeVersionReader::hostileHeaders_data()
{
    QTest::addColumn<QByteArray>("image");

    const QByteArray good = fixture("two-translations.exe");
    const Layout layout = layoutOf(good);
    QVERIFY(layout.resourceRoot > 0 && layout.versionBlock > 0);
    const auto patched = [&](auto change) {
        QByteArray copy = good;
        change(copy);
        return copy;
    };

    QTest::newRow("no MZ") << patched([](QByteArray& b) { b[0] = 'Z'; });
    QTest::newRow("PE header past the end") << patched([](QByteArray& b) { put32(b, 0x3C, 0xFFFFFFF0U); });
    QTest::newRow("PE header at the DOS header") << patched([](QByteArray& b) { put32(b, 0x3C, 0); });
    QTest::newRow("unknown optional header")
        << patched([&](QByteArray& b) { put16(b, layout.optionalHeader, 0x107); });
    QTest::newRow("optional header too short for resources")
        << patched([&](QByteArray& b) { put16(b, layout.peHeader + 20, 112); });
    QTest::newRow("too few data directories")
        << patched([&](QByteArray& b) { put32(b, layout.optionalHeader + 108, 2); });
    QTest::newRow("no resource directory")
        << patched([&](QByteArray& b) { put32(b, layout.optionalHeader + 112 + 16, 0); });
    QTest::newRow("resource directory outside every section")
        << patched([&](QByteArray& b) { put32(b, layout.optionalHeader + 112 + 16, 0x7FFFFFF0U); });
    QTest::newRow("section table past the end")
        << patched([&](QByteArray& b) { put16(b, layout.peHeader + 6, 0xFFFF); });
    QTest::newRow("section data past the end") << patched([&](QByteArray& b) {
        for (int i = 0; i < u16(b, layout.peHeader + 6); ++i)
            put32(b, layout.sectionTable + i * 40 + 20, 0xFFFFFF00U);
    });
    QTest::newRow("huge entry counts") << patched([&](QByteArray& b) {
        put16(b, layout.resourceRoot + 12, 0xFFFF);
        put16(b, layout.resourceRoot + 14, 0xFFFF);
    });
    QTest::newRow("no version type") << patched([&](QByteArray& b) { put32(b, firstRootEntry(layout), 3); });
    QTest::newRow("version type is no directory")
        << patched([&](QByteArray& b) { put32(b, firstRootEntry(layout) + 4, 0x10); });
    QTest::newRow("version type loops to the root")
        << patched([&](QByteArray& b) { put32(b, firstRootEntry(layout) + 4, 0x80000000U); });
    QTest::newRow("directory offset past the end")
        << patched([&](QByteArray& b) { put32(b, firstRootEntry(layout) + 4, 0xFFFFFFF0U); });
    QTest::newRow("root wLength past the resource")
        << patched([&](QByteArray& b) { put16(b, layout.versionBlock, 0xFFFF); });
    QTest::newRow("root wLength too small")
        << patched([&](QByteArray& b) { put16(b, layout.versionBlock, 4); });
    QTest::newRow("wrong root key") << patched([&](QByteArray& b) { b[layout.versionBlock + 6] = 'X'; });
    QTest::newRow("key without end") << patched(
        [&](QByteArray& b) { put16(b, layout.versionBlock, 6 + 2 * 4); });
    QTest::newRow("zero-length child ends the list")
        << patched([&](QByteArray& b) { put16(b, utf16Offset(b, "StringFileInfo") - 6, 0); });
    QTest::newRow("translation without matching table")
        << patched([&](QByteArray& b) { put16(b, utf16Offset(b, "Translation") + 24 + 2, 1252); });
}

void tst_PeVersionReader::hostileHeaders()
{
    QFETCH(QByteArray, image);
    QCOMPARE(versionOf(image), "");
}

void tst_PeVersionReader::randomDamageInResources()
{
    // Scribbling over the resource area must never crash nor read outside the image (run under the
    // sanitizer build to see the latter); the reader either finds a text or gives up.
    const QByteArray good = fixture("two-translations.exe");
    const Layout layout = layoutOf(good);
    QRandomGenerator random(20240611);
    for (int round = 0; round < 3000; ++round) {
        QByteArray image = good;
        const int changes = 1 + random.bounded(4);
        for (int i = 0; i < changes; ++i) {
            const auto at = layout.resourceRoot + random.bounded(image.size() - layout.resourceRoot);
            image[at] = static_cast<char>(random.bounded(256));
        }
        const std::string version = versionOf(image);
        QVERIFY(version.size() < 0x10000);
    }
}

QTEST_APPLESS_MAIN(tst_PeVersionReader)
#include "tst_PeVersionReader.moc"
