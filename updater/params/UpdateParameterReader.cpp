/*
 * Reads the updater's parameters from the command line and from options files into GlobalVars.
 * readAll echoes each argument to the sink, matches its prefix through optionOf and passes it to a
 * Parse method, which strips the prefix with valueOf and stores the value. -OPTIONS: reads a file
 * whose lines go through applyLine in the same way. After the arguments the store folder falls
 * back to the desktop; with no arguments the updater checks itself. Errors go to the sink's
 * showError.
 */
#include "updater/params/UpdateParameterReader.h"

#include "common/base/WebAddress.h"
#include "updater/params/PathRules.h"
#include "updater/params/TextLineReader.h"
#include "updater/signing/MinisignVerifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace wrenlift {

namespace {

// Prefixes compare with ASCII letters folded only, so that no other script's case rules make a match.
bool startsWithAsciiFolded(const QString& text, QLatin1StringView prefix)
{
    // Only a to z are folded to upper case, so "-url:" matches "-URL:" while a non-ASCII letter
    // never does; the prefixes are all upper case.
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t c = text.at(i).unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<char16_t>(prefix.at(i).unicode()))
            return false;
    }
    return true;
}

bool endsWithSeparator(const QString& path)
{
    return !path.isEmpty() && PathRules::isFolderSeparator(path.back());
}

} // namespace

UpdateParameterReader::UpdateParameterReader(GlobalVars& vars, UpdateParameterSink& sink,
                                             UpdateEnvironment env)
    : m_vars(vars), m_sink(sink), m_env(std::move(env))
{
}

// Returns the first option whose prefix the text starts with, or None. The options-file table has
// no -OPTIONS:, so a line naming another options file is skipped and files never nest.
UpdateParameterReader::Option UpdateParameterReader::optionOf(const QString& text, bool inOptionsFile)
{
    // The order decides; an options file honours every option but -OPTIONS: itself.
    static const std::pair<QLatin1StringView, Option> commandLine[] = {
        {QLatin1StringView("-VERSION:"), Option::Version}, {QLatin1StringView("-STORE:"), Option::Store},
        {QLatin1StringView("-NAME:"), Option::Name},       {QLatin1StringView("-FILE:"), Option::File},
        {QLatin1StringView("-OPTIONS:"), Option::Options}, {QLatin1StringView("-URL:"), Option::Url},
        {QLatin1StringView("-KEY:"), Option::Key}};
    static const std::pair<QLatin1StringView, Option> optionsFile[] = {
        {QLatin1StringView("-VERSION:"), Option::Version}, {QLatin1StringView("-STORE:"), Option::Store},
        {QLatin1StringView("-FILE:"), Option::File},       {QLatin1StringView("-NAME:"), Option::Name},
        {QLatin1StringView("-URL:"), Option::Url},         {QLatin1StringView("-KEY:"), Option::Key}};
    if (inOptionsFile) {
        for (const auto& [prefix, option] : optionsFile) {
            if (startsWithAsciiFolded(text, prefix))
                return option;
        }
        return Option::None;
    }
    for (const auto& [prefix, option] : commandLine) {
        if (startsWithAsciiFolded(text, prefix))
            return option;
    }
    return Option::None;
}

// prefixLength is the length of the option's prefix, e.g. 7 for "-STORE:"; None keeps 0 and
// returns the whole text without quotes.
QString UpdateParameterReader::valueOf(const QString& arg, Option option)
{
    qsizetype prefixLength = 0;
    switch (option) {
    case Option::Version:
    case Option::Options:
        prefixLength = 9;
        break;
    case Option::Url:
    case Option::Key:
        prefixLength = 5;
        break;
    case Option::Name:
    case Option::File:
        prefixLength = 6;
        break;
    case Option::Store:
        prefixLength = 7;
        break;
    case Option::None:
        break;
    }
    // Quotes go first, wherever they stand; the value is what follows the prefix, untrimmed.
    QString text = arg;
    text.remove(u'"');
    // For -STORE:"C:\My Files" the quotes go, leaving -STORE:C:\My Files, and mid(7) gives C:\My
    // Files.
    return text.mid(prefixLength);
}

