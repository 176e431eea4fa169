#include "FileSearch.h"
#include "Globals.h"
#include "JobEditor.h"
#include "JobFiles.h"
#include "MainForm.h"
#include "ManagementWindow.h"
#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "RestoreDialog.h"
#include "Scheduler.h"
#include "ScriptedPrompt.h"
#include "SkinManager.h"
#include "TempProgramDir.h"
#include "ZbGenel.h"
#include "ZbStorage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zb;
using namespace zb::backup;

namespace {
// A started main form over a temporary program folder, with scripted messages and a registry of
// its own.
using Started = zbtest::ProgramFixture;

const QByteArray kBom("\xEF\xBB\xBF");
} // namespace

TEST(AnaForm, FirstStartInAnEmptyProgramFolder) {
    Started s;
    s.start();
    EXPECT_EQ(s.dir.readBytes("Ayar.ini"), kBom + "[ZbStored]\r\nDIL=turkish\r\nSIMGE=true\r\n\r\n");
    EXPECT_TRUE(QDir(s.dir.file("Data")).exists());
    EXPECT_EQ(s.dir.readBytes("Settings/Ini/Skin.ini"),
              QByteArray("[SKIN]\r\nACTIVE=1\r\nNAME=Topaz (internal)\r\nHUE=0\r\nSATURATION=100\r\n"));
    EXPECT_TRUE(s.form->RichBackup.isEmpty());
    EXPECT_TRUE(s.form->RichRestore.isEmpty());
    EXPECT_EQ(GenelCmp, s.form->genelCmp());
    EXPECT_EQ(AnaFormF, s.form.get());
    EXPECT_TRUE(AyrintiliBilgi);
    EXPECT_TRUE(s.form->TimerOTO()->isActive());
    EXPECT_EQ(s.form->TimerOTO()->interval(), 300000);
    EXPECT_EQ(s.form->windowTitle(), QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
    EXPECT_FALSE(s.form->isVisible());
    QStringList captions;
    for (QAction *a : s.form->PopupMenu1()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"Yedekleme", "Geri Yükleme", "-", "Kapat"}));
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(AnaForm, LoadsJobFilesSettingsLogsAndLanguage) {
    Started s;
    s.dir.writeBytes("Data/FileBackup.BSD",
                     "[RecNo1]\r\nAKTIF=1\r\nYEDEK_ADI=Belgeler\r\n\r\n[RecNo2]\r\nYEDEK_ADI=Resim\r\n");
    s.dir.writeBytes("Data/FBBackup.BSD", "[RecNo1]\r\nYEDEK_ADI=Muhasebe\r\n");
    s.dir.writeBytes("Ayar.ini", kBom + "[Başka]\r\nX=1\r\n\r\n[ZbStored]\r\nDIL=English\r\nSIMGE=FALSE\r\n");
    s.dir.writeBytes("Language/English.lng",
                     kBom + "Yedekleme=Backup\r\nGeri Yükleme=Restore\r\nKapat=Exit\r\n");
    QStringEncoder ansi("windows-1254"); // the logs are in the Turkish code page
    s.dir.writeBytes("backup2.ask", ansi(QStringLiteral("MODUL=a|DURUMU=Başarılı\r\nMODUL=b\r\n")));
    s.start();
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 2);
    EXPECT_EQ(s.form->FBYedek_T->recordCount(), 1);
    EXPECT_EQ(s.form->MSYedek_T->recordCount(), 0);
    EXPECT_FALSE(AyrintiliBilgi);
    EXPECT_EQ(s.form->RichBackup, (QStringList{"MODUL=a|DURUMU=Başarılı", "MODUL=b"}));
    QStringList captions;
    for (QAction *a : s.form->PopupMenu1()->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Backup", "Restore", "Exit"}));
    EXPECT_EQ(GenelCmp->_("Kapat"), QStringLiteral("Exit"));
    // The other section survives the start-up write.
    EXPECT_TRUE(s.dir.readBytes("Ayar.ini").contains("[Başka]\r\nX=1\r\n"));
}

