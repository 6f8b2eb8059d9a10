// The validator's setting keys and the defaults that go with them, in one place.
#pragma once

#include <QString>
#include <algorithm>

namespace qvx::SettingsKeys {

inline const QString kSelectedFolder = QStringLiteral("SelectedFolder");
inline const QString kSkinFolder = QStringLiteral("SkinFolder3.6");
inline const QString kSelectedSkin = QStringLiteral("SelectedSkin");
inline const QString kAcceptEULA = QStringLiteral("AcceptEULA");
// How the scan reads: from the device past the system's cache (yes/no, default yes), and how many
// files at a time (text: a count from 1 up, or empty for a count chosen from the device).
inline const QString kDeviceReads = QStringLiteral("ReadFromDevice");
inline const QString kReaders = QStringLiteral("Readers");
// The catalogue of file contents: on or off (yes/no, default no), and its file (text: empty for one
// per folder in the user's data folder).
inline const QString kRememberContents = QStringLiteral("RememberContents");
inline const QString kCatalogueFile = QStringLiteral("CatalogueFile");
// A scan with the catalogue checks at most a share of the folder's bytes, the files verified longest ago
// first: on or off (yes/no, default off), and the share (text: a percent from 1 to 100).
inline const QString kCheckPortion = QStringLiteral("CheckPortion");
inline const QString kPortionPercent = QStringLiteral("PortionPercent");
inline constexpr int kDefaultPortionPercent = 25;
// The share as stored, kept within 1..100; the default when missing or not a number.
inline int portionPercentFrom(const QString& stored)
{
    bool number = false;
    const int percent = stored.toInt(&number);
    return number ? std::clamp(percent, 1, 100) : kDefaultPortionPercent;
}

// The skin applied when "SelectedSkin" is missing or empty.
inline const QString kDefaultSkin = QStringLiteral("MacOS (internal)");
// The sub-folder of the program's folder used when "SkinFolder3.6" is missing or empty.
inline const QString kDefaultSkinSubFolder = QStringLiteral("skins");

} // namespace qvx::SettingsKeys
