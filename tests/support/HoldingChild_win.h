// Windows only: a helper program of the tests that takes hold of something (a file, a named mark),
// says "held" on its output, and lets go and ends once its input closes. The test waits for the word,
// so that what it checks next happens while the other process really holds.
#pragma once

#include <string>

namespace qvx::test {

class HoldingChild
{
public:
    // Starts commandLine (the program quoted, then its arguments) and returns once the child said that
    // it holds, or ended without saying so (see holding()).
    explicit HoldingChild(std::wstring commandLine);
    // Closes the child's input, so that it lets go and ends, and waits for that.
    ~HoldingChild();
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    bool holding() const { return m_holding; }
    // Ends the child as the task manager does: no code of its own runs any more.
    void kill();

private:
    void* m_process = nullptr;
    void* m_input = nullptr; // closing it tells the child to end
    bool m_holding = false;
};

} // namespace qvx::test