TEST(AnaForm, LanguageNameCannotLeaveTheLanguageFolder) {
    for (const char *dil : {"../evil", "missing", ""}) {
        Started s;
        s.dir.writeBytes("evil.lng", "Kapat=Hacked\r\n");
        s.dir.writeBytes("Ayar.ini", kBom + "[ZbStored]\r\nDIL=" + QByteArray(dil) + "\r\n");
        s.start();
        EXPECT_EQ(GenelCmp->_("Kapat"), QStringLiteral("Kapat")) << dil;
    }
}

TEST(AnaForm, TakesOverThePreviousVersionsLanguage) {
    Started s;
    {
        QSettings reg(QSettings::NativeFormat, QSettings::SystemScope, "ZEMBRAKO", "Temrusk3");
        reg.setValue("Language", "English");
        reg.setValue("Other", "kept");
    }
    s.dir.writeBytes("Language/English.lng", "Kapat=Exit\r\n");
    s.start();
    EXPECT_EQ(s.form->FSAyar()->GetValue("DIL").toString(), QStringLiteral("English"));
    EXPECT_EQ(GenelCmp->_("Kapat"), QStringLiteral("Exit")); // used in the same start
    EXPECT_TRUE(s.dir.readBytes("Ayar.ini").contains("DIL=English"));
    QSettings reg(QSettings::NativeFormat, QSettings::SystemScope, "ZEMBRAKO", "Temrusk3");
    EXPECT_FALSE(reg.contains("Language"));
    EXPECT_EQ(reg.value("Other").toString(), QStringLiteral("kept"));
}

// A job editor's store or delete and an import reload the tables; the scheduler's rhythm stays: a
// reload shortly before a tick does not push the tick away.
TEST(AnaForm, ReloadingTheTablesKeepsTheNextTick) {
    Started s;
    s.start();
    QTimer *timer = s.form->TimerOTO();
    ASSERT_TRUE(timer->isActive());
    // The real rhythm, whose tick cannot come while the test looks. Once a second of the countdown
    // has gone (more than a long timer's rounding), a reload leaves what is left of it; a restarted
    // countdown would be the whole interval again. Told by the timer itself, not by how long this
    // machine takes to get there.
    timer->start();
    QSignalSpy ticks(timer, &QTimer::timeout);
    ASSERT_TRUE(
        QTest::qWaitFor([timer] { return timer->remainingTime() < timer->interval() - 1000; }, 60000));
    const int left = timer->remainingTime();
    ASSERT_TRUE(ticks.isEmpty());
    s.form->DosyaYukle();
    EXPECT_TRUE(timer->isActive());
    EXPECT_LE(timer->remainingTime(), left) << "the reload pushed the tick away";

    // A stopped timer is started by the reload.
    timer->stop();
    s.form->DosyaYukle();
    EXPECT_TRUE(timer->isActive());
}

