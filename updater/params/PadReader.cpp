/*
 * Turns the bytes of a PAD file into a PadInfo. readPad bounds the size, decodes the text and
 * escapes stray ampersands through XmlTextRepair. parseFields then walks the XML once with a stack
 * of Frames, copying the text of each listed field path into Values. Last, readPad trims the
 * values, builds the date and mirror list, and refuses files that lack the required parts;
 * readPadFile only reads the file and hands its bytes on.
 */
#include "updater/params/PadReader.h"

#include "updater/core/FileNameCheck.h"
#include "updater/params/XmlTextRepair.h"

#include <QFile>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <array>
#include <vector>

namespace wrenlift {

namespace {

// Each declared entity expands to at most the parser's limit, so this bounds the text they can add.
constexpr int maxDeclaredEntityReferences = 1024;
// A start tag at this depth ends the parse with a message, so a deeply nested file cannot grow the
// frame stack without end.
constexpr qsizetype maxDepth = 256;

// The enumerators must stay in the order of fieldPaths, since a Field indexes both that table and
// Values.
enum Field
{
    ProgramName,
    ProgramVersion,
    ReleaseMonth,
    ReleaseDay,
    ReleaseYear,
    FilenameVersioned,
    FileSizeK,
    InfoUrl,
    DownloadUrl,
    SecondaryUrl,
    AdditionalUrl1,
    AdditionalUrl2,
    AdditionalUrl3,
    AdditionalUrl4,
    FieldCount
};

// Paths from the root element, whose own name is not checked.
const std::array<QLatin1StringView, FieldCount> fieldPaths = {
    QLatin1StringView("Program_Info/Program_Name"),
    QLatin1StringView("Program_Info/Program_Version"),
    QLatin1StringView("Program_Info/Program_Release_Month"),
    QLatin1StringView("Program_Info/Program_Release_Day"),
    QLatin1StringView("Program_Info/Program_Release_Year"),
    QLatin1StringView("Program_Info/File_Info/Filename_Versioned"),
    QLatin1StringView("Program_Info/File_Info/File_Size_K"),
    QLatin1StringView("Web_Info/Application_URLs/Application_Info_URL"),
    QLatin1StringView("Web_Info/Download_URLs/Primary_Download_URL"),
    QLatin1StringView("Web_Info/Download_URLs/Secondary_Download_URL"),
    QLatin1StringView("Web_Info/Download_URLs/Additional_Download_URL_1"),
    QLatin1StringView("Web_Info/Download_URLs/Additional_Download_URL_2"),
    QLatin1StringView("Web_Info/Download_URLs/Additional_Download_URL_3"),
    QLatin1StringView("Web_Info/Download_URLs/Additional_Download_URL_4"),
};

// Compares the full slash-joined path with each entry of fieldPaths in turn and gives -1 when none
// matches.
int fieldOf(const QString& path)
{
    for (int field = 0; field < FieldCount; ++field) {
        if (path == fieldPaths[static_cast<std::size_t>(field)])
            return field;
    }
    return -1;
}

// An element on the way down. Only the first child of each name under a selected element is selected,
// so each field is read from the first element of its name at every step.
struct Frame
{
    // Slash-joined names below the root, e.g. "Program_Info/File_Info"; empty for the root itself.
    QString path;
    bool selected = false;
    // Index of the field this element supplies, or -1; only set on selected elements.
    int field = -1;
    // Names of the children already selected, so a second Program_Version under the same
    // Program_Info is skipped.
    QSet<QString> seenChildren;
};

using Values = std::array<std::optional<QString>, FieldCount>;

QString notWellFormed(const QXmlStreamReader& xml)
{
    return QStringLiteral("The update information file is not valid XML (line %1, column %2: %3).")
        .arg(xml.lineNumber())
        .arg(xml.columnNumber())
        .arg(xml.errorString());
}

// Fills values and returns nullopt, or returns the message for the error page. `collecting` is set
// at a field's start tag and cleared at that field's end tag, so all character data inside the
// field is appended to it.
std::optional<QString> parseFields(const QString& text, Values& values)
{
    QXmlStreamReader xml(text);
    std::vector<Frame> stack;
    int collecting = -1;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (static_cast<qsizetype>(stack.size()) >= maxDepth)
                return QStringLiteral("The update information file is nested too deeply to be a PAD file.");
            Frame frame;
            // The root is selected whatever its name and keeps an empty path, so its children's
            // paths start with their own names.
            if (stack.empty()) {
                frame.selected = true;
            } else {
                Frame& parent = stack.back();
                const QString name = xml.name().toString();
                frame.path = parent.path.isEmpty() ? name : parent.path + u'/' + name;
                if (parent.selected && !parent.seenChildren.contains(name)) {
                    parent.seenChildren.insert(name);
                    frame.selected = true;
                    frame.field = fieldOf(frame.path);
                }
            }
            if (frame.field >= 0) {
                // Starting from an empty string marks the field as present, so an element such as
                // an empty Program_Version gives "" rather than nullopt.
                values[static_cast<std::size_t>(frame.field)] = QString();
                collecting = frame.field;
            }
            stack.push_back(std::move(frame));
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.empty()) {
                if (stack.back().field >= 0)
                    collecting = -1;
                stack.pop_back();
            }
            break;
        // CDATA sections arrive as Characters too; several text events for one field are
        // concatenated.
        case QXmlStreamReader::Characters:
            if (collecting >= 0)
                *values[static_cast<std::size_t>(collecting)] += xml.text();
            break;
        default:
            break;
        }
    }
    // A document that stops before its root closes is an error too, so a truncated file fails here
    // even when every field was already read.
    if (xml.hasError())
        return notWellFormed(xml);
    return std::nullopt;
}