// Returns false only when arguments were given but no installed version came out of them; an
// unknown argument is echoed and otherwise skipped.
bool UpdateParameterReader::readAll(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        m_sink.appendEcho(argument);
        switch (optionOf(argument, false)) {
        case Option::Version:
            ParseVersionParam(argument);
            break;
        case Option::Store:
            ParseStoreParam(argument);
            break;
        case Option::Name:
            ParseNameParam(argument);
            break;
        case Option::File:
            ParseFileParam(argument);
            break;
        case Option::Options:
            m_sink.appendEcho(QString()); // the file's lines follow after one empty line
            ReadOptionsFile(argument);
            break;
        case Option::Url:
            ParseURLParam(argument);
            break;
        case Option::Key:
            ParseKeyParam(argument);
            break;
        case Option::None:
            break;
        }
    }

    // The desktop is the fallback store folder and gets a trailing separator like a -STORE: value,
    // but unlike -STORE: it is not created here.
    if (m_vars.StoreFolder.isEmpty() && !m_env.desktopFolder.isEmpty()) {
        m_vars.StoreFolder = m_env.desktopFolder;
        if (!endsWithSeparator(m_vars.StoreFolder))
            m_vars.StoreFolder += PathRules::nativeSeparator();
    }

    // With no arguments the help text replaces the echo and the updater checks itself: its own
    // file gives the installed version and the build's update host gives the PAD address.
    if (arguments.isEmpty()) {
        m_sink.setEchoText(helpText());
        m_vars.VersionFile = m_env.programPath;
        setVersionFromFile(m_env.programPath, true);
        m_vars.XMLURL = m_env.updateHost + QStringLiteral("/xml/wrenlift.xml");
        m_vars.ProgramName = QStringLiteral("Wrenlift");
        return true;
    }
    // An empty -VERSION:, a -FILE: that yields no version, or no version option at all ends here.
    if (m_vars.InstalledVersion.isEmpty()) {
        m_sink.showError(QStringLiteral("Version is not available."));
        return false;
    }
    return true;
}

void UpdateParameterReader::ParseVersionParam(const QString& arg)
{
    m_vars.InstalledVersion = valueOf(arg, Option::Version);
}

void UpdateParameterReader::ParseURLParam(const QString& arg)
{
    m_vars.XMLURL = valueOf(arg, Option::Url);
}

void UpdateParameterReader::ParseNameParam(const QString& arg)
{
    m_vars.ProgramName = valueOf(arg, Option::Name);
}

void UpdateParameterReader::ParseStoreParam(const QString& arg)
{
    if (!applyStore(arg))
        m_sink.showError(QStringLiteral("The store folder given with -STORE: is empty."));
}

bool UpdateParameterReader::applyStore(const QString& arg)
{
    // The value is stored even when empty, so an empty -STORE: clears an earlier store folder and
    // leaves readAll to fill in the desktop.
    m_vars.StoreFolder = valueOf(arg, Option::Store);
    if (m_vars.StoreFolder.isEmpty())
        return false; // no folder to create; the caller reports it in its own way
    if (!endsWithSeparator(m_vars.StoreFolder))
        m_vars.StoreFolder += PathRules::nativeSeparator();
    // A folder that cannot be created shows up when the download cannot be stored.
    QDir().mkpath(m_vars.StoreFolder);
    return true;
}

void UpdateParameterReader::ParseKeyParam(const QString& arg)
{
    if (!applyKey(arg))
        m_sink.showError(
            QStringLiteral("The publisher's key given with -KEY: is not a minisign public key."));
}

bool UpdateParameterReader::applyKey(const QString& arg)
{
    // The key text is kept even when parsePublicKey refuses it; only the return value reports the
    // refusal.
    m_vars.PublisherKey = valueOf(arg, Option::Key);
    return wrenlift::parsePublicKey(m_vars.PublisherKey.toStdString()).has_value();
}

void UpdateParameterReader::ParseFileParam(const QString& arg)
{
    // A name without '/' (or '\' on Windows) is joined to OptionsFolder, which stays "" until an
    // options file has been named.
    m_vars.VersionFile = valueOf(arg, Option::File);
    // A bare file name is taken from the folder of the options file read last, if any.
    if (std::none_of(arg.begin(), arg.end(), PathRules::isFolderSeparator))
        m_vars.VersionFile = m_vars.OptionsFolder + m_vars.VersionFile;
    setVersionFromFile(m_vars.VersionFile, false);
}

void UpdateParameterReader::setVersionFromFile(const QString& path, bool isProgram)
{
    // An extension counts only when its dot lies in the last path part: on Windows C:\tools.v2\run
    // has none, and setup.Exe gives ".EXE" after toUpper.
    qsizetype nameStart = path.size();
    while (nameStart > 0 && !PathRules::isFolderSeparator(path.at(nameStart - 1)))
        --nameStart;
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString extension = dot >= nameStart ? path.mid(dot).toUpper() : QString();

    // The updater's own file carries its version even where programs have no ".exe".
    if (isProgram || extension == QLatin1StringView(".EXE")) {
        // A missing .exe file, or an environment without readExeVersion, clears the installed
        // version rather than keeping an earlier one.
        const bool readable = isProgram || QFileInfo(path).isFile();
        m_vars.InstalledVersion = readable && m_env.readExeVersion ? m_env.readExeVersion(path) : QString();
        return;
    }
    // Any other extension leaves InstalledVersion as it was.
    if (extension != QLatin1StringView(".TXT"))
        return;
    m_vars.InstalledVersion.clear();
    // Opening a FIFO or a device would wait for a writer, or read for ever: only files are read.
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    TextLineReader lines(file);
    // Only the first line counts, untrimmed; an empty file or a failed read leaves the version
    // cleared.
    if (const auto first = lines.next())
        m_vars.InstalledVersion = *first;
}

