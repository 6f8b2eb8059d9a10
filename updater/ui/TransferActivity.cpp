/*
 * Drives one transfer's status line and gauge. start() resets the clock and gauge, and a 250 ms
 * timer rewrites the line until the first arrived() or stop() halts it. A 0–0 range is Qt's busy
 * indicator, which isBusy() reads back.
 */
#include "updater/ui/TransferActivity.h"

#include <QLabel>
#include <QProgressBar>

namespace wrenlift {

TransferActivity::TransferActivity(QLabel* line, QProgressBar* gauge, QObject* parent)
    : QObject(parent), m_line(line), m_gauge(gauge)
{
    m_tick.setInterval(250);
    connect(&m_tick, &QTimer::timeout, this, &TransferActivity::showSilence);
}

void TransferActivity::start(const QString& server)
{
    m_server = server;
    m_since.start();
    setGauge(0);
    showSilence();
    m_tick.start();
}

void TransferActivity::arrived(int percent)
{
    m_tick.stop();
    setGauge(percent);
}

void TransferActivity::stop(int percent)
{
    m_tick.stop();
    m_gauge->setRange(0, 100);
    m_gauge->setValue(percent);
}

bool TransferActivity::isBusy() const
{
    return m_gauge->maximum() == 0;
}

void TransferActivity::showSilence()
{
    // Seconds are truncated: with a 3000 ms quiet interval, 4999 ms of silence reads "no answer
    // for 4 s".
    const qint64 quiet = m_since.elapsed();
    m_line->setText(quiet < m_quietMs
                        ? tr("Connecting to %1\u2026").arg(m_server)
                        : tr("Waiting for %1\u2026 (no answer for %2 s)").arg(m_server).arg(quiet / 1000));
    m_line->adjustSize();
}

void TransferActivity::setGauge(int percent)
{
    if (percent <= 0) {
        m_gauge->setRange(0, 0);
        return;
    }
    m_gauge->setRange(0, 100);
    m_gauge->setValue(percent);
}

} // namespace wrenlift
