#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace zb {

// Ends the current user-interface handler after its message has been shown; nothing further is
// reported. It never crosses the event loop: every handler runs inside runGuarded.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "silent abort"; }
};

// Runs a handler. A SilentAbort ends it quietly (returns false); any other exception is passed to
// report (with its text) and also returns false.
bool runGuarded(const std::function<void()> &handler,
                const std::function<void(const QString &)> &report = {});

} // namespace zb
