#pragma once

// Driving modal dialogs from the test itself: a test arms an action, then opens the dialog; the
// action runs on the dialog once it shows and must end it.

#include <QTimer>

#include <functional>

class QDialog;

namespace zbtest {

// Runs action on the modal dialog on top once it shows (a dialog other than above, when given).
// Gives up quietly after a few turns of the event loop without one.
void onModal(std::function<void(QDialog *)> action, QDialog *above = nullptr);

// While it lives, a modal dialog still open after a long while fails the running test and is
// closed, so that no test waits for a person.
class ModalWatchdog {
public:
    ModalWatchdog();
    ModalWatchdog(const ModalWatchdog &) = delete;
    ModalWatchdog &operator=(const ModalWatchdog &) = delete;

private:
    QTimer m_timer;
};

} // namespace zbtest
