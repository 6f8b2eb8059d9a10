// The Prometheus text format of a scan's figures, written atomically.
#include "validator/cli/MetricsFile.h"

#include "QvxVersion.h"
#include "validator/report/PathBytes.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvx::cli {

namespace {

constexpr std::string_view LastCompleteName = "qvx_scan_last_complete_end_time_seconds";
constexpr std::string_view FirstStartName = "qvx_scan_first_start_time_seconds";
constexpr std::string_view ExitStatusName = "qvx_scan_exit_status";
// The last complete scan's figures lie between these two comments, which the format ignores, so that a
// file written while the next scan runs, or after it was stopped, can hand them on as they are.
constexpr std::string_view LastScanBegin = "# qvx: figures of the last complete scan\n";
constexpr std::string_view LastScanEnd = "# qvx: end of the last scan's figures\n";

// A label value as the format wants it: valid UTF-8 (other bytes become U+FFFD), with backslash,
// double quote and line end escaped.
std::string labelValue(std::string_view text)
{
    const std::string valid = report::validUtf8(text);
    std::string out;
    out.reserve(valid.size());
    for (const char c : valid) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// A reason name becomes a label value as it is; keep it to the characters a name may hold anyway.
std::string reasonLabel(std::string_view reason)
{
    std::string out;
    for (const char c : reason) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? std::string("unknown") : out;
}

class MetricsWriter
{
public:
    explicit MetricsWriter(const std::filesystem::path& folder) : m_folderLabel(folderLabel(folder)) {}

    // The label every sample of a folder's file carries first.
    static std::string folderLabel(const std::filesystem::path& folder)
    {
        return "folder=\"" + labelValue(report::pathBytes(folder)) + "\"";
    }

    void family(std::string_view name, std::string_view help)
    {
        m_out << "# HELP " << name << ' ' << help << '\n' << "# TYPE " << name << " gauge\n";
    }
    template <typename Number>
    void sample(std::string_view name, Number value, std::string_view extraLabels = {})
    {
        m_out << name << '{' << m_folderLabel;
        if (!extraLabels.empty())
            m_out << ',' << extraLabels;
        m_out << "} " << value << '\n';
    }
    template <typename Number> void gauge(std::string_view name, std::string_view help, Number value)
    {
        family(name, help);
        sample(name, value);
    }
    void raw(std::string_view text) { m_out << text; }
    std::string text() const { return m_out.str(); }

private:
    std::string m_folderLabel;
    std::ostringstream m_out;
};

#ifndef _WIN32
bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
#endif

// Creates a new file of that name (never through a link or over an existing file) holding text,
// readable by the collector's user. False with errno's text on failure.
bool writeNewFile(const std::filesystem::path& file, std::string_view text, std::string& error)
{
#ifdef _WIN32
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        error = "cannot write the file";
        return false;
    }
    return true;
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The mode asked for is cut by the umask; the collector runs as another user and must read it.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (!ok)
        error = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
#endif
}

std::string readSmallFile(const std::filesystem::path& file)
{
    constexpr std::size_t Limit = 1 << 20; // ours are a few KiB; anything larger is not ours
    std::string text;
    std::FILE* in = std::fopen(file.string().c_str(), "rb");
    if (!in)
        return text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0 && text.size() < Limit)
        text.append(buffer, count);
    std::fclose(in);
    return text;
}

// When the summary's scan started, to the second.
std::int64_t startTime(const report::ScanSummary& m)
{
    return m.endTime - static_cast<std::int64_t>(m.durationSeconds);
}

// The files and folders that failed, apart: a folder that cannot be listed is no unreadable file, and
// a silent change (a file read whole, its content not what was recorded) has a figure of its own.
std::int64_t failedFiles(const report::ScanSummary& m)
{
    return m.failures() - m.failedFolders - m.silentChanges.value_or(0);
}

