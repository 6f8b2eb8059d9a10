#include "validator/ui/ScanDriver.h"

#include "common/base/PathText.h"
#ifdef QVX_HAVE_CATALOGUE
#include "validator/catalogue/ContentCatalogue.h"
#endif
#include "validator/settings/SettingsKeys.h"
#include "validator/settings/SettingsStore.h"

#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace qvx {

namespace {

// The per-file figures and the gauge follow the scan at about the rate of the screen.
constexpr int kPollIntervalMs = 16;

} // namespace

ScanDriver::ScanDriver(QWidget* window, SettingsStore& store)
    : m_window(window), m_store(store), m_pollTimer(new QTimer(this))
{
    m_pollTimer->setInterval(kPollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ScanDriver::deliverUpdate);
}

ScanDriver::~ScanDriver() = default;

void ScanDriver::start(const QString& folder)
{
    m_running = true;
    using namespace SettingsKeys;
    const ScanSettings settings{.deviceReads = m_store.readBool(kDeviceReads, true),
                                .readers = m_store.readText(kReaders).toInt(),
                                .contentCheck = openCatalogue(folder)};
    m_engine.start(pathFromText(folder), settings);
    m_pollTimer->start();
}

void ScanDriver::requestStop()
{
    m_engine.requestStop();
}

// The catalogue of file contents when the options ask for one. The scan opens and loads it on a
// thread of its own (a large one takes seconds, a locked one must not hold the window) and tells
// what the user must know through its updates (showScanNotes).
std::shared_ptr<ContentCheck> ScanDriver::openCatalogue(const QString& folder)
{
#ifdef QVX_HAVE_CATALOGUE
    using namespace SettingsKeys;
    m_catalogue.reset();
    if (!m_store.readBool(kRememberContents, false))
        return {};
    m_catalogue = std::make_shared<ContentCatalogue>(pathFromText(folder),
                                                     pathFromText(m_store.readText(kCatalogueFile)), false);
    if (m_store.readBool(kCheckPortion, false))
        m_catalogue->setPlan({.portionPercent = portionPercentFrom(m_store.readText(kPortionPercent)),
                              .olderThanDays = std::nullopt});
    return m_catalogue;
#else
    Q_UNUSED(folder);
    return nullptr; // this build has no catalogue
#endif
}

// What the catalogue had to say as it opened (a first scan only records, a damaged catalogue was
// moved aside, one that cannot be used), shown beside the scan without holding it.
void ScanDriver::showScanNotes(const std::vector<ScanNote>& notes, bool catalogueDropped)
{
    QStringList lines;
    for (const ScanNote& note : notes)
        lines << QString::fromStdString(note.text);
    if (catalogueDropped)
        lines << tr("This scan does not use the catalogue.");
    auto* box = new QMessageBox(QMessageBox::Information, m_window->windowTitle(),
                                lines.join(QLatin1Char('\n')), QMessageBox::Ok, m_window);
    box->setObjectName(QStringLiteral("catalogueNote"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ScanDriver::scanEvent()
{
    if (!m_updateQueued.exchange(true))
        QMetaObject::invokeMethod(this, &ScanDriver::deliverUpdate, Qt::QueuedConnection);
}

void ScanDriver::deliverUpdate()
{
    m_updateQueued = false;
    if (!m_running)
        return;
    const ScanUpdate update = m_engine.takeUpdate();
    if (!update.notes.empty() || update.contentCheckDropped)
        showScanNotes(update.notes, update.contentCheckDropped);
    emit updated(update);
    if (!update.ended)
        return;
        // What the catalogue found (unchanged, changed, modified, new, gone) is told with the end; its
        // lock goes now, not with a reader that the system may still hold.
#ifdef QVX_HAVE_CATALOGUE
    if (m_catalogue) {
        m_catalogue->release();
        if (m_catalogue->opened())
            emit catalogueSummary(QString::fromStdString(qvx::CatalogueSummary(*m_catalogue)));
    }
#endif
    m_catalogue.reset();
    m_pollTimer->stop();
    m_running = false;
    emit ended(*update.ended);
}

} // namespace qvx
