// Text for the crash report from the exception that is being handled, shared by the platforms.
#pragma once

#include <exception>
#include <string>

namespace qvx {

// What the current exception says (its what()), or that it is of an
// unknown kind; "" when there is none (std::terminate called directly).
inline std::string describeCurrentException()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return {};
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception of an unknown type";
    }
}

} // namespace qvx
