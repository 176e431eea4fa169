/*
 * Runs a handler so that no std::exception leaves it: a SilentAbort ends quietly, and any other
 * exception's text goes to report, or to qWarning when report is empty.
 */
#include "SilentAbort.h"

#include <QDebug>

namespace zb {

bool runGuarded(const std::function<void()> &handler, const std::function<void(const QString &)> &report) {
    try {
        handler();
        return true;
    } catch (const SilentAbort &) {
        return false;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        if (report)
            report(text);
        else
            qWarning().noquote() << text;
        return false;
    }
}

} // namespace zb