std::string lastScanFigures(const report::ScanSummary& m)
{
    MetricsWriter out(m.folder);
    out.raw(LastScanBegin);
    out.gauge("qvx_scan_files_found", "Files found in the folder by the last complete scan.", m.filesFound);
    out.gauge("qvx_scan_files_read", "Files opened and read by the last complete scan.", m.filesRead);
    out.gauge("qvx_scan_found_bytes", "Bytes in the files found by the last complete scan.", m.bytesFound);
    out.gauge("qvx_scan_read_bytes", "Bytes read by the last complete scan.", m.bytesRead);
    out.family("qvx_scan_failures", "Files and folders that failed in the last complete scan, by reason.");
    for (const auto& [reason, count] : m.failuresByReason)
        out.sample("qvx_scan_failures", count, "reason=\"" + reasonLabel(reason) + "\"");
    out.gauge("qvx_scan_failed_files", "Files that could not be opened or read by the last complete scan.",
              failedFiles(m));
    out.gauge("qvx_scan_failed_folders", "Folders that could not be listed by the last complete scan.",
              m.failedFolders);
    out.family("qvx_scan_warnings_by_reason",
               "Files read with a warning by the last complete scan, by reason.");
    for (const auto& [reason, count] : m.warningsByReason)
        out.sample("qvx_scan_warnings_by_reason", count, "reason=\"" + reasonLabel(reason) + "\"");
    out.gauge("qvx_scan_warnings", "Files read with a warning (slow or shorter than listed).", m.warnings());
    out.gauge("qvx_scan_skipped_folders", "Folders on pseudo file systems passed over without being entered.",
              m.skippedFolders);
    out.gauge("qvx_scan_cached_files",
              "Files read through the system's cache: their file system refuses "
              "reads past it.",
              m.cachedFiles);
    out.gauge("qvx_scan_special_files",
              "FIFOs, sockets and devices found by the last complete scan, never opened.", m.specialFiles);
    out.gauge("qvx_scan_online_only_files",
              "Files kept online only by a sync client, found by the last complete scan and not read "
              "(reading would download them).",
              m.onlineOnlyFiles);
    if (m.silentChanges)
        out.gauge("qvx_scan_silent_changes", "Files whose content changed without a modification.",
                  *m.silentChanges);
    if (m.verification) {
        out.gauge("qvx_scan_passed_over_files", "Files the catalogue's plan left for a later scan.",
                  m.verification->passedOver);
        out.gauge("qvx_scan_verified_within_7_days_bytes",
                  "Bytes of the tree in files verified in the 7 days before the last complete scan ended.",
                  m.verification->within7DaysBytes);
        out.gauge("qvx_scan_verified_within_30_days_bytes",
                  "Bytes of the tree in files verified in the 30 days before the last complete scan ended.",
                  m.verification->within30DaysBytes);
    }
    out.gauge("qvx_scan_duration_seconds", "How long the last complete scan ran.", m.durationSeconds);
    out.gauge("qvx_scan_end_time_seconds", "Unix time the last complete scan ended.", m.endTime);
    out.gauge("qvx_scan_completed",
              "1 when the scan these figures are of reached every file (0 only before any scan completed).",
              m.completed ? 1 : 0);
    out.raw(LastScanEnd);
    return out.text();
}

void runningFigures(MetricsWriter& out, const report::ScanSummary& m)
{
    out.gauge("qvx_scan_running", "1 while a scan is running.", m.running ? 1 : 0);
    if (!m.running)
        return;
    out.gauge("qvx_scan_running_start_time_seconds", "Unix time the running scan started.", startTime(m));
    out.gauge("qvx_scan_running_update_time_seconds",
              "Unix time the running scan last wrote this file (once a minute while it lives).", m.endTime);
    out.gauge("qvx_scan_running_files_found", "Files found so far by the running scan.", m.filesFound);
    out.gauge("qvx_scan_running_files_read", "Files read so far by the running scan.", m.filesRead);
    out.gauge("qvx_scan_running_found_bytes", "Bytes in the files found so far by the running scan.",
              m.bytesFound);
    out.gauge("qvx_scan_running_read_bytes", "Bytes read so far by the running scan.", m.bytesRead);
    // A scan of a share: its progress is against what it reads, not against everything found.
    if (m.filesPlanned)
        out.gauge("qvx_scan_running_planned_files", "Files the running scan's plan reads of those found.",
                  *m.filesPlanned);
    if (m.bytesPlanned)
        out.gauge("qvx_scan_running_planned_bytes", "Bytes the running scan's plan reads of those found.",
                  *m.bytesPlanned);
    out.gauge("qvx_scan_running_failed_files", "Files that failed so far in the running scan.",
              failedFiles(m));
}

// What outlives a scan: when the last complete scan ended and the first run began, and how the last run
// ended.
void lastingFigures(MetricsWriter& out, std::optional<std::int64_t> lastCompleteEnd, std::int64_t firstStart,
                    std::optional<int> exitStatus)
{
    if (lastCompleteEnd)
        out.gauge(LastCompleteName, "Unix time the last scan that reached every file ended.",
                  *lastCompleteEnd);
    out.gauge(FirstStartName, "Unix time the first run recorded in this file started.", firstStart);
    if (exitStatus)
        out.gauge(ExitStatusName, "Exit status of the last run of qvx-cli that ended (2: could not scan).",
                  *exitStatus);
}

void beginFile(MetricsWriter& out)
{
    out.family("qvx_build_info", "The version of qvx-cli that wrote this file.");
    out.sample("qvx_build_info", 1, "version=\"" QVX_VERSION_TEXT "\"");
}

