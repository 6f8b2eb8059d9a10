// One scan run from the console.
#include "validator/cli/ConsoleScan.h"

#include "validator/cli/Console.h"
#include "validator/report/FindingJson.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace qvx::cli {

namespace {

// A few refreshes a second read smoothly and cost nothing measurable.
constexpr std::chrono::milliseconds RefreshInterval{250};
// How often the stop request is looked at while nothing else happens: a Ctrl+C is seen within a
// tenth of a second. Each look costs two system calls: looking every 20 ms made 100 calls a second
// for nothing.
constexpr std::chrono::milliseconds StopPoll{100};

} // namespace

bool ConsoleScan::run(const std::filesystem::path& root)
{
    m_state = ScanState{};
    m_summary = report::ScanSummary{};
    m_foldersFound = 0;
    m_reading = false;
    if (!m_engine.start(root, m_settings.scan))
        return false;
    m_nextCheckpoint = std::chrono::steady_clock::now() + m_checkpointInterval;
    bool stopAsked = false;
    for (;;) {
        m_engine.waitForEvent(StopPoll);
        if (!stopAsked && StopSignalled()) {
            stopAsked = true;
            m_engine.requestStop();
        }
        ScanUpdate update = m_engine.takeUpdate();
        apply(update);
        if (update.ended) {
            clearLine();
            return *update.ended == ScanEnd::Completed;
        }
        if (m_checkpoint && std::chrono::steady_clock::now() >= m_nextCheckpoint) {
            m_nextCheckpoint = std::chrono::steady_clock::now() + m_checkpointInterval;
            m_checkpoint();
        }
    }
}

void ConsoleScan::apply(ScanUpdate& update)
{
    m_state = update.figures;
    m_foldersFound = update.foldersFound;
    if (update.readingStarted)
        m_reading = true;
    for (const ScanNote& note : update.notes) {
        if (note.level == ScanNote::Level::Warning || m_settings.showInfoNotes) {
            clearLine();
            std::fwrite(note.text.data(), 1, note.text.size(), stderr);
            std::fputc('\n', stderr);
        }
    }
    if (!update.findings.empty()) {
        // One write for all findings of an update: a scan with many failures must not wait on a
        // flush per line, and a reader at the other end of a pipe still sees them as they come.
        std::string out;
        for (ScanFinding& finding : update.findings) {
            m_summary.count(finding);
            describe(finding, out);
            if (m_settings.keepFindings)
                m_findings.push_back(report::reportEntry(finding));
            if (m_settings.keepFailures && finding.kind() == FindingKind::Failure)
                m_failures.push_back(std::move(finding.path));
        }
        if (!out.empty()) {
            // Standard output may be the same terminal: take the progress line away first; the
            // next refresh draws it again below.
            clearLine();
            std::fwrite(out.data(), 1, out.size(), stdout);
            std::fflush(stdout);
        }
    }
    if (!m_settings.showProgress || update.ended)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextRefresh)
        return;
    m_nextRefresh = now + RefreshInterval;
    if (m_reading) {
        m_figures.refresh(m_state, m_engine.elapsedMs());
        showLine(m_figures.progressLine(m_state));
    } else {
        showLine(ConsoleFigures::countingLine(m_foldersFound, m_state));
    }
}

void ConsoleScan::describe(const ScanFinding& finding, std::string& out) const
{
    const bool warning = finding.kind() == FindingKind::Warning;
    switch (m_settings.output) {
    case Output::Paths:
        if (!warning) {
            out += DisplayText(finding.path);
            out += m_settings.pathEnd;
        }
        break;
    case Output::Reasons:
        out += DisplayText(finding.path);
        // With NUL ends both fields end with NUL, so a tab in a name cannot shift them.
        out += m_settings.pathEnd == '\0' ? '\0' : '\t';
        if (warning)
            out += "warning: ";
        // A line end in a reason would break a line-based reader; the system's texts have none,
        // but this keeps it so.
        for (const char c : findingText(finding))
            out += c == '\n' || c == '\r' || c == '\0' ? ' ' : c;
        out += m_settings.pathEnd;
        break;
    case Output::Json:
        out += report::findingJson(finding);
        out += '\n';
        break;
    }
}

report::ScanSummary ConsoleScan::summary() const
{
    report::ScanSummary summary = m_summary;
    summary.takeFigures(m_state);
    summary.durationSeconds = elapsedSeconds();
    return summary;
}

std::string ConsoleScan::summaryLine(bool stopped)
{
    m_figures.refresh(m_state, m_reading ? m_engine.elapsedMs() : 0);
    return m_figures.summaryLine(m_state, stopped);
}

std::string ConsoleScan::specialFilesLine() const
{
    if (m_state.SpecialFiles == 0)
        return {};
    return groupedNumber(m_state.SpecialFiles) +
           (m_state.SpecialFiles == 1 ? " special file (FIFO, socket or device) not read"
                                      : " special files (FIFOs, sockets or devices) not read");
}

std::string ConsoleScan::cachedFilesLine() const
{
    if (m_state.CachedFiles == 0)
        return {};
    return std::to_string(m_state.CachedFiles) + (m_state.CachedFiles == 1 ? " file was" : " files were") +
           " read through the system's cache: their file system refuses reads past it";
}

void ConsoleScan::showLine(const std::string& line)
{
    // Overwrite the previous line in place; blanks wipe what a longer one left behind. A line
    // that wrapped could not be overwritten, so it is cut to the terminal's width.
    const std::size_t columns = static_cast<std::size_t>(std::max(StandardErrorColumns() - 1, 1));
    std::string text(1, '\r');
    text += std::string_view(line).substr(0, columns);
    const std::size_t shown = text.size() - 1;
    if (shown < m_shownLength)
        text.append(m_shownLength - shown, ' ');
    m_shownLength = shown;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ConsoleScan::clearLine()
{
    if (m_shownLength == 0)
        return;
    std::string text(m_shownLength + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    m_shownLength = 0;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace qvx::cli
