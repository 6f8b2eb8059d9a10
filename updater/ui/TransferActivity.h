// The signs of life of one transfer on its page: while nothing has arrived, or an amount whose whole is
// not known, the gauge is busy rather than standing at 0, and the line says what the window waits for
// ("Connecting to …", then "Waiting for …" with the seconds of silence). Once figures arrive the page
// shows its own text on the line; the gauge follows them.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QLabel;
class QProgressBar;

namespace wrenlift {

class TransferActivity : public QObject
{
    Q_OBJECT
public:
    // Silence this long after the start turns "Connecting to" into "Waiting for".
    static constexpr int defaultQuietMs = 3000;

    TransferActivity(QLabel* line, QProgressBar* gauge, QObject* parent = nullptr);

    void setQuietInterval(int milliseconds) { m_quietMs = milliseconds; }

    // A transfer from `server` starts (again): nothing has arrived.
    void start(const QString& server);
    // Data arrived: the gauge shows `percent`, or stays busy while it would show 0 (no length announced,
    // or less than one percent of it).
    void arrived(int percent);
    // The transfer is over: the gauge stands still at `percent`.
    void stop(int percent);

    bool isBusy() const;

private:
    void showSilence();
    void setGauge(int percent);

    QLabel* m_line;
    QProgressBar* m_gauge;
    QString m_server;
    QElapsedTimer m_since;
    QTimer m_tick;
    int m_quietMs = defaultQuietMs;
};

} // namespace wrenlift
