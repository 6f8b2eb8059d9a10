// Where the validator's window puts its groups and buttons: the fixed distances and size limits of its
// two views, in one table. Everything else (the rows of figures inside their group) is laid out by Qt's
// layouts and follows the font.
#pragma once

namespace qvx::MainFormLayout {

// Around the groups and the button row, and between the three buttons.
inline constexpr int margin = 8;
// What the detailed view adds to the client height each time it is asked for.
inline constexpr int detailsGrowth = 128;
// Size limits of the window: the width in both views, the height in the detailed one.
inline constexpr int minimumWidth = 450;
inline constexpr int detailedMinimumHeight = 550;
// The folder picker's button inside the folder group: its top, and its gap to the group's right edge.
inline constexpr int browseTop = 36;
inline constexpr int browseRightGap = 11;
// The log's gap to the right and bottom edges of its group.
inline constexpr int logInnerEdge = 8;

// The rows of figures, apart.
inline constexpr int rowSpacing = 6;

// On a screen too low for the design, where the detailed view would not keep leastLogRows of the log in
// sight, what the design leaves open shrinks to these: the gaps above and between the groups, the room
// above the folder field and the log (below their groups' titles) and below the folder field, the
// spacing and bottom edge of the figures, the log's inner edge and the gap above the buttons. The
// button row keeps its margins below and beside it.
inline constexpr int leastLogRows = 3;
inline constexpr int tightGroupGap = 2;
inline constexpr int tightBelowTitle = 0;
inline constexpr int tightFieldBottomGap = 4;
inline constexpr int tightRowSpacing = 0;
inline constexpr int tightRowsBottom = 2;
inline constexpr int tightLogInnerEdge = 2;

// Our own choices: the width the window opens with; where the folder field, the captions of the
// figures and the log start inside their groups; the room below the folder field.
inline constexpr int initialClientWidth = 560;
inline constexpr int fieldLeft = 12;
inline constexpr int logLeft = fieldLeft;
inline constexpr int fieldBottomGap = 12;

// The first of three buttons of equal width, centred on the client width 8 pixels apart; halved
// toward zero.
constexpr int buttonRowLeft(int clientWidth, int buttonWidth)
{
    return (clientWidth - (3 * buttonWidth + 2 * margin)) / 2;
}

} // namespace qvx::MainFormLayout
