#include "ThreadEventWait.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace zb {

bool waitForThreadEvent(int msec) {
    if (msec <= 0)
        return false;
    const QDeadlineTimer deadline(msec);
    const auto sleepTheRest = [&deadline] {
        const qint64 left = deadline.remainingTime();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
        return false;
    };
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
        return sleepTheRest();
    GMainContext *context = g_main_context_ref_thread_default();
    const auto unref = qScopeGuard([context] { g_main_context_unref(context); });
    if (!g_main_context_acquire(context))
        return sleepTheRest(); // another thread runs this context: not ours to watch
    const auto release = qScopeGuard([context] { g_main_context_release(context); });

    // Prepare and query as an iteration of the loop would, then poll the context's descriptors
    // (its wake-up descriptor, which every posted event and every window-system event writes to,
    // and the socket notifiers') without checking or dispatching anything. The sources' own
    // time-outs (the thread's timers) are left out: only the time asked for bounds the poll.
    std::vector<GPollFD> fds(16);
    const GPollFunc poll = g_main_context_get_poll_func(context);
    for (;;) {
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        gint sourceTimeout = 0;
        gint count = g_main_context_query(context, priority, &sourceTimeout, fds.data(), gint(fds.size()));
        if (count > gint(fds.size())) {
            fds.resize(size_t(count));
            count = g_main_context_query(context, priority, &sourceTimeout, fds.data(), gint(fds.size()));
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        const gint ready = poll(fds.data(), guint(std::max(count, 0)), gint(std::min<qint64>(left, INT_MAX)));
        if (ready > 0) {
            // Checked (which takes note of the wake-up) but not dispatched: the next wait waits for
            // what arrives after this one, and the event loop still finds the events pending.
            g_main_context_check(context, priority, fds.data(), count);
            return true;
        }
        if (ready < 0 && errno != EINTR)
            return sleepTheRest();
    }
}

} // namespace zb
