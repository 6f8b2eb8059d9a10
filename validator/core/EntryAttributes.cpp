#include "validator/core/EntryAttributes.h"

namespace qvx {

namespace {

// A sync client's placeholder (OneDrive and the like, also an archive's offline file): opening or
// reading it downloads or recalls its content.
constexpr std::uint32_t OnlineOnlyAttributes =
    attribute::Offline | attribute::RecallOnOpen | attribute::RecallOnDataAccess;

} // namespace

EntryKind kindFromAttributes(std::uint32_t attributes)
{
    // Junctions, folder symbolic links and every other reparse point to a folder are not followed:
    // they can loop or show the same tree twice. A folder kept online only is one of them.
    if (attributes & attribute::Directory)
        return (attributes & attribute::ReparsePoint) ? EntryKind::FolderLink : EntryKind::Folder;
    // Before the links: a placeholder is a reparse point too, and must not be opened to find a target.
    if (attributes & OnlineOnlyAttributes)
        return EntryKind::OnlineOnly;
    if (attributes & attribute::Device)
        return EntryKind::Special;
    return EntryKind::File;
}

bool isFileLink(std::uint32_t attributes)
{
    return kindFromAttributes(attributes) == EntryKind::File && (attributes & attribute::ReparsePoint);
}

EntryKind kindToScan(EntryKind kind, bool readOnlineOnly)
{
    return kind == EntryKind::OnlineOnly && readOnlineOnly ? EntryKind::File : kind;
}

} // namespace qvx
