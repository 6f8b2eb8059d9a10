/*
 * Builds the about dialog. The constructor creates every label and the close button as children,
 * fills the three address links, hides the updates row when updates are not offered, and routes
 * the button through an action to accept(). FormCreate then places each widget by hand at its
 * preferred size and fixes the dialog's size to fit. It must run after the texts and the
 * visibility are set, since both change the size hints and which rows are laid out.
 */
#include "validator/dialogs/AboutForm.h"

#include "QvxVersion.h"
#include "validator/dialogs/DialogLayout.h"
#include "validator/dialogs/WebLabel.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace qvx {

namespace {

// The same UTF-8 text is both shown and used as the link's target, so the label displays the
// address itself.
void setLink(WebLabel& label, const char* address)
{
    const QString text = QString::fromUtf8(address);
    label.setText(text);
    label.setUrl(QUrl(text));
}

} // namespace

TfrmAbout::TfrmAbout(const QString& versionText, bool updatesOffered, QWidget* parent)
    : QDialog(parent), m_versionText(versionText),
      lblDescription(new QLabel(tr("Quorvex file validator, version"), this)), lVersion(new QLabel(this)),
      lblFreeware(new QLabel(tr("Freeware by %1.").arg(QString::fromUtf8(QVX_MAKER_NAME)), this)),
      lblHomeURL(new QLabel(tr("Home page:"), this)), lblSupportURL(new QLabel(tr("Support:"), this)),
      lblUpdatesURL(new QLabel(tr("Updates:"), this)), lHomeURL(new WebLabel(this)),
      lSupportURL(new WebLabel(this)), lUpdatesURL(new WebLabel(this)),
      btnClose(new QPushButton(tr("&Close"), this))
{
    // The actions hang off a plain QObject owned by the dialog, so they are deleted with it. The
    // button's click reaches accept() only through actClose.
    auto* ActionList1 = new QObject(this);
    auto* actClose = new QAction(tr("Close"), ActionList1);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About Quorvex"));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lVersion->setObjectName(QStringLiteral("lVersion"));
    lblFreeware->setObjectName(QStringLiteral("lblFreeware"));
    lblHomeURL->setObjectName(QStringLiteral("lblHomeURL"));
    lblSupportURL->setObjectName(QStringLiteral("lblSupportURL"));
    lblUpdatesURL->setObjectName(QStringLiteral("lblUpdatesURL"));
    lHomeURL->setObjectName(QStringLiteral("lHomeURL"));
    lSupportURL->setObjectName(QStringLiteral("lSupportURL"));
    lUpdatesURL->setObjectName(QStringLiteral("lUpdatesURL"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    actClose->setObjectName(QStringLiteral("actClose"));

    setLink(*lHomeURL, QVX_HOME_URL);
    setLink(*lSupportURL, QVX_SUPPORT_URL);
    setLink(*lUpdatesURL, QVX_UPDATES_URL);
    // Hiding both halves of the row here is what FormCreate tests with isHidden to leave the row
    // out of the layout.
    lblUpdatesURL->setVisible(updatesOffered);
    lUpdatesURL->setVisible(updatesOffered);
    lVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnClose->setDefault(true);

    connect(btnClose, &QPushButton::clicked, actClose, &QAction::trigger);
    connect(actClose, &QAction::triggered, this, &TfrmAbout::actCloseExecute);

    FormCreate();
}

void TfrmAbout::FormCreate()
{
    using namespace DialogLayout;
    // Applies the style and font first, so the size hints read below match what will be shown.
    ensurePolished();
    const auto place = [](QWidget& widget, int left, int top) {
        widget.setGeometry(left, top, widget.sizeHint().width(), widget.sizeHint().height());
    };

    // Description and version on one line, the maker below, then one row per address with the
    // home page last; the close button stands to the right, level with the last row.
    lVersion->setText(m_versionText);
    place(*lblDescription, kMargin, kMargin);
    place(*lVersion, lblDescription->x() + lblDescription->width() + 4, kMargin);
    place(*lblFreeware, kMargin, lblDescription->y() + lblDescription->height() + kMargin);

    const int captionWidth = std::max({lblHomeURL->sizeHint().width(), lblSupportURL->sizeHint().width(),
                                       lblUpdatesURL->sizeHint().width()});
    // Every link starts at one left edge past the widest caption, so the addresses line up
    // whatever length each caption's translation has.
    const int linkLeft = kMargin + captionWidth + kMargin;
    int top = lblFreeware->y() + lblFreeware->height() + 2 * kMargin;
    int right = std::max(lVersion->x() + lVersion->width(), lblFreeware->x() + lblFreeware->width());
    // Support comes first and the home page last, because the close button is aligned to the home
    // row. The home row is never hidden here, so it always gets a place.
    const std::pair<QLabel*, WebLabel*> rows[] = {
        {lblSupportURL, lSupportURL}, {lblUpdatesURL, lUpdatesURL}, {lblHomeURL, lHomeURL}};
    for (const auto& [caption, link] : rows) {
        if (link->isHidden())
            continue;
        place(*caption, kMargin, top);
        place(*link, linkLeft, top);
        right = std::max(right, link->x() + link->width());
        // Each row steps down by the taller of its caption and link, plus 4 pixels.
        top += std::max(caption->height(), link->height()) + 4;
    }

    const QSize buttonSize(std::max(btnClose->sizeHint().width(), 88), btnClose->sizeHint().height());
    // The button is at least 88 pixels wide, with its bottom level with the home link's bottom, 24
    // pixels right of the widest row. Example: with right = 300 and a hint of 75, it is 88 wide at
    // x = 324, giving a client width of 324 + 88 + 8 = 420.
    btnClose->setGeometry(right + 3 * kMargin, lHomeURL->y() + lHomeURL->height() - buttonSize.height(),
                          buttonSize.width(), buttonSize.height());
    const int clientWidth = btnClose->x() + btnClose->width() + kMargin;
    const int clientHeight = lHomeURL->y() + lHomeURL->height() + kMargin;
    fixClientSize(*this, clientWidth, clientHeight);
}

void TfrmAbout::actCloseExecute()
{
    // Ends exec() with QDialog::Accepted.
    accept();
}

} // namespace qvx