// A number on our own line for that folder: "NAME{folder=\"...\"} VALUE".
std::optional<std::int64_t> numberIn(const std::string& text, std::string_view name, const std::string& label)
{
    const std::string prefix = std::string(name) + '{' + label + '}' + ' ';
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::int64_t value = 0;
        const char* first = line.data() + prefix.size();
        const char* last = line.data() + line.size();
        const auto [end, status] = std::from_chars(first, last, value);
        if (status == std::errc() && end == last && first != last && value >= 0)
            return value;
    }
    return std::nullopt;
}

// The last scan's figures as an earlier file holds them, when every line is one of ours for that folder.
std::string lastScanIn(const std::string& text, const std::string& label)
{
    const std::size_t begin = text.find(LastScanBegin);
    const std::size_t end = text.find(LastScanEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    const std::string block = text.substr(begin, end + LastScanEnd.size() - begin);
    std::istringstream lines(
        block.substr(LastScanBegin.size(), block.size() - LastScanBegin.size() - LastScanEnd.size()));
    const std::string sample = '{' + label;
    std::string line;
    while (std::getline(lines, line)) {
        const bool comment = line.rfind("# HELP qvx_scan_", 0) == 0 || line.rfind("# TYPE qvx_scan_", 0) == 0;
        const std::size_t brace = line.find('{');
        const bool ours = line.rfind("qvx_scan_", 0) == 0 && brace != std::string::npos &&
                          line.compare(brace, sample.size(), sample) == 0 &&
                          (line[brace + sample.size()] == '}' || line[brace + sample.size()] == ',');
        if (!comment && !ours)
            return {};
    }
    return block;
}

} // namespace

std::string MetricsText(const report::ScanSummary& m, const MetricsHistory& history)
{
    MetricsWriter out(m.folder);
    beginFile(out);
    // A stopped scan is no complete one: before any scan completed, its figures are all there is.
    const bool keepLast = m.running || (!m.completed && !history.lastScan.empty());
    out.raw(keepLast ? history.lastScan : lastScanFigures(m));
    runningFigures(out, m);
    const bool completed = m.completed && !m.running;
    lastingFigures(out, completed ? std::optional<std::int64_t>(m.endTime) : history.lastCompleteEnd,
                   history.firstStart.value_or(startTime(m)), m.running ? history.exitStatus : m.exitStatus);
    return out.text();
}

std::string NoScanMetricsText(const std::filesystem::path& folder, std::int64_t now, int exitStatus,
                              const MetricsHistory& history)
{
    MetricsWriter out(folder);
    beginFile(out);
    out.raw(history.lastScan);
    out.gauge("qvx_scan_running", "1 while a scan is running.", 0);
    lastingFigures(out, history.lastCompleteEnd, history.firstStart.value_or(now), exitStatus);
    return out.text();
}

MetricsHistory MetricsHistoryIn(const std::string& text, const std::filesystem::path& folder)
{
    const std::string label = MetricsWriter::folderLabel(folder);
    MetricsHistory history;
    history.lastScan = lastScanIn(text, label);
    history.lastCompleteEnd = numberIn(text, LastCompleteName, label);
    history.firstStart = numberIn(text, FirstStartName, label);
    if (const auto status = numberIn(text, ExitStatusName, label); status && *status < 256)
        history.exitStatus = static_cast<int>(*status);
    return history;
}

namespace {

// Replaces the file by one holding text: a temporary file beside it, then a rename.
bool replaceFile(const std::filesystem::path& file, const std::string& text, std::string& error)
{
    // Beside the file, so the rename stays on one file system; the collector reads only *.prom files,
    // so it never sees the temporary one.
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    std::filesystem::path temporary = file;
    temporary += suffix;
    if (!writeNewFile(temporary, text, error))
        return false;
    std::error_code failure;
    std::filesystem::rename(temporary, file, failure);
    if (failure) {
        error = failure.message();
        std::filesystem::remove(temporary, failure);
        return false;
    }
    return true;
}

} // namespace

bool WriteMetricsFile(const std::filesystem::path& file, const report::ScanSummary& summary,
                      std::string& error)
{
    const MetricsHistory history = MetricsHistoryIn(readSmallFile(file), summary.folder);
    return replaceFile(file, MetricsText(summary, history), error);
}

bool WriteNoScanMetricsFile(const std::filesystem::path& file, const std::filesystem::path& folder,
                            int exitStatus, std::string& error)
{
    const MetricsHistory history = MetricsHistoryIn(readSmallFile(file), folder);
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    return replaceFile(file, NoScanMetricsText(folder, now, exitStatus, history), error);
}

} // namespace qvx::cli
