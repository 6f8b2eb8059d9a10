// The update parameters that every step of the updater shares. The update session owns the one
// instance; the window and the unattended check only read it.
#pragma once

#include <QString>

namespace wrenlift {

// Empty means "not given"; folder values end with the folder separator once set.
struct GlobalVars
{
    QString InstalledVersion; // version of the installed application, compared with the offered one
    QString XMLURL;           // location of the PAD file, usually without a scheme
    QString VersionFile;      // file named by -FILE:, after resolution
    QString DownloadURL;      // installer address from the PAD file
    QString SetupFileName;    // installer file name from the PAD file
    QString AvailableVersion; // version offered by the PAD file
    QString StoreFolder;      // folder that receives the installer
    QString SetupFile;        // full path of the installer in StoreFolder
    QString PartialFile;      // full path of the partial download, as the download names it
    QString ProgramName;      // name of the application, for display
    QString OptionsFolder;    // folder of the options file read last
    QString PublisherKey;     // the publisher's minisign public key: the installer must carry its signature
};

} // namespace wrenlift
