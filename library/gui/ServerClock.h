#pragma once

// The server's time kept by the general component: read from its master connection and advanced
// without asking the server every second.

#include "ZbGenel.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QTimer;

namespace zb {

// A running copy of the server's time: read from the server (the component's Master_DB, a
// TZbConnection) whenever it has no reading, then advanced every second by a monotonic clock
// without asking the server again. The component's ServerDate follows it.
class TZbServerClock : public QObject {
    Q_OBJECT
public:
    explicit TZbServerClock(TZbGenelCmp &Genel, QObject *parent = nullptr);

    // Starts (or restarts) the one-second tick and runs it once at once.
    void ServerTarihCreate();
    QDateTime ServerDate() const { return m_serverDate; }
    int serverReads() const { return m_serverReads; }
    void tick();

private:
    QPointer<TZbGenelCmp> m_genel;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_sinceReading;
    QDateTime m_serverDate;
    int m_serverReads = 0;
};

} // namespace zb