void UpdateParameterReader::ReadOptionsFile(const QString& arg)
{
    const QString path = valueOf(arg, Option::Options);

    // The folder part ends after the last separator, or after a drive colon on Windows:
    // D:\cfg\opts.txt gives D:\cfg\, and a bare opts.txt gives "".
    qsizetype folderEnd = path.size();
    while (folderEnd > 0 && !PathRules::isFolderSeparator(path.at(folderEnd - 1)) &&
           !(PathRules::windowsPaths() && path.at(folderEnd - 1) == u':'))
        --folderEnd;
    m_vars.OptionsFolder = path.left(folderEnd);
    if (!m_vars.OptionsFolder.isEmpty() && !endsWithSeparator(m_vars.OptionsFolder))
        m_vars.OptionsFolder += PathRules::nativeSeparator();

    // OptionsFolder is already set, so a later bare -FILE: name uses it even when this file is
    // missing.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        m_sink.showError(QStringLiteral("File %1 not found.").arg(path));
        return;
    }

    // A FIFO, a device or a file far larger than any list of options is refused before it is opened:
    // opening a FIFO would wait for a writer before any window appears. Where the system or the size
    // is the reason, it follows the message on a line of its own.
    const QString tooLarge =
        QStringLiteral("The file is larger than %1 bytes, too large for options.").arg(maxOptionsFileBytes);
    QString why;
    QFile file(path);
    bool ok = false;
    if (!info.isFile())
        why = QStringLiteral("It is not a regular file.");
    else if (info.size() > maxOptionsFileBytes)
        why = tooLarge;
    else if (!file.open(QIODevice::ReadOnly))
        why = file.errorString();
    else
        ok = true;
    if (ok) {
        TextLineReader lines(file);
        // taken adds each line's length in UTF-16 units plus one for its end, an estimate of the
        // bytes read, to notice a file that grew after its size was checked.
        qint64 taken = 0;
        while (const auto line = lines.next()) {
            taken += line->size() + 1;
            if (taken > maxOptionsFileBytes) { // grown since it was looked at
                why = tooLarge;
                ok = false;
                break;
            }
            m_sink.appendEcho(*line);
            // A line that applyLine refuses, such as an empty -STORE: or a bad -KEY:, stops the
            // reading; lines already applied stay applied, and the message carries no reason.
            if (!applyLine(*line)) {
                ok = false;
                break;
            }
        }
        // A line longer than TextLineReader allows ends the loop as a failure too, reported with
        // the file's error text.
        if (ok && lines.failed()) {
            why = file.errorString();
            ok = false;
        }
    }
    if (!ok) {
        const QString message = QStringLiteral("Error reading options from %1.").arg(path);
        m_sink.showError(why.isEmpty() ? message : message + QLatin1Char('\n') + why);
    }
}

bool UpdateParameterReader::applyLine(const QString& line)
{
    // Unlike the command line, a store or key that fails returns false so ReadOptionsFile stops;
    // other options always return true.
    switch (optionOf(line, true)) {
    case Option::Version:
        ParseVersionParam(line);
        return true;
    case Option::Store:
        return applyStore(line);
    case Option::File:
        ParseFileParam(line);
        return true;
    case Option::Name:
        ParseNameParam(line);
        return true;
    case Option::Url:
        ParseURLParam(line);
        return true;
    case Option::Key:
        return applyKey(line);
    // optionOf never gives Options for a line from an options file; None covers blank and unknown
    // lines.
    case Option::Options:
    case Option::None:
        return true;
    }
    return true;
}

// The lines are joined with CR LF, including the empty ones that separate the sections.
QString UpdateParameterReader::helpText()
{
    return QStringList{
        QStringLiteral("No parameters provided. Wrenlift will check for an update of itself."),
        QString(),
        QStringLiteral("Wrenlift parameters:"),
        QString(),
        QStringLiteral("-URL:\"xxxxxxxx\" URL of PAD XML file"),
        QStringLiteral("-VERSION:\"xxxxxxxx\" Installed version"),
        QStringLiteral("-FILE:\"xxxxxxxx\" determines version from specified file"),
        QStringLiteral("-OPTIONS:\"xxxxxxxx\" contains list of parameters as above"),
        QStringLiteral("-NAME:\"xxxxxxxx\" name of application to update"),
    }
        .join(QStringLiteral("\r\n"));
}

// Shows the PAD address as withAssumedScheme gives it; XMLURL is usually written without a scheme.
QString UpdateParameterReader::informationUrlText(const QString& xmlUrl)
{
    return qvx::withAssumedScheme(xmlUrl);
}

} // namespace wrenlift
