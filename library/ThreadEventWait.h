#pragma once

namespace zb {

// Waits up to msec milliseconds for something to arrive for the calling thread: an event posted to
// it (a posted event, a queued signal, a timer of another thread's making), input the window
// system hands to it, or one of its socket notifiers' sockets becoming ready. Nothing is
// processed: what arrived is still there for the thread's event loop. Returns true when something
// arrived (or was already waiting unseen) before the time was up. Timers of the thread itself do
// not end the wait.
//
// The thread's event dispatcher is watched through its GLib main context, which lets a thread
// poll for its sources without dispatching them. A thread whose dispatcher is not GLib-based
// (QT_NO_GLIB set), or that has none, cannot be watched this way: it sleeps the whole time and gets
// false.
bool waitForThreadEvent(int msec);

} // namespace zb
