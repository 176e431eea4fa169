#pragma once

// What a run's work is given besides its job while it works on its worker thread.

#include <QDeadlineTimer>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <functional>

namespace zb::backup {

// Whether the run is to stop, and where it reports what it does. The work calls these from its
// worker thread; whoever made the environment sees to it that each report reaches the thread that
// shows it. A report nobody wants is left empty.
struct RunEnvironment {
    const std::atomic_bool *cancelFlag = nullptr; // set when the run is to stop
    std::function<void(int value, int maximum)> progress;
    // What a folder run found to back up: sub-folders, files and their bytes.
    std::function<void(double folders, double files, double bytes)> listed;
    std::function<void(qint64 bytes)> received; // bytes of the backup file so far
    // Before each portion of a stream goes out, with the bytes sent so far, unthrottled: a caller
    // that paces the stream may hold it there (the work waits while it returns).
    std::function<void(qint64 bytes)> sending;
    std::function<void(const QString &path)> targetChanged; // where the run writes

    bool cancelled() const { return cancelFlag && cancelFlag->load(); }
    // Waits ms milliseconds; false, at once, when the run is cancelled meanwhile.
    bool waitUnlessCancelled(int ms) const {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (cancelled())
                return false;
            QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, deadline.remainingTime())));
        }
        return !cancelled();
    }
    void reportProgress(int value, int maximum) const {
        if (progress)
            progress(value, maximum);
    }
    void reportListed(double folders, double files, double bytes) const {
        if (listed)
            listed(folders, files, bytes);
    }
    void reportReceived(qint64 bytes) const {
        if (received)
            received(bytes);
    }
    void reportSending(qint64 bytes) const {
        if (sending)
            sending(bytes);
    }
    void reportTarget(const QString &path) const {
        if (targetChanged)
            targetChanged(path);
    }
};

} // namespace zb::backup