QString trimmedValue(const Values& values, Field field)
{
    const auto& value = values[static_cast<std::size_t>(field)];
    return value ? value->trimmed() : QString();
}

// Each part must parse as a base-10 integer after trimming, and together they must form a valid
// date: month 2 with day 30 gives nullopt.
std::optional<QDate> releaseDateOf(const Values& values)
{
    bool okYear = false, okMonth = false, okDay = false;
    const int year = trimmedValue(values, ReleaseYear).toInt(&okYear, 10);
    const int month = trimmedValue(values, ReleaseMonth).toInt(&okMonth, 10);
    const int day = trimmedValue(values, ReleaseDay).toInt(&okDay, 10);
    if (!okYear || !okMonth || !okDay)
        return std::nullopt;
    const QDate date(year, month, day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

PadReadResult failure(const QString& message)
{
    return PadReadResult{std::nullopt, message};
}

} // namespace

PadReadResult readPad(const QByteArray& bytes)
{
    // readPadFile hands over one byte more than this limit, so an oversize file is caught here
    // rather than cut short and parsed.
    if (bytes.size() > maxPadFileBytes)
        return failure(QStringLiteral("The update information file is too large to be a PAD file."));
    QString unknownEncoding;
    // When decoding fails, the text decode leaves in unknownEncoding goes into the message.
    const auto decoded = XmlTextRepair::decode(bytes, unknownEncoding);
    if (!decoded)
        return failure(QStringLiteral("The update information file uses an unknown character encoding (%1).")
                           .arg(unknownEncoding));
    int entityReferences = 0;
    const QString text = XmlTextRepair::escapeBareAmpersands(*decoded, entityReferences);
    if (entityReferences > maxDeclaredEntityReferences)
        return failure(QStringLiteral("The update information file uses too many entity references."));

    Values values;
    if (const auto error = parseFields(text, values))
        return failure(*error);

    PadInfo info;
    info.programName = trimmedValue(values, ProgramName);
    info.programVersion = trimmedValue(values, ProgramVersion);
    info.releaseDate = releaseDateOf(values);
    info.fileSizeK = trimmedValue(values, FileSizeK);
    info.infoUrl = trimmedValue(values, InfoUrl);
    info.downloadUrl = trimmedValue(values, DownloadUrl);
    // Mirrors are kept in this order, each once, and never one equal to the primary address;
    // equality is exact text after trimming, so addresses that differ only in case both stay.
    for (const Field mirror :
         {SecondaryUrl, AdditionalUrl1, AdditionalUrl2, AdditionalUrl3, AdditionalUrl4}) {
        const QString url = trimmedValue(values, mirror);
        if (!url.isEmpty() && url != info.downloadUrl && !info.mirrorUrls.contains(url))
            info.mirrorUrls << url;
    }
    if (info.programVersion.isEmpty())
        return failure(QStringLiteral("The update information file gives no program version "
                                      "(Program_Info/Program_Version is missing or empty)."));
    if (info.downloadUrl.isEmpty())
        return failure(QStringLiteral("The update information file gives no download address "
                                      "(Web_Info/Download_URLs/Primary_Download_URL is missing or empty)."));

    info.setupFileName = trimmedValue(values, FilenameVersioned);
    // Without Filename_Versioned the name is the decoded last path segment of the primary address:
    // ".../setup%20v2.exe" gives "setup v2.exe", while an address ending in '/' gives "" and
    // fails.
    if (info.setupFileName.isEmpty()) {
        info.setupFileName = QUrl(info.downloadUrl).fileName(QUrl::FullyDecoded);
        if (info.setupFileName.isEmpty())
            return failure(QStringLiteral("The update information file names no installer file, and its "
                                          "download address %1 ends in no file name.")
                               .arg(info.downloadUrl));
    }
    // isPlainFileName decides for a name from either source; a refused name ends the read with a
    // failure.
    if (!isPlainFileName(info.setupFileName.toStdString()))
        return failure(QStringLiteral("The installer file name \"%1\" in the update information file is not "
                                      "a plain file name; it is not downloaded.")
                           .arg(info.setupFileName));
    return PadReadResult{std::move(info), QString()};
}

PadReadResult readPadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("The update information file could not be opened."));
    // Reading at most one byte past the limit bounds memory for any file size and still lets
    // readPad see that the file is too large.
    const QByteArray bytes = file.read(maxPadFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(QStringLiteral("The update information file could not be read."));
    return readPad(bytes);
}

} // namespace wrenlift
