#include "updater/ui/WizardControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <bit>

namespace wrenlift {

namespace {

struct ButtonLook
{
    WizardPage::Button kind;
    const char* objectName;
    const char* caption;
    int width;
};

// In bar order, left to right.
constexpr std::array<ButtonLook, 7> ButtonLooks{{
    {WizardPage::Start, "btnStart", QT_TRANSLATE_NOOP("WizardControl", "To &Start Page"), 85},
    {WizardPage::Last, "btnLast", QT_TRANSLATE_NOOP("WizardControl", "To &Last Page"), 85},
    {WizardPage::Back, "btnBack", QT_TRANSLATE_NOOP("WizardControl", "< &Back"), 75},
    {WizardPage::Next, "btnNext", QT_TRANSLATE_NOOP("WizardControl", "&Next >"), 75},
    {WizardPage::Finish, "btnFinish", QT_TRANSLATE_NOOP("WizardControl", "&Finish"), 75},
    {WizardPage::Cancel, "btnCancel", QT_TRANSLATE_NOOP("WizardControl", "Cancel"), 75},
    {WizardPage::Help, "btnHelp", QT_TRANSLATE_NOOP("WizardControl", "&Help"), 75},
}};

constexpr int ButtonHeight = 23;
constexpr int BarMargin = 8;
constexpr int ButtonGap = 6;

std::size_t indexOf(WizardPage::Button kind)
{
    return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(kind)));
}

} // namespace

WizardControl::WizardControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Wizard"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pagesScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_stack = new QStackedWidget;
    m_scroll->setWidget(m_stack);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Sunken);

    m_bar = new QWidget(this);
    m_bar->setFixedHeight(ButtonHeight + 2 * BarMargin);
    // Right-aligned in bar order; Back and Next touch as one pair, the others keep a gap. A hidden
    // button leaves no hole.
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(BarMargin, BarMargin, BarMargin, BarMargin);
    row->setSpacing(ButtonGap);
    row->addStretch(1);
    auto* backNext = new QHBoxLayout;
    backNext->setSpacing(0);
    for (const ButtonLook& look : ButtonLooks) {
        auto* button = new QPushButton(tr(look.caption), m_bar);
        button->setObjectName(QLatin1String(look.objectName));
        button->setFixedSize(look.width, ButtonHeight);
        button->setAutoDefault(false);
        m_buttons[indexOf(look.kind)] = button;
        if (look.kind == WizardPage::Back || look.kind == WizardPage::Next) {
            backNext->addWidget(button);
            if (look.kind == WizardPage::Back)
                row->addLayout(backNext);
        } else {
            row->addWidget(button);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_divider);
    layout->addWidget(m_bar);

    connect(button(WizardPage::Next), &QPushButton::clicked, this, &WizardControl::pressNext);
    connect(button(WizardPage::Finish), &QPushButton::clicked, this, &WizardControl::pressFinish);
    connect(button(WizardPage::Back), &QPushButton::clicked, this, &WizardControl::pressBack);
    connect(button(WizardPage::Cancel), &QPushButton::clicked, this, &WizardControl::cancelButtonClicked);
    connect(button(WizardPage::Help), &QPushButton::clicked, this, &WizardControl::helpButtonClicked);
    connect(button(WizardPage::Start), &QPushButton::clicked, this, [this] {
        if (!m_pages.isEmpty())
            setActivePage(m_pages.first());
    });
    connect(button(WizardPage::Last), &QPushButton::clicked, this, [this] {
        if (!m_pages.isEmpty())
            setActivePage(m_pages.last());
    });

    // Enter and Escape act on the whole window, wherever the focus is, as in a dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &WizardControl::pressReturn);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &WizardControl::pressEscape);

    refreshButtons();
}

void WizardControl::addPage(WizardPage* page)
{
    m_pages.append(page);
    m_stack->addWidget(page);
    connect(page, &WizardPage::buttonsChanged, this, [this, page] {
        if (page == activePage())
            refreshButtons();
    });
    if (m_pages.size() == 1)
        setActivePage(page);
}

