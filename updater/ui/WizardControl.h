// The wizard control of the updater window: a stack of pages above a button bar of seven kinds.
// It moves between pages only when a page's handler leaves Stop unset; the window drives it otherwise.
#pragma once

#include "updater/ui/WizardPage.h"

#include <QWidget>
#include <array>

class QFrame;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace wrenlift {

class WizardControl : public QWidget
{
    Q_OBJECT
public:
    explicit WizardControl(QWidget* parent = nullptr);

    // Appends a page; the first page added becomes the active one.
    void addPage(WizardPage* page);
    QList<WizardPage*> pages() const { return m_pages; }

    WizardPage* activePage() const;
    void setActivePage(WizardPage* page);

    QPushButton* button(WizardPage::Button kind) const;
    // Next when visible and enabled, else Finish when visible and enabled, else none. Escape presses
    // Cancel when visible and enabled, else Finish.
    QPushButton* defaultButton() const;

    // The size of the whole control at which the pages show whole. Made smaller (on a small screen),
    // the pages scroll and the button bar stays in view.
    void setNaturalSize(QSize size);

signals:
    void cancelButtonClicked();
    void helpButtonClicked();
    void finishButtonClicked(); // the page's Finish handler left Stop unset
    void activePageChanged(WizardPage* page);

private:
    void refreshButtons();
    void pressNext();
    void pressFinish();
    void pressBack();
    void pressReturn();
    void pressEscape();

    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_stack = nullptr;
    QFrame* m_divider = nullptr;
    QWidget* m_bar = nullptr;
    QList<WizardPage*> m_pages;
    std::array<QPushButton*, 7> m_buttons{};
};

} // namespace wrenlift
