#pragma once

// A started program for the tests of the service's windows. Header-only: it needs the window
// library, which only the backup tests link.

#include "Globals.h"
#include "JobEditor.h"
#include "MainForm.h"
#include "PopupFrame.h"
#include "RunQueue.h"
#include "Scheduler.h"
#include "ScriptedPrompt.h"
#include "TempProgramDir.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace zbtest {

// Popups made while this lives take no noticeable time to slide, linger or hide: they slide in,
// slide out and hide each in one step, so that a test waiting in steps of the event loop does not
// wait a step per few pixels. The popup timing and the detailed-layout setting are put back when it
// goes.
class FastPopups {
public:
    // A slide or hide step taller than any popup can grow.
    static constexpr int kWholeHeightPx = 1 << 16;

    FastPopups() {
        zb::backup::PopupFrame::Timing &t = zb::backup::PopupFrame::defaultTiming();
        t.lingerMs = 0;
        t.slideIntervalMs = 0;
        t.slideStepPx = kWholeHeightPx;
        t.hideIntervalMs = 0;
        t.hideStepPx = kWholeHeightPx;
        t.pauseMs = 0;
    }
    ~FastPopups() {
        zb::backup::PopupFrame::defaultTiming() = m_savedTiming;
        AyrintiliBilgi = m_savedDetail;
    }
    FastPopups(const FastPopups &) = delete;
    FastPopups &operator=(const FastPopups &) = delete;

private:
    zb::backup::PopupFrame::Timing m_savedTiming = zb::backup::PopupFrame::defaultTiming();
    bool m_savedDetail = AyrintiliBilgi;
};

// The program over a fresh program folder, with system-scope settings of its own and fast popups.
// start() makes the main form, whose messages go to a scripted prompt, so a test can fill the
// program folder first.
class ProgramFixture {
public:
    ProgramFixture() { QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, registry.path()); }
    ~ProgramFixture() { stop(); }
    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    void start() {
        auto p = std::make_unique<ScriptedPrompt>();
        prompt = p.get();
        form = std::make_unique<TAnaFormF>(nullptr, std::move(p));
    }

    // Waits until the run queue has no scan and no run left (the starts and ticks never wait), and
    // the windows of the closed runs are gone.
    bool waitForRuns(int timeoutMs = 60000) {
        zb::backup::RunQueue *queue = form->scheduler()->queue();
        const bool idle = QTest::qWaitFor([queue] { return queue->idle(); }, timeoutMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return idle;
    }
    // Waits until the scan of a tick has ended (runs started beside it may go on).
    bool waitForScan(int timeoutMs = 60000) {
        zb::backup::RunQueue *queue = form->scheduler()->queue();
        return QTest::qWaitFor([queue] { return !queue->scanning(); }, timeoutMs);
    }

    // Closes the runner popups a test left open, destroys the main form and puts back the
    // program-wide state a test may have changed. The destructor does it too; a fixture whose own
    // members must outlive the form calls it from its destructor.
    void stop() {
        for (QPointer<QWidget> *popup : {&OtoYedekDosyaF, &OtoYedekFBF, &OtoYedekMSF})
            delete popup->data();
        form.reset();
        prompt = nullptr;
        ::YeniKayit = false;
        AcilacakYedek.clear();
        OtoYedekCalisiyor = false;
        FBGeriYukleniyor = false;
        DosyaGeriYukleniyor = false;
        zb::backup::setModalRunner({});
        zb::backup::setFolderChooser({});
    }

    TempProgramDir dir;
    QTemporaryDir registry; // the system-scope settings
    FastPopups fast;
    ScriptedPrompt *prompt = nullptr;
    std::unique_ptr<TAnaFormF> form;
};

} // namespace zbtest
