/*
 * Paints one wizard page's header and holds the page's button sets and its Next/Finish handlers.
 * Title, subtitle and icon setters repaint only the header strip, and the button setters emit
 * buttonsChanged.
 */
#include "updater/ui/WizardPage.h"

#include <QPainter>

namespace wrenlift {

namespace {
constexpr int TitleLeft = 16;
constexpr int TitleTop = 9;
constexpr int SubtitleIndent = 4;
constexpr QPoint IconPos{589, 11};
} // namespace

WizardPage::WizardPage(QWidget* parent) : QWidget(parent)
{
    // The page itself holds the focus while it is shown, so Enter reaches the default button.
    setFocusPolicy(Qt::StrongFocus);
}

void WizardPage::setTitle(const QString& title)
{
    m_title = title;
    // Only the header strip, HeaderHeight pixels tall, is repainted; the page's content below is
    // left alone.
    update(0, 0, width(), HeaderHeight);
}

void WizardPage::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    update(0, 0, width(), HeaderHeight);
}

void WizardPage::setIcon(const QPixmap& icon)
{
    m_icon = icon;
    update(0, 0, width(), HeaderHeight);
}

void WizardPage::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    // Emitted on every call, even when the set is unchanged.
    emit buttonsChanged();
}

void WizardPage::setEnabledButtons(Buttons buttons)
{
    m_enabled = buttons;
    emit buttonsChanged();
}

bool WizardPage::runNextButtonHandler()
{
    // Starts false, so a page with no handler, or one that leaves the flag alone, lets the press
    // go ahead.
    bool stop = false;
    if (m_onNext)
        m_onNext(stop);
    return stop;
}

bool WizardPage::runFinishButtonHandler()
{
    bool stop = false;
    if (m_onFinish)
        m_onFinish(stop);
    return stop;
}

void WizardPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect header(0, 0, width(), HeaderHeight);
    painter.fillRect(header, palette().base());

    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    painter.setFont(titleFont);
    painter.setPen(palette().text().color());
    const QFontMetrics titleMetrics(titleFont);
    // The tops of the title's letters sit TitleTop (9) pixels below the header's top.
    const int titleBaseline = TitleTop + titleMetrics.ascent();
    painter.drawText(TitleLeft, titleBaseline, m_title);

    QFont subtitleFont = font();
    subtitleFont.setBold(false);
    subtitleFont.setPixelSize(11);
    painter.setFont(subtitleFont);
    const int subtitleTop = titleBaseline + titleMetrics.descent() + 4;
    // Width 589 - 8 - 16 - 4 = 561 pixels, so the wrapped subtitle ends 8 pixels left of the icon.
    const QRect subtitleRect(TitleLeft + SubtitleIndent, subtitleTop,
                             IconPos.x() - 8 - TitleLeft - SubtitleIndent, HeaderHeight - subtitleTop);
    painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_subtitle);

    if (!m_icon.isNull())
        painter.drawPixmap(QRect(IconPos, QSize(32, 32)), m_icon);

    // An etched divider, as native wizards draw under their headers.
    painter.setPen(palette().mid().color());
    // Drawn on rows 53 and 54, the last two rows of the header.
    painter.drawLine(0, HeaderHeight - 2, width(), HeaderHeight - 2);
    painter.setPen(palette().light().color());
    painter.drawLine(0, HeaderHeight - 1, width(), HeaderHeight - 1);
}

} // namespace wrenlift
