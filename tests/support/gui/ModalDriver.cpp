/*
 * Lets a test act on modal dialogs from inside the event loop: onModal polls for a new active
 * modal dialog over queued turns, and ModalWatchdog fails and closes any still open.
 */
#include "ModalDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

namespace zbtest {

static void onModalAttempt(std::function<void(QDialog *)> action, QDialog *above, int attempt) {
    QTimer::singleShot(0, qApp, [action = std::move(action), above, attempt] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == above) {
            // Retries on each later turn up to attempt 50, so 51 checks in all, then gives up
            // without calling action.
            if (attempt < 50)
                onModalAttempt(action, above, attempt + 1);
            return;
        }
        action(dialog);
    });
}

void onModal(std::function<void(QDialog *)> action, QDialog *above) {
    onModalAttempt(std::move(action), above, 0);
}

ModalWatchdog::ModalWatchdog() {
    m_timer.setInterval(20000);
    QObject::connect(&m_timer, &QTimer::timeout, [] {
        while (auto *w = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a modal dialog was left open: " << w->objectName().toStdString();
            w->close();
        }
    });
    m_timer.start();
}

} // namespace zbtest
