// Block buffers aligned for device reads.
#include "validator/core/FileReader.h"

#include <new>

namespace qvx {

ReadBuffer::ReadBuffer(std::size_t size)
    : m_data(static_cast<std::byte*>(::operator new (size, std::align_val_t{DeviceAlignment}))), m_size(size)
{
}

void ReadBuffer::Release::operator()(std::byte* data) const
{
    ::operator delete (data, std::align_val_t{DeviceAlignment});
}

} // namespace qvx