TEST(AnaForm, CloseIsRefusedWhileABackupPopupExists) {
    Started s;
    s.start();
    QSignalSpy quitSpy(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    {
        QWidget popup;
        OtoYedekFBF = &popup;
        EXPECT_FALSE(s.form->close());
    }
    EXPECT_TRUE(OtoYedekFBF.isNull()); // the marker goes with its popup
    EXPECT_TRUE(s.form->close());
}

TEST(AnaForm, TrayItemsOpenTheManagementWindowOnceAndARestoreDialogPerClick) {
    Started s;
    s.start();
    s.form->YedeklemeGoster();
    QPointer<TK_YedeklemeF> first = s.form->K_YedeklemeF();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    s.form->YedeklemeGoster(); // a second request shows the same window
    EXPECT_EQ(s.form->K_YedeklemeF(), first);
    first->close(); // closing only hides it
    EXPECT_TRUE(first);
    s.form->YedeklemeGoster();
    EXPECT_EQ(s.form->K_YedeklemeF(), first);
    EXPECT_TRUE(first->isVisible());
    delete first.data();

    auto dialogs = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TK_YedekGirF *>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    const int before = dialogs();
    s.form->GeriYkleme2Click();
    s.form->GeriYkleme2Click();
    EXPECT_EQ(dialogs(), before + 2);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TK_YedekGirF *>(w))
            delete w;
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(AnaForm, UnreadableSettingsAreReportedNotOverwritten) {
    Started s;
    s.dir.writeBytes("Ayar.ini/x", "keep"); // a folder where the file should be
    zbtest::ScriptedPrompt *p = nullptr;
    auto prompt = std::make_unique<zbtest::ScriptedPrompt>();
    p = prompt.get();
    s.form = std::make_unique<TAnaFormF>(nullptr, std::move(prompt));
    // Reported without waiting for an answer: a modal box would stop the scheduler.
    ASSERT_EQ(p->shown().size(), 1);
    EXPECT_TRUE(p->shown().first().modeless);
    EXPECT_TRUE(p->shown().first().text.contains("Ayar dosyası"));
    EXPECT_TRUE(s.form->TimerOTO()->isActive());
    EXPECT_EQ(s.dir.readBytes("Ayar.ini/x"), QByteArray("keep"));
    EXPECT_TRUE(AyrintiliBilgi); // defaults stay in force
}

TEST(AnaForm, LoadsTheSkinSettingsOfThisComputer) {
    Started s;
    {
        // The per-computer file the manager reads: "Skin_" + computer name + ".ini".
        TsSkinManagerZB probe;
        probe.setIniDizini(s.dir.file("Settings/Ini/"));
        const QString file = probe.SkinSettingsFile();
        ASSERT_FALSE(file.isEmpty());
        QDir().mkpath(s.dir.file("Settings/Ini"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SKIN]\r\nACTIVE=1\r\nNAME=Topaz (internal)\r\nHUE=40\r\nSATURATION=10\r\nSKINDIR=/tmp\r\n");
    }
    s.start();
    TsSkinManagerZB *skin = s.form->sSkinManagerZB1();
    EXPECT_EQ(skin->IniDizini(), s.dir.file("Settings/Ini/"));
    EXPECT_TRUE(skin->Active());
    EXPECT_EQ(skin->HueOffset(), 40);
    EXPECT_EQ(skin->Saturation(), 10);
    s.form.reset();
}

// The end on SIGTERM: every window is asked to close and the program ends whatever they answer
// (the system is shutting down). A window that refuses stays open until then, and no job starts
// in the meantime.
TEST(AnaForm, AnEndRequestStopsTheSchedulerForGoodEvenWhenAWindowRefusesToClose) {
    Started s;
    s.start();
    // A window that refuses to close, as an editor that keeps its user's changes would.
    struct Editor : QDialog {
        bool keep = true;
        void closeEvent(QCloseEvent *e) override { keep ? e->ignore() : e->accept(); }
    };
    auto editor = std::make_unique<Editor>();
    auto other = std::make_unique<QWidget>();
    editor->show();
    other->show();

    EXPECT_FALSE(s.form->closeWindowsToEnd()); // reports the refusal
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(s.form->scheduler()->stopping()); // the program ends: later ticks start nothing

    editor->keep = false;
    EXPECT_TRUE(s.form->closeWindowsToEnd());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_TRUE(s.form->scheduler()->stopping());
}

namespace {
QStringList *capturedMessages = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text) {
    if (capturedMessages)
        capturedMessages->append(text);
}
} // namespace

// A program started before the panel (autostart at login) docks when the tray comes: its icon is
// shown although there is no tray yet. When none has come after the grace, the window opens.
TEST(AnaForm, WithoutATrayTheIconWaitsForOneAndTheWindowOpens) {
    Started s;
    s.start();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // the offscreen platform has none
    EXPECT_TRUE(s.form->RxTrayIcon1()->isVisible());
    EXPECT_TRUE(!s.form->K_YedeklemeF() || !s.form->K_YedeklemeF()->isVisible()); // not opened by the start

    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    s.form->openWindowWithoutTray(0);
    const bool opened = QTest::qWaitFor(
        [&s] { return s.form->K_YedeklemeF() && s.form->K_YedeklemeF()->isVisible(); }, 10000);
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    EXPECT_TRUE(opened);
    EXPECT_EQ(messages.filter(QStringLiteral("Sistem tepsisi bulunamadı")).size(), 1)
        << messages.join('\n').toStdString();
    delete s.form->K_YedeklemeF();
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

// "Yedekleme" in the tray menu (or a click on the icon) brings the window back whatever its
// state: minimised (it comes back maximised, as it was) or covered by another window.
TEST(AnaForm, TheTrayBringsBackAMinimisedOrCoveredWindow) {
    Started s;
    s.start();
    s.form->YedeklemeGoster();
    QPointer<TK_YedeklemeF> w = s.form->K_YedeklemeF();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QWidget other;
    other.resize(200, 100);

    w->showMinimized();
    ASSERT_TRUE(w->isMinimized());
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    s.form->YedeklemeGoster();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));

    // Covered by another window: comes to the front.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    s.form->YedeklemeGoster();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(s.form->K_YedeklemeF(), w); // still the one window
    delete w.data();
}

