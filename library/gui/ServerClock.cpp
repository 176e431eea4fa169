/*
 * Keeps a running copy of the server's time for the general component. ServerTarihCreate starts a
 * one-second QTimer that calls tick. tick reads the date from the component's master connection
 * only while no reading holds, and otherwise advances the last reading by the monotonic time since
 * the previous tick. Each tick then copies the result into the component's ServerDate.
 */
#include "ServerClock.h"

#include "GenelCmpContext.h"
#include "SqlExecution.h"

#include <QTimer>
#include <QtDebug>

namespace zb {

TZbServerClock::TZbServerClock(TZbGenelCmp &Genel, QObject *parent) : QObject(parent), m_genel(&Genel) {}

void TZbServerClock::ServerTarihCreate() {
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &TZbServerClock::tick);
    }
    m_timer->stop();
    m_timer->setInterval(1000);
    m_timer->start();
    tick();
}

void TZbServerClock::tick() {
    if (!m_genel)
        return;
    auto *master = qobject_cast<TZbConnection *>(m_genel->Master_DB);
    if (!master)
        return;
    if (!m_serverDate.isValid() || !m_sinceReading.isValid()) {
        // No reading yet (or the last one failed): ask the server.
        QString error;
        m_serverDate = GetServerDate(GenelCmpContext(*m_genel), *master, &error);
        ++m_serverReads;
        if (!error.isEmpty())
            qWarning().noquote() << "The server's time could not be read:" << error;
        m_sinceReading.start();
    } else {
        // restart() returns the milliseconds since the previous tick and restarts the count, so
        // the server's time is read just once.
        m_serverDate = m_serverDate.addMSecs(m_sinceReading.restart());
    }
    m_genel->ServerDate = m_serverDate;
}

} // namespace zb
