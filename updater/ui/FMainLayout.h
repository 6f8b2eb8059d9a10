// Where the wizard window's controls stand: the fixed places of each page, in one table. Positions are
// the top-left corner within the page; a size of 0 means that the control sizes itself to its text.
#pragma once

#include <QPoint>
#include <QSize>
#include <string_view>

namespace wrenlift::FMainLayout {

inline constexpr QSize outerSize{640, 480};

struct Place
{
    std::string_view name; // the control's objectName
    QPoint at;
    QSize size{0, 0};
};

inline constexpr Place places[] = {
    // wzWelcome
    {"LabelProgramNameWC", {32, 87}},
    {"lblProgramNameWC", {128, 87}},
    {"LabelInstalledVersionWC", {32, 103}},
    {"lblInstalledVersionWC", {128, 103}},
    {"LabelURLWC", {32, 119}},
    {"lblURLWC", {128, 119}},
    {"lblParams", {32, 164}, {513, 205}},
    // wzRetrieve
    {"JvLabel1", {32, 87}},
    {"lblInstalledVersionCheck", {128, 87}},
    {"JvLabel2", {32, 103}},
    {"lblURLCheck", {128, 103}},
    {"lnlXMLProgress", {32, 148}},
    {"pbXML", {32, 164}, {568, 17}},
    {"pnlUpdateInfo", {32, 213}, {568, 93}},
    {"ImageReady", {32, 338}, {32, 32}},
    {"lblAleadyUpdated", {128, 338}, {393, 0}},   // at least this wide
    {"lblUpdateAvailable", {128, 362}, {401, 0}}, // at least this wide; shown at lblAleadyUpdated's place
    // wzError
    {"lblUpdateError", {32, 87}, {561, 258}},
    // wzDownload
    {"JvLabel3", {32, 87}},
    {"lblAvailableVersionDL", {128, 87}},
    {"JvLabel6", {32, 103}},
    {"lblDownloadURL", {128, 103}},
    {"JvLabel4", {32, 119}},
    {"lblFileNameDL", {128, 119}},
    {"lblProgressDL", {32, 164}},
    {"pbDownload", {32, 180}, {568, 17}},
    {"lblCompleteDL", {32, 229}},
    {"lblExecuteDL", {32, 253}},
    {"lblSignatureDL", {32, 277}},
};

// The rows of pnlUpdateInfo: captions at x 0, values at x 96, a row every 16 pixels from y 0.
inline constexpr int panelCaptionX = 0;
inline constexpr int panelValueX = 96;
inline constexpr int panelRowPitch = 16;

// A value stands at least this far right of the widest caption of its column, so that a font wider
// than the one the places were drawn for moves the values rather than overlapping them.
inline constexpr int captionGap = 6;
// Texts of their own (messages, links) end this far short of the page's right edge, and wrap there.
inline constexpr int rightMargin = 8;
// Values (names, versions, paths, addresses) end where the gauges end; a longer one is elided.
inline constexpr int contentRight = 600;

constexpr Place place(std::string_view name)
{
    for (const Place& p : places) {
        if (p.name == name)
            return p;
    }
    return {};
}

} // namespace wrenlift::FMainLayout