// While a job editor is open the tray still answers: a click on the icon brings the editor to
// the front (with its window out of the task bar), and "Kapat" does not throw its changes away:
// kept when its question is cancelled, the editor stays in front.
TEST(AnaForm, WhileAJobEditorIsOpenTheTrayBringsItToTheFront) {
    Started s;
    zbtest::writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Belgeler"}}});
    s.start();
    zbtest::ModalWatchdog watchdog;
    s.form->YedeklemeGoster();
    QPointer<TK_YedeklemeF> w = s.form->K_YedeklemeF();
    ASSERT_TRUE(w);
    setModalRunner({}); // the editor runs its own modal loop, as for the user

    // The tray icon's own window on an X11 tray: a frameless top-level window of the program.
    QPushButton trayWindow;
    trayWindow.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayWindow.resize(24, 24);
    trayWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trayWindow));

    bool ran = false;
    zbtest::onModal([&](QDialog *editor) {
        ran = true;
        EXPECT_NE(qobject_cast<TJobEditor *>(editor), nullptr);
        QSignalSpy clicks(&trayWindow, &QPushButton::clicked);
        // Through the window system, which holds back the clicks of windows a modal one blocks.
        QTest::mouseClick(trayWindow.windowHandle(), Qt::LeftButton, {}, QPoint(12, 12));
        EXPECT_EQ(clicks.count(), 1) << "the editor blocks the tray icon";

        w->showMinimized();
        trayWindow.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&trayWindow));
        emit s.form->RxTrayIcon1()->activated(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        EXPECT_FALSE(w->isMinimized());

        // Unsaved changes the user keeps when "Kapat" asks about them: the editor stays, in front.
        auto *ed = qobject_cast<TJobEditor *>(editor);
        ASSERT_NE(ed, nullptr);
        ed->Yedek_T->edit();
        ed->Yedek_T->fieldByName(QStringLiteral("KAYNAK_DIZIN"))->setAsString(QStringLiteral("/yeni"));
        s.prompt->expect(QStringLiteral("Kart üzerindeki değişiklikleri kaydetmek ister misiniz?"), IdCancel);
        trayWindow.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&trayWindow));
        EXPECT_FALSE(s.form->close()); // "Kapat"
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        EXPECT_TRUE(ed->Yedek_T->isEditing());
        ed->Yedek_T->cancel();
        editor->reject();
    });
    w->KayitFormuAc(false);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(s.form->close()); // with the editor closed, "Kapat" ends the program
    delete w.data();
    EXPECT_TRUE(s.prompt->allAnswered());
    EXPECT_EQ(s.prompt->shown().size(), 1);
}

