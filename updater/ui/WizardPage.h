// One page of the wizard control: a 55-pixel header (title, subtitle, icon), free content below it,
// and the page's own sets of visible and enabled buttons and its Next/Finish handlers.
#pragma once

#include <QFlags>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace wrenlift {

class WizardPage : public QWidget
{
    Q_OBJECT
public:
    enum Button
    {
        Start = 0x01,
        Last = 0x02,
        Back = 0x04,
        Next = 0x08,
        Finish = 0x10,
        Cancel = 0x20,
        Help = 0x40,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons AllButtons{0x7f};

    // A handler may set Stop to keep the wizard from acting on the press itself.
    using StopHandler = std::function<void(bool& stop)>;

    static constexpr int HeaderHeight = 55;

    explicit WizardPage(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);
    void setIcon(const QPixmap& icon);

    Buttons visibleButtons() const { return m_visible; }
    void setVisibleButtons(Buttons buttons);
    Buttons enabledButtons() const { return m_enabled; }
    void setEnabledButtons(Buttons buttons);

    void setNextButtonHandler(StopHandler handler) { m_onNext = std::move(handler); }
    void setFinishButtonHandler(StopHandler handler) { m_onFinish = std::move(handler); }
    // Runs the page's handler, if any; returns the Stop flag it left.
    bool runNextButtonHandler();
    bool runFinishButtonHandler();

signals:
    void buttonsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_subtitle;
    QPixmap m_icon;
    Buttons m_visible = AllButtons;
    Buttons m_enabled = AllButtons;
    StopHandler m_onNext;
    StopHandler m_onFinish;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WizardPage::Buttons)

} // namespace wrenlift
