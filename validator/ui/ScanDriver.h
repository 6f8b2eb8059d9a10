// One scan as the window runs it: the scan object of the core, started with the reading settings and
// the catalogue of file contents that the options ask for, and its news brought to the window's thread
// as soon as the scan has some and a few dozen times a second besides. The window shows what it is
// given; it never waits on the scan.
#pragma once

#include "validator/core/ScanEngine.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QTimer;
class QWidget;

namespace qvx {

class ContentCatalogue;
class SettingsStore;

class ScanDriver : public QObject, private ScanListener
{
    Q_OBJECT

public:
    // The store holds the reading settings and the catalogue's; `window` is where notes about the
    // catalogue are shown. Both outlive the driver.
    ScanDriver(QWidget* window, SettingsStore& store);
    ~ScanDriver() override;

    // Starts a scan of the folder as typed; the store's settings say how it reads.
    void start(const QString& folder);
    // Asks the running scan to stop; it ends within moments, reported as every end is.
    void requestStop();
    // From start() until the end has been delivered.
    bool running() const { return m_running; }

    // Milliseconds of the reading pass, up to now or to its end.
    std::uint32_t elapsedMs() const { return m_engine.elapsedMs(); }
    // Folders of the last counting pass, the scanned one included.
    std::size_t folderCount() const { return m_engine.folders().size(); }

signals:
    // What changed since the last update, on the window's thread. The last update of a scan carries
    // its end; ended follows it.
    void updated(const qvx::ScanUpdate& update);
    // What the catalogue found, at the end of a scan that used one.
    void catalogueSummary(const QString& summary);
    // The scan is over and running() false.
    void ended(qvx::ScanEnd end);

private:
    // Any thread: the scan has news; deliverUpdate runs soon on the window's thread.
    void scanEvent() override;
    void deliverUpdate();
    std::shared_ptr<ContentCheck> openCatalogue(const QString& folder);
    void showScanNotes(const std::vector<ScanNote>& notes, bool catalogueDropped);

    QWidget* m_window;
    SettingsStore& m_store;
    bool m_running = false;
    // The running scan's catalogue of file contents, when the options ask for one.
    std::shared_ptr<ContentCatalogue> m_catalogue;
    // Takes the scan's news a few dozen times a second while it runs.
    QTimer* m_pollTimer;
    // Set while a deliverUpdate is queued; before m_engine, which may use it until it goes.
    std::atomic<bool> m_updateQueued{false};
    ScanEngine m_engine{this};
};

} // namespace qvx