WizardPage* WizardControl::activePage() const
{
    return qobject_cast<WizardPage*>(m_stack->currentWidget());
}

void WizardControl::setActivePage(WizardPage* page)
{
    if (!page || !m_pages.contains(page))
        return;
    QWidget* focus = window()->focusWidget();
    const bool focusInWizard = focus && isAncestorOf(focus);
    m_stack->setCurrentWidget(page);
    refreshButtons();
    // Focus left on the old page or on a button now hidden goes to the new page.
    if (focusInWizard) {
        QWidget* now = window()->focusWidget();
        if (!now || !m_bar->isAncestorOf(now) || !now->isVisibleTo(this))
            page->setFocus();
    }
    emit activePageChanged(page);
}

QPushButton* WizardControl::button(WizardPage::Button kind) const
{
    return m_buttons[indexOf(kind)];
}

QPushButton* WizardControl::defaultButton() const
{
    for (const auto kind : {WizardPage::Next, WizardPage::Finish}) {
        QPushButton* candidate = button(kind);
        if (candidate->isVisibleTo(this) && candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

void WizardControl::setNaturalSize(QSize size)
{
    // The pages' controls end short of the right edge by more than a scroll bar: a page that scrolls
    // up and down needs no scroll bar across as well.
    const int scrollBar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    m_stack->setMinimumSize(size.width() - scrollBar,
                            size.height() - m_divider->sizeHint().height() - m_bar->height());
}

void WizardControl::refreshButtons()
{
    const WizardPage* page = activePage();
    const WizardPage::Buttons visible = page ? page->visibleButtons() : WizardPage::Buttons{};
    const WizardPage::Buttons enabled = page ? page->enabledButtons() : WizardPage::Buttons{};
    for (const ButtonLook& look : ButtonLooks) {
        QPushButton* b = button(look.kind);
        b->setVisible(visible.testFlag(look.kind));
        b->setEnabled(enabled.testFlag(look.kind));
    }
    QPushButton* preferred = defaultButton();
    for (QPushButton* b : m_buttons)
        b->setDefault(b == preferred);
    // Placed at once, not at the next turn of the event loop, so the bar never shows the old set.
    m_bar->layout()->activate();
}

void WizardControl::pressNext()
{
    WizardPage* page = activePage();
    if (!page || page->runNextButtonHandler())
        return;
    // The handler may have changed the page itself; move on from where the wizard stands now.
    const qsizetype index = m_pages.indexOf(activePage());
    if (index >= 0 && index + 1 < m_pages.size())
        setActivePage(m_pages.at(index + 1));
}

void WizardControl::pressFinish()
{
    WizardPage* page = activePage();
    if (!page || page->runFinishButtonHandler())
        return;
    emit finishButtonClicked();
}

void WizardControl::pressBack()
{
    const qsizetype index = m_pages.indexOf(activePage());
    if (index > 0)
        setActivePage(m_pages.at(index - 1));
}

void WizardControl::pressReturn()
{
    // A focused bar button takes Enter for itself, as push buttons do in dialogs.
    auto* focused = qobject_cast<QPushButton*>(window()->focusWidget());
    const bool ownButton =
        focused && std::find(m_buttons.begin(), m_buttons.end(), focused) != m_buttons.end();
    QPushButton* target = ownButton ? focused : defaultButton();
    if (target && target->isVisibleTo(this) && target->isEnabled())
        target->click();
}

void WizardControl::pressEscape()
{
    // Escape leaves the wizard on every page: through Cancel, or, on a page that offers no Cancel (an
    // outcome), through Finish.
    for (const auto kind : {WizardPage::Cancel, WizardPage::Finish}) {
        QPushButton* candidate = button(kind);
        if (candidate->isVisibleTo(this) && candidate->isEnabled()) {
            candidate->click();
            return;
        }
    }
}

} // namespace wrenlift
