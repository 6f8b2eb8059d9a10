// The validator window's two views as rules of its own: the groups stacked 8 pixels apart, the button
// row centred below them, the compact view of fixed height and the detailed one with the log filling
// the space down to the buttons, and the size limits of each. The distances are MainFormLayout's; the
// sizes that follow the font (the folder field, the figures, the buttons) are taken from the widgets.
// On a screen too low for the design, the distances it leaves open shrink so that the log keeps rows
// in sight.
#pragma once

#include <QStringList>
#include <array>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPushButton;
class QToolButton;

namespace qvx {

class MainFormGeometry
{
public:
    struct Parts
    {
        QMainWindow* window = nullptr;
        QGroupBox* options = nullptr;
        QLineEdit* folder = nullptr;
        QToolButton* browse = nullptr;
        QGroupBox* progress = nullptr;
        QGroupBox* log = nullptr;
        QListWidget* list = nullptr;
        // Start, Exit and Details, in that order.
        std::array<QPushButton*, 3> buttons{};
        // Every caption the buttons can carry; they take the width of the widest.
        QStringList buttonCaptions;
    };

    explicit MainFormGeometry(const Parts& parts);

    // Sizes what follows the font: the folder field and its group, the figures' group, the buttons
    // (wide enough for every caption they can carry) and the log's place in its group.
    void fitToFont();
    // The compact view as the window opens: groups, buttons and client height, then its size limits.
    void layOutCompactView();
    // Adds to the client height and shows the log between the figures and the buttons.
    void showDetailedView();
    // Hides the log and fixes the height again.
    void showCompactView();
    // After any change of the window's size.
    void followResize();
    // The font has changed: sizes fitted again and the current view laid out anew.
    void refit();

    // The client area (below the menu bar) as the window's layout will make it.
    int clientHeight() const;

private:
    void fitButtonsToFont();
    void fitGroupsToFont();
    bool designFits() const;
    int groupGap() const;
    int browseTopNow() const;
    int logInnerEdgeNow() const;
    void setClientHeight(int height);
    void setButtonsTop(int top);
    void centreButtons();
    void followClientWidth();
    void layOutLog();
    void clearSizeLimits();
    void setCompactSizeLimits();
    void setDetailedSizeLimits();
    bool detailed() const;
    int leastWidth() const;
    int leastDetailedHeight() const;

    Parts m_parts;
    // The screen is too low for the design's distances: the tight ones are used.
    bool m_tight = false;
};

} // namespace qvx
