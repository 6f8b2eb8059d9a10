// A file's blocks given to its content reader on a thread of their own.
#include "validator/core/ContentFeeder.h"

#include <utility>

namespace qvx {

ContentFeeder::ContentFeeder() : m_thread([this] { run(); }) {}

ContentFeeder::~ContentFeeder()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ContentFeeder::feed(ContentReader& content, std::span<const std::byte> block)
{
    {
        std::unique_lock lock(m_mutex);
        // One block at a time: waits until the worker has finished the previous add(), so that
        // block's memory may be reused once feed returns again, but the span passed now must stay
        // valid until the next feed, finish or wait returns.
        m_changed.wait(lock, [this] { return m_content == nullptr; });
        // An exception thrown by an earlier add() surfaces here, once, and the new block is not
        // handed over.
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
        m_content = &content;
        m_block = block;
    }
    m_changed.notify_all();
}

std::exception_ptr ContentFeeder::settle() noexcept
{
    std::unique_lock lock(m_mutex);
    // Returns only after the last block's add() has ended, and takes any stored error so it is
    // reported once.
    m_changed.wait(lock, [this] { return m_content == nullptr; });
    return std::exchange(m_error, nullptr);
}

void ContentFeeder::finish()
{
    if (const std::exception_ptr error = settle())
        std::rethrow_exception(error);
}

void ContentFeeder::wait() noexcept
{
    (void)settle();
}

void ContentFeeder::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Quit is heeded only with no block pending, so a block handed over before destruction is
        // still added.
        m_changed.wait(lock, [this] { return m_quit || m_content != nullptr; });
        if (m_content == nullptr)
            return; // quit, with nothing left to do
        ContentReader* const content = m_content;
        const std::span<const std::byte> block = m_block;
        lock.unlock();
        std::exception_ptr error;
        try {
            content->add(block);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // Only the first error is kept until someone takes it.
        if (error && !m_error)
            m_error = error;
        m_content = nullptr;
        m_changed.notify_all();
    }
}

} // namespace qvx
