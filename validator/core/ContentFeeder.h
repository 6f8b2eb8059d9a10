// Gives a file's blocks to its content reader on a thread of their own. A reader that reads past the
// cache then asks the device for the next block while the last one is hashed: data that came straight
// from the device is in none of the processor's caches, so hashing it runs at the speed of memory, and
// done in turn with the reading it would leave the device idle for that long, block after block.
#pragma once

#include "validator/core/ContentCheck.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <thread>

namespace qvx {

class ContentFeeder
{
public:
    ContentFeeder();
    ~ContentFeeder();
    ContentFeeder(const ContentFeeder&) = delete;
    ContentFeeder& operator=(const ContentFeeder&) = delete;

    // Waits until the block given before is done, then hands this one over and returns: the buffer
    // of the block before may be read into again, this block's buffer not until the next call or
    // finish(). Throws what the content reader threw.
    void feed(ContentReader& content, std::span<const std::byte> block);
    // Returns once every block given is done. Throws what the content reader threw.
    void finish();
    // As finish(), for a way out that is already throwing.
    void wait() noexcept;

private:
    void run();
    // Waits until the block given is done; what the content reader threw, taken.
    std::exception_ptr settle() noexcept;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    ContentReader* m_content = nullptr; // with a block to give it, until done
    std::span<const std::byte> m_block;
    std::exception_ptr m_error;
    bool m_quit = false;
    std::thread m_thread; // last: starts once the rest is ready
};

} // namespace qvx
