// Reads the updater's command line and options files into the update parameters.
#pragma once

#include "updater/params/GlobalVars.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace wrenlift {

// What the reader shows; implemented by the wizard window.
class UpdateParameterSink
{
public:
    virtual ~UpdateParameterSink() = default;
    // Set the echo if empty, else append "\r\n" + text; called once per line of an options file, so it
    // must take time in proportion to the text added only.
    virtual void appendEcho(const QString& text) = 0;
    virtual QString echoText() const = 0;
    virtual void setEchoText(const QString& text) = 0;  // the help text in self-check mode
    virtual void showError(const QString& message) = 0; // the error page with this message
};

// What the reader asks of the platform; tests fill it by hand, the program takes
// defaultUpdateEnvironment().
struct UpdateEnvironment
{
    QString desktopFolder; // the user's Desktop folder, "" when the lookup failed
    QString programPath;   // full path of the running updater
    QString updateHost;    // host of the update server for the self-check
    std::function<QString(const QString& exePath)> readExeVersion; // "FileVersion" of a program file
};

class UpdateParameterReader
{
public:
    UpdateParameterReader(GlobalVars& vars, UpdateParameterSink& sink, UpdateEnvironment env);

    // Applies the arguments in order, then the store-folder default, then self-check mode (no arguments)
    // or the test for an installed version. Returns false when no version is known and the error page
    // says so: the welcome facts are then not to be filled.
    bool readAll(const QStringList& arguments);

    // Each takes the whole argument or options line, prefix included, as written.
    void ParseVersionParam(const QString& arg);
    void ParseURLParam(const QString& arg);
    void ParseNameParam(const QString& arg);
    void ParseStoreParam(const QString& arg);
    void ParseFileParam(const QString& arg);
    void ReadOptionsFile(const QString& arg);
    // The base64 line of the publisher's minisign ".pub" file. A value that is no such key is kept, so
    // that no download can pass unchecked, and reported.
    void ParseKeyParam(const QString& arg);

    // Options files are a few lines; a larger file is taken as a mistake rather than read.
    static constexpr qint64 maxOptionsFileBytes = 1024 * 1024;

    static QString helpText();
    // The information URL as shown: "http://" before XMLURL unless it starts with a scheme of its own.
    static QString informationUrlText(const QString& xmlUrl);

private:
    enum class Option
    {
        None,
        Version,
        Store,
        Name,
        File,
        Options,
        Url,
        Key
    };

    static Option optionOf(const QString& text, bool inOptionsFile);
    static QString valueOf(const QString& arg, Option option);
    bool applyStore(const QString& arg);
    bool applyKey(const QString& arg);
    bool applyLine(const QString& line);
    void setVersionFromFile(const QString& path, bool isProgram);

    GlobalVars& m_vars;
    UpdateParameterSink& m_sink;
    UpdateEnvironment m_env;
};

} // namespace wrenlift
