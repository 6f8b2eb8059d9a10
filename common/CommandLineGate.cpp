/*
 * Decides from the raw arguments whether the program should answer and end before any window
 * system starts, then writes that answer. answerEarly walks the arguments up to "--" and stops at
 * the first that is --help, --version, their short forms or any other long option, turning it into
 * an EarlyAnswer with an exit code and texts for standard output and standard error. deliver
 * prints those texts and returns the code, and argumentsOf turns main's argv into the list
 * answerEarly takes.
 */
#include "common/CommandLineGate.h"

#include <cstdio>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qvx {

namespace {

// Empty text writes nothing; flushing at once keeps standard output and standard error in order on
// a terminal.
void write(std::FILE* stream, const QString& text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString usageLine(const ProgramUsage& usage)
{
    return QStringLiteral("Usage: %1 %2\n").arg(usage.program, usage.synopsis);
}

} // namespace

std::optional<EarlyAnswer> answerEarly(const QStringList& arguments, const ProgramUsage& usage)
{
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        const bool isLong = argument.startsWith(QLatin1String("--"));
        const bool isShort = usage.shortOptions && !isLong && argument.startsWith(QLatin1Char('-'));
        // A long option's name ends at "=", so "--help=x" counts as --help; a short one keeps
        // everything after the dash, so "-hv" is neither -h nor -v.
        const QString name = isLong ? argument.mid(2).section(QLatin1Char('='), 0, 0) : argument.mid(1);
        if ((isLong && (name == QLatin1String("help") || name == QLatin1String("help-all"))) ||
            (isShort && (name == QLatin1String("h") || name == QLatin1String("?"))))
            return EarlyAnswer{0, usageLine(usage) + usage.help, {}};
        if ((isLong && name == QLatin1String("version")) || (isShort && name == QLatin1String("v")))
            return EarlyAnswer{0, QStringLiteral("%1 %2\n").arg(usage.program, usage.version), {}};
        // Every long option other than help and version ends the program: with program "qvx",
        // "--foo" gives exit code 2 and "qvx: unknown option '--foo'", followed by the usage line
        // and the --help hint.
        if (isLong) {
            return EarlyAnswer{2,
                               {},
                               QStringLiteral("%1: unknown option '%2'\n%3Try '%1 --help' for more.\n")
                                   .arg(usage.program, argument, usageLine(usage))};
        }
    }
    return std::nullopt;
}

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int deliver(const EarlyAnswer& answer)
{
#ifdef Q_OS_WIN
    // A windowed program has no console of its own: the answer goes to the one it was started from.
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::FILE* stream = nullptr;
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
    }
#endif
    // Standard output before standard error; write skips whichever text is empty.
    write(stdout, answer.out);
    write(stderr, answer.err);
    return answer.exitCode;
}

} // namespace qvx
