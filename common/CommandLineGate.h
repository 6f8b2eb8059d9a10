// The part of a windowed program's command line that is answered on the terminal before any window
// system is touched: --help and --version (so they work without a display, e.g. over ssh) and a usage
// error for an option of ours that does not exist. Everything else goes on to the program.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qvx {

struct ProgramUsage
{
    QString program;  // "qvx", as in "qvx 1.5.0.25"
    QString version;  // "1.5.0.25"
    QString synopsis; // "[options] [folder]", after "Usage: qvx "
    QString help;     // the text below the synopsis: what the program does, its options and arguments
    // Whether -h, -? and -v count as --help and --version. A program whose own options begin with
    // one dash (Wrenlift's -URL:...) leaves every single-dash argument to itself.
    bool shortOptions = true;
};

struct EarlyAnswer
{
    int exitCode = 0; // 0 after help or version, 2 after a usage error
    QString out;      // for standard output
    QString err;      // for standard error
};

// The answer when the arguments (without the program's own name) end the program at once; nothing
// when the program should start. Arguments after "--" are never options.
std::optional<EarlyAnswer> answerEarly(const QStringList& arguments, const ProgramUsage& usage);

// The arguments of main() as text, without the program's name.
QStringList argumentsOf(int argc, char** argv);

// Writes the answer to standard output and standard error and returns its exit code.
int deliver(const EarlyAnswer& answer);

} // namespace qvx
