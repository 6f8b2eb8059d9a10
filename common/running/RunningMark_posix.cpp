/*
 * Outside Windows no mark is made, and none is ever reported held.
 */
#include "common/running/RunningMark.h"

namespace qvx {

RunningMark::RunningMark(const std::wstring&) {}

RunningMark::~RunningMark() = default;

bool RunningMark::isHeld(const std::wstring&)
{
    return false;
}

} // namespace qvx