// "Kapat" from the tray while a job editor is open and no backup runs: the editor closes as its
// own close box would close it, asking about unsaved changes, and the program ends; an editor the
// user keeps open (or whose store is refused) keeps the program running, in front. The program's
// own event loop runs here, with the editor's modal loop inside it, as for the user.
TEST(AnaForm, KapatWithAJobEditorOpenClosesItAsItsOwnCloseAndEndsTheProgram) {
    struct Case {
        const char *what;
        bool edit;         // the editor holds unsaved changes
        int answer;        // to the editor's question
        bool refusedStore; // a Yes whose store a check refuses
        bool ends;         // the program ends
        bool stored;       // the change is in the job file
    };
    const Case cases[] = {
        {"unchanged", false, 0, false, true, false},
        {"changed, no", true, IdNo, false, true, false},
        {"changed, yes", true, IdYes, false, true, true},
        {"changed, cancel", true, IdCancel, false, false, false},
        {"changed, yes refused", true, IdYes, true, false, false},
    };
    constexpr int kStillRunning = 7;
    constexpr int kHung = 99;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Started s;
        QTemporaryDir newSource; // a store checks that the source folder is there
        const QString newPath = QDir(newSource.path()).canonicalPath();
        zbtest::writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Belgeler"}, {"KAYNAK_DIZIN", "/kaynak"}}});
        s.start();
        zbtest::ModalWatchdog watchdog;
        s.form->YedeklemeGoster();
        QPointer<TK_YedeklemeF> w = s.form->K_YedeklemeF();
        ASSERT_TRUE(w);
        setModalRunner({}); // the editor runs its own modal loop, as for the user
        QAction *kapat = s.form->PopupMenu1()->findChild<QAction *>(QStringLiteral("Kapat1"));
        ASSERT_NE(kapat, nullptr);

        QPointer<QDialog> shown;
        bool openAfterKapat = false;
        bool ran = false;
        zbtest::onModal([&](QDialog *editor) {
            ran = true;
            shown = editor;
            auto *ed = qobject_cast<TJobEditor *>(editor);
            ASSERT_NE(ed, nullptr);
            if (c.edit) {
                ed->Yedek_T->edit();
                ed->Yedek_T->fieldByName(QStringLiteral("KAYNAK_DIZIN"))->setAsString(newPath);
                if (c.refusedStore)
                    ed->Yedek_T->fieldByName(QStringLiteral("YEDEK_ADI"))->setAsString(QString());
                s.prompt->expect(QStringLiteral("Kart üzerindeki değişiklikleri kaydetmek ister misiniz?"),
                                 c.answer);
                if (c.refusedStore)
                    s.prompt->expect(QStringLiteral("Yedek adını girmelisiniz"));
            }
            kapat->trigger();
            EXPECT_TRUE(s.prompt->allAnswered());
            openAfterKapat = editor->isVisible();
            if (openAfterKapat) {
                // Kept open: the user finishes with it and throws the changes away.
                EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
                s.prompt->expect(QStringLiteral("Kart üzerindeki değişiklikleri kaydetmek ister misiniz?"),
                                 IdNo);
                editor->reject();
            }
        });
        // The program's event loop: "Kapat" ends it (a quit leaves it before anything posted after
        // it runs); otherwise it ends here once the editor has closed. Never longer than the guard.
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            w->KayitFormuAc(false);
            QTimer::singleShot(0, &context, [] { QCoreApplication::exit(kStillRunning); });
        });
        QTimer::singleShot(30000, &context, [] { QCoreApplication::exit(kHung); });
        const int code = QApplication::exec();

        EXPECT_TRUE(ran);
        EXPECT_EQ(code, c.ends ? 0 : kStillRunning);
        EXPECT_EQ(openAfterKapat, !c.ends);
        EXPECT_TRUE(shown.isNull()); // closed, and freed by the window that opened it
        EXPECT_TRUE(s.prompt->allAnswered());
        EXPECT_EQ(zbtest::jobField(JobKind::Folder, QStringLiteral("Belgeler"), "KAYNAK_DIZIN"),
                  c.stored ? newPath : QStringLiteral("/kaynak"));
        if (!c.edit) {
            EXPECT_TRUE(s.prompt->shown().isEmpty());
        }
        delete w.data();
    }
}

// A backup popup on screen still refuses "Kapat" silently with an editor open: the editor is not
// asked to close, and stays.
TEST(AnaForm, KapatWithAnEditorOpenWhileABackupRunsLeavesBothOpen) {
    Started s;
    zbtest::writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Belgeler"}, {"KAYNAK_DIZIN", "/kaynak"}}});
    s.start();
    zbtest::ModalWatchdog watchdog;
    s.form->YedeklemeGoster();
    QPointer<TK_YedeklemeF> w = s.form->K_YedeklemeF();
    ASSERT_TRUE(w);
    setModalRunner({});
    QWidget popup;
    OtoYedekDosyaF = &popup;
    bool ran = false;
    zbtest::onModal([&](QDialog *editor) {
        ran = true;
        auto *ed = qobject_cast<TJobEditor *>(editor);
        ASSERT_NE(ed, nullptr);
        ed->Yedek_T->edit();
        ed->Yedek_T->fieldByName(QStringLiteral("KAYNAK_DIZIN"))->setAsString(QStringLiteral("/yeni-kaynak"));
        EXPECT_FALSE(s.form->close()); // "Kapat"
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(s.prompt->shown().isEmpty());
        ed->Yedek_T->cancel();
        editor->reject();
    });
    w->KayitFormuAc(false);
    EXPECT_TRUE(ran);
    OtoYedekDosyaF = nullptr;
    delete w.data();
}
