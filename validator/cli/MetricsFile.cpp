// The Prometheus text format of a scan's figures, written atomically.
#include "validator/cli/MetricsFile.h"

#include "validator/report/PathBytes.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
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
    explicit MetricsWriter(const std::string& folder) : m_folderLabel("folder=\"" + labelValue(folder) + "\"")
    {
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

} // namespace

std::string MetricsText(const report::ScanSummary& m, std::optional<std::int64_t> lastCompleteEnd)
{
    MetricsWriter out(report::pathBytes(m.folder));
    out.gauge("qvx_scan_files_found", "Files found in the folder by the last scan.", m.filesFound);
    out.gauge("qvx_scan_files_read", "Files opened and read by the last scan.", m.filesRead);
    out.gauge("qvx_scan_bytes_found", "Bytes in the files found by the last scan.", m.bytesFound);
    out.gauge("qvx_scan_bytes_read", "Bytes read by the last scan.", m.bytesRead);

    out.family("qvx_scan_failures", "Files and folders that could not be opened, listed or read, by reason.");
    for (const auto& [reason, count] : m.failuresByReason)
        out.sample("qvx_scan_failures", count, "reason=\"" + reasonLabel(reason) + "\"");
    out.gauge("qvx_scan_failed_files", "Files and folders that failed, all reasons together.", m.failures());
    out.family("qvx_scan_warnings_by_reason", "Files read with a warning, by reason.");
    for (const auto& [reason, count] : m.warningsByReason)
        out.sample("qvx_scan_warnings_by_reason", count, "reason=\"" + reasonLabel(reason) + "\"");
    out.gauge("qvx_scan_warnings", "Files read with a warning (slow or shorter than listed).", m.warnings());
    out.gauge("qvx_scan_skipped_folders", "Folders on pseudo file systems passed over without being entered.",
              m.skippedFolders);
    out.gauge("qvx_scan_cached_files",
              "Files read through the system's cache: their file system refuses "
              "reads past it.",
              m.cachedFiles);
    out.gauge("qvx_scan_special_files", "FIFOs, sockets and devices found by the last scan, never opened.",
              m.specialFiles);
    if (m.silentChanges)
        out.gauge("qvx_scan_silent_changes", "Files whose content changed without a modification.",
                  *m.silentChanges);
    out.gauge("qvx_scan_duration_seconds", "How long the last scan has run.", m.durationSeconds);
    out.gauge("qvx_scan_end_time_seconds", "Unix time the last scan ended (while running: last update).",
              m.endTime);
    out.gauge("qvx_scan_running", "1 while a scan is running.", m.running ? 1 : 0);
    out.gauge("qvx_scan_completed", "1 when the last scan reached every file.", m.completed ? 1 : 0);

    const std::optional<std::int64_t> lastComplete = m.completed && !m.running ? m.endTime : lastCompleteEnd;
    if (lastComplete)
        out.gauge(LastCompleteName, "Unix time the last scan that reached every file ended.", *lastComplete);
    return out.text();
}

std::optional<std::int64_t> LastCompleteEndIn(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, LastCompleteName.size(), LastCompleteName) != 0 ||
            line.size() <= LastCompleteName.size() || line[LastCompleteName.size()] != '{')
            continue;
        const std::size_t space = line.rfind(' ');
        if (space == std::string::npos)
            continue;
        std::int64_t value = 0;
        const char* first = line.data() + space + 1;
        const char* last = line.data() + line.size();
        const auto [end, status] = std::from_chars(first, last, value);
        if (status == std::errc() && end == last && value >= 0)
            return value;
    }
    return std::nullopt;
}

bool WriteMetricsFile(const std::filesystem::path& file, const report::ScanSummary& summary,
                      std::string& error)
{
    const std::string text = MetricsText(summary, LastCompleteEndIn(readSmallFile(file)));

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

} // namespace qvx::cli
