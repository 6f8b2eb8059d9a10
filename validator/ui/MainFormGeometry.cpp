#include "validator/ui/MainFormGeometry.h"

#include "common/ScreenFit.h"
#include "validator/ui/MainFormLayout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

namespace qvx {

namespace {

using namespace MainFormLayout;

int bottomOf(const QWidget* widget)
{
    return widget->y() + widget->height();
}

// The smallest sizes the buttons and the folder field take, whatever the font.
constexpr int kMinimumButtonWidth = 96;
constexpr int kMinimumButtonHeight = 28;
constexpr int kMinimumFieldHeight = 24;

} // namespace

MainFormGeometry::MainFormGeometry(const Parts& parts) : m_parts(parts) {}

void MainFormGeometry::fitToFont()
{
    fitButtonsToFont();
    m_tight = false;
    fitGroupsToFont();
    if (!designFits()) {
        m_tight = true;
        fitGroupsToFont();
    }
}

// Measured on a button of the window, so that its font and skin count.
void MainFormGeometry::fitButtonsToFont()
{
    const Parts& p = m_parts;
    QPushButton* probe = p.buttons[2];
    const QString shown = probe->text();
    int width = kMinimumButtonWidth;
    int height = kMinimumButtonHeight;
    for (const QString& caption : p.buttonCaptions) {
        probe->setText(caption);
        width = std::max(width, probe->sizeHint().width());
        height = std::max(height, probe->sizeHint().height());
    }
    probe->setText(shown);
    for (QPushButton* button : p.buttons)
        button->resize(width, height);
}

// The groups' insides, at the distances of the design or, on a screen too low for it, the tight ones.
void MainFormGeometry::fitGroupsToFont()
{
    const Parts& p = m_parts;
    const int fieldHeight = std::max(kMinimumFieldHeight, p.folder->sizeHint().height());
    p.folder->setGeometry(fieldLeft, browseTopNow(), std::max(0, p.folder->width()), fieldHeight);
    p.browse->setGeometry(p.browse->x(), browseTopNow(), fieldHeight + 4, fieldHeight);
    p.options->resize(p.options->width(),
                      browseTopNow() + fieldHeight + (m_tight ? tightFieldBottomGap : fieldBottomGap));

    // The figures' rows are laid out inside their group, their captions in line with the folder
    // field whatever frame the style draws; the group is as tall as they need.
    if (auto* rows = qobject_cast<QGridLayout*>(p.progress->layout())) {
        const QMargins frame = p.progress->contentsMargins();
        rows->setContentsMargins(std::max(0, fieldLeft - frame.left()), 0,
                                 std::max(0, fieldLeft - frame.right()),
                                 std::max(0, (m_tight ? tightRowsBottom : margin) - frame.bottom()));
        rows->setVerticalSpacing(m_tight ? tightRowSpacing : rowSpacing);
        rows->activate();
    }
    p.progress->resize(p.progress->width(), p.progress->sizeHint().height());

    // The log starts below its group's title.
    const int logTitle = p.log->contentsRect().top();
    p.list->move(logLeft, m_tight ? logTitle + tightBelowTitle : std::max(24, logTitle + 4));
}

// Whether the design's distances leave the detailed view room for leastLogRows of the log on the
// window's screen.
bool MainFormGeometry::designFits() const
{
    const Parts& p = m_parts;
    const int bars = p.window->height() - clientHeight();
    const int list = leastLogRows * p.list->fontMetrics().height() + 2 * p.list->frameWidth();
    const int log = p.list->y() + list + logInnerEdge;
    const int client = margin + p.options->height() + margin + p.progress->height() + margin + log + margin +
                       p.buttons[0]->height() + margin;
    return bars + client <= fitToScreen(p.window, {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}).height();
}

int MainFormGeometry::groupGap() const
{
    return m_tight ? tightGroupGap : margin;
}

// The folder field and its button: 36 pixels down, or just below the group's title.
int MainFormGeometry::browseTopNow() const
{
    return m_tight ? std::min(browseTop, m_parts.options->contentsRect().top() + tightBelowTitle) : browseTop;
}

int MainFormGeometry::logInnerEdgeNow() const
{
    return m_tight ? tightLogInnerEdge : logInnerEdge;
}

void MainFormGeometry::layOutCompactView()
{
    const Parts& p = m_parts;
    p.options->move(margin, groupGap());
    p.options->resize(p.window->width() - p.options->x() - margin, p.options->height());
    p.progress->setGeometry(margin, bottomOf(p.options) + groupGap(), p.options->width(),
                            p.progress->height());
    p.log->move(margin, bottomOf(p.progress) + groupGap());
    p.log->hide();
    setButtonsTop(bottomOf(p.progress) + groupGap());
    setClientHeight(bottomOf(p.buttons[0]) + margin);
    centreButtons();
    followResize();
    setCompactSizeLimits();
}

void MainFormGeometry::showDetailedView()
{
    const Parts& p = m_parts;
    clearSizeLimits();
    setClientHeight(clientHeight() + detailsGrowth);
    setButtonsTop(clientHeight() - p.buttons[0]->height() - margin);
    layOutLog();
    p.log->show();
    setButtonsTop(bottomOf(p.log) + groupGap());
    setClientHeight(bottomOf(p.buttons[0]) + margin);
    setDetailedSizeLimits(); // may make the window taller; followResize then follows
    p.list->update();
}

void MainFormGeometry::showCompactView()
{
    const Parts& p = m_parts;
    clearSizeLimits();
    p.log->hide();
    setButtonsTop(bottomOf(p.progress) + groupGap());
    setClientHeight(bottomOf(p.buttons[0]) + margin);
    setCompactSizeLimits();
}

void MainFormGeometry::followResize()
{
    const Parts& p = m_parts;
    followClientWidth();
    p.browse->move(p.options->width() - p.browse->width() - browseRightGap, browseTopNow());
    p.folder->resize(p.options->width() - p.folder->x() - p.browse->width() - browseRightGap,
                     p.folder->height());
    centreButtons();
    if (detailed()) {
        setButtonsTop(clientHeight() - p.buttons[0]->height() - margin);
        layOutLog();
    }
}

void MainFormGeometry::refit()
{
    const Parts& p = m_parts;
    fitToFont();
    if (!detailed()) {
        clearSizeLimits();
        layOutCompactView();
        return;
    }
    // The detailed view keeps its height: the groups move, the log takes what is left.
    p.options->move(margin, groupGap());
    p.progress->move(margin, bottomOf(p.options) + groupGap());
    clearSizeLimits();
    setDetailedSizeLimits();
    followResize();
}

// The client area is the central widget between the menu bar and the status bar. Its height is
// derived from the window's, as the window's layout will place it, so it holds before the window is
// shown too.
int MainFormGeometry::clientHeight() const
{
    const QMainWindow* window = m_parts.window;
    const QMenuBar* bar = window->menuBar();
    int barHeight = 0;
    if (bar->isVisibleTo(window) && !bar->isNativeMenuBar()) {
        barHeight = bar->heightForWidth(window->width());
        if (barHeight < 0)
            barHeight = bar->sizeHint().height();
    }
    const auto* status = window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (status && status->isVisibleTo(window))
        barHeight += status->sizeHint().height();
    return window->height() - barHeight;
}

void MainFormGeometry::setClientHeight(int height)
{
    QMainWindow* window = m_parts.window;
    window->resize(window->width(), window->height() - clientHeight() + height);
}

void MainFormGeometry::setButtonsTop(int top)
{
    for (QPushButton* button : m_parts.buttons)
        button->move(button->x(), top);
}

void MainFormGeometry::centreButtons()
{
    const auto& [scan, exit, details] = m_parts.buttons;
    scan->move(buttonRowLeft(m_parts.window->width(), scan->width()), scan->y());
    exit->move(scan->x() + scan->width() + margin, exit->y());
    details->move(exit->x() + exit->width() + margin, details->y());
}

// The groups keep the client width less 16; what is inside them follows.
void MainFormGeometry::followClientWidth()
{
    const int groupWidth = m_parts.window->width() - 2 * margin;
    for (QGroupBox* group : {m_parts.options, m_parts.progress, m_parts.log})
        group->resize(groupWidth, group->height());
}

void MainFormGeometry::layOutLog()
{
    const Parts& p = m_parts;
    p.log->move(margin, bottomOf(p.progress) + groupGap());
    p.log->resize(p.progress->width(), p.buttons[0]->y() - p.log->y() - groupGap());
    p.list->resize(p.log->width() - p.list->x() - logInnerEdgeNow(),
                   p.log->height() - p.list->y() - logInnerEdgeNow());
}

void MainFormGeometry::clearSizeLimits()
{
    m_parts.window->setMinimumSize(0, 0);
    m_parts.window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// 450 pixels, or as wide as the button row needs: a large font must not push a button out of reach.
int MainFormGeometry::leastWidth() const
{
    const int row = 3 * m_parts.buttons[0]->width() + 2 * margin;
    return std::max(minimumWidth, row + 2 * margin);
}

// 550 pixels, or as high as the groups, a few lines of the log and the buttons need.
int MainFormGeometry::leastDetailedHeight() const
{
    const Parts& p = m_parts;
    const int menuHeight = p.window->height() - clientHeight();
    const int logHeight = p.list->y() + p.list->minimumSizeHint().height() + logInnerEdgeNow();
    const int client =
        bottomOf(p.progress) + groupGap() + logHeight + groupGap() + p.buttons[0]->height() + margin;
    return std::max(detailedMinimumHeight, menuHeight + client);
}

void MainFormGeometry::setCompactSizeLimits()
{
    QMainWindow* window = m_parts.window;
    const int fixedHeight = window->height();
    window->setMinimumSize(leastWidth(), fixedHeight);
    window->setMaximumSize(QWIDGETSIZE_MAX, fixedHeight);
    clampSizeLimitsToScreen(window);
}

void MainFormGeometry::setDetailedSizeLimits()
{
    QMainWindow* window = m_parts.window;
    window->setMinimumSize(leastWidth(), leastDetailedHeight());
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    clampSizeLimitsToScreen(window); // the log shrinks; the buttons stay at the bottom edge
}

bool MainFormGeometry::detailed() const
{
    return m_parts.log->isVisibleTo(m_parts.window);
}

} // namespace qvx
