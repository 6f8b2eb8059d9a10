// A content check for the scan's tests: what it is shown of each file (how many bytes, a checksum that
// tells their order, whether whole), by file name.
#pragma once

#include "validator/core/ContentCheck.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace scan_test {

// FNV-1a over bytes, continued from checksum: a different order of the same bytes gives another one.
inline std::uint64_t orderedChecksum(std::span<const std::byte> bytes,
                                     std::uint64_t checksum = 14695981039346656037ULL)
{
    for (const std::byte byte : bytes)
        checksum = (checksum ^ static_cast<std::uint64_t>(byte)) * 1099511628211ULL;
    return checksum;
}

class RecordingContent : public qvx::ContentCheck
{
public:
    struct Seen
    {
        std::int64_t bytes = 0;
        std::uint64_t checksum = 0; // orderedChecksum() of the bytes seen
        std::optional<bool> readWhole;
        bool notOpened = false;
    };

    std::unique_ptr<qvx::ContentReader> newReader() override { return std::make_unique<Reader>(*this); }
    void scanEnded(bool completed) override { m_completed = completed; }

    std::map<std::string, Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::optional<bool> completed() const { return m_completed; }

private:
    class Reader : public qvx::ContentReader
    {
    public:
        explicit Reader(RecordingContent& owner) : m_owner(owner) {}
        void begin(const std::filesystem::path& file, const qvx::FileIdentity&) override
        {
            m_file = file.filename().string();
            m_bytes = 0;
            m_checksum = orderedChecksum({});
        }
        void add(std::span<const std::byte> bytes) override
        {
            m_bytes += static_cast<std::int64_t>(bytes.size());
            m_checksum = orderedChecksum(bytes, m_checksum);
        }
        std::optional<qvx::ScanFinding> end(bool readWhole) override
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_seen[m_file] = {m_bytes, m_checksum, readWhole, false};
            return std::nullopt;
        }
        void notOpened(const std::filesystem::path& file) override
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_seen[file.filename().string()].notOpened = true;
        }

    private:
        RecordingContent& m_owner;
        std::string m_file;
        std::int64_t m_bytes = 0;
        std::uint64_t m_checksum = 0;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, Seen> m_seen;
    std::atomic<std::optional<bool>> m_completed{};
};

} // namespace scan_test
