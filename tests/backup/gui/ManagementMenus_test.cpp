// The management window's menus: every item does what it says, through the about box, the
// version check, the tools menu and the desktop hand-off.
#include "About.h"
#include "AracEditors.h"
#include "Araclar.h"
#include "DesktopRecorder.h"
#include "FakeDesktopOpener.h"
#include "LoopbackHttpServer.h"
#include "ManagementWindow.h"
#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "RestoreDialog.h"
#include "SurumKontrol.h"
#include "ZbButtons.h"
#include "ZbDBEdits.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

struct Window : ProgramFixture {
    DesktopRecorder desktop;
    LoopbackHttpServer server;
    ModalWatchdog watchdog;
    TK_YedeklemeF *w = nullptr;

    void open() {
        start();
        form->YedeklemeGoster();
        w = form->K_YedeklemeF();
        w->SurumKontrolAdresi =
            server.url(QStringLiteral("/musteri/telvanorinterface/versiyonkontrol.php")).toString();
        w->SurumKontrolSureMs = 800;
    }

    QMenu *menu(const char *name) const {
        return w->menuBar()->findChild<QMenu *>(QString::fromLatin1(name));
    }

    // Runs "Program Sürümünü Kontrol Et" and hands the dialog, once answered, to act (which must
    // close it). Returns whether the check succeeded.
    bool versionCheck(const std::function<void(TSurumKontrolF *)> &act) {
        bool answered = false;
        bool succeeded = false;
        onModal([&](QDialog *d) {
            auto *dialog = qobject_cast<TSurumKontrolF *>(d);
            ASSERT_NE(dialog, nullptr);
            QObject::connect(dialog, &TSurumKontrolF::kontrolBitti, dialog, [&, dialog](bool ok) {
                answered = true;
                succeeded = ok;
                if (ok)
                    act(dialog);
            });
        });
        w->SurumKontrol1->trigger();
        EXPECT_TRUE(answered);
        EXPECT_TRUE(w->findChildren<TZBSurumKontrol *>().isEmpty()); // each check frees its own
        return succeeded;
    }
};

QStringList texts(const QMenu *menu) {
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST(ManagementMenus, EveryItemIsThereAndEnabled) {
    Window s;
    s.open();
    // The translation of the window takes the accelerators out of the texts.
    EXPECT_EQ(texts(s.menu("Araclar1")), (QStringList{"Araçlar Menüsünü Düzenle", "-"}));
    EXPECT_EQ(texts(s.menu("Yardim1")),
              (QStringList{"Program Ayarları", "Yedekleme Yardım", "İrtibat", "Hakkında", "Upgrade", "-",
                           "www.zembrako.com", "-", "Program Sürümünü Kontrol Et", "Kapat"}));
    for (const char *name : {"Yedekleme1", "Araclar1", "Yardim1"})
        for (const QAction *a : s.menu(name)->actions())
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(s.w->AraclarMenusunuDuzenle1->toolTip(), QStringLiteral("Ar.Mn.Dz."));
    EXPECT_EQ(s.w->SurumKontrol1->toolTip(), QStringLiteral("Sürüm Knt."));

    // The web site opens over https through the desktop; a failed hand-off is reported.
    s.w->WWW1->trigger();
    ASSERT_EQ(s.desktop.opened.size(), 1);
    EXPECT_EQ(s.desktop.opened.first(), QUrl(QStringLiteral("https://www.zembrako.com")));
    s.desktop.openSucceeds = false;
    s.prompt->expect(QStringLiteral("Adres açılamadı: https://www.zembrako.com"));
    s.w->WWW1->trigger();
    EXPECT_TRUE(s.prompt->allAnswered());
}

// "Geri Yükleme" makes a restore dialog that blocks the window until it is closed, and frees it then.
TEST(ManagementMenus, TheRestoreItemShowsARestoreDialogModallyAndFreesItWhenClosed) {
    Window s;
    s.open();
    QAction *item = nullptr;
    for (QAction *a : s.menu("Yedekleme1")->actions())
        if (a->objectName() == QStringLiteral("GeriYukleme1"))
            item = a;
    ASSERT_NE(item, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        item->trigger(); // returns at once: no loop of its own holds the caller
        QPointer<TK_YedekGirF> dialog = qobject_cast<TK_YedekGirF *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isModal());
        EXPECT_NE(dialog->windowModality(), Qt::NonModal);
        EXPECT_EQ(dialog->parentWidget(), s.w);
        EXPECT_EQ(s.w->findChildren<TK_YedekGirF *>().size(), 1);

        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << "freed when closed";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(ManagementMenus, HelpFilesOpenThroughTheDesktopOrAreReported) {
    Window s;
    s.open();
    s.dir.writeBytes("yardim.chm", "ITSF");
    s.menu("Yardim1")->findChild<QAction *>(QStringLiteral("YedeklemeYardim1"))->trigger();
    ASSERT_EQ(s.desktop.opened.size(), 1);
    EXPECT_EQ(s.desktop.opened.first(), QUrl::fromLocalFile(s.dir.file("yardim.chm")));

    s.prompt->expect(s.dir.file("yardim_irtibat.chm") +
                     " dosyası bulunamadı.\r\nYetkili satıcınızla irtibat kurunuz.");
    s.menu("Yardim1")->findChild<QAction *>(QStringLiteral("Irtibat1"))->trigger();

    // A file the desktop cannot open is no longer passed over in silence.
    s.desktop.openSucceeds = false;
    s.prompt->expect(s.dir.file("yardim.chm") + " dosyası açılamadı.");
    s.menu("Yardim1")->findChild<QAction *>(QStringLiteral("YedeklemeYardim1"))->trigger();
    EXPECT_TRUE(s.prompt->allAnswered());
}

TEST(ManagementMenus, TheAboutBoxShowsTheProgramAndItsVersion) {
    Window s;
    s.open();
    bool seen = false;
    onModal([&](QDialog *d) {
        auto *about = qobject_cast<TAboutF *>(d);
        ASSERT_NE(about, nullptr);
        seen = true;
        EXPECT_EQ(about->windowTitle(), QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
        EXPECT_EQ(about->LabelTitle->text(), QStringLiteral("Yedekleme Servisi s4.02.01"));
        EXPECT_TRUE(about->LabelVersion->text().isEmpty());
        about->LabelTeamClick();
        EXPECT_EQ(about->PanelTeam->text(), about->creditLines().first());
        about->LabelTeamClick();
        about->BtnTamam->click();
    });
    s.w->Hakkinda1->trigger();
    EXPECT_TRUE(seen);
}

TEST(ManagementMenus, TheVersionCheckAsksTheServiceAndOffersOnlyWebDownloads) {
    Window s;
    s.open();

    // The same version: the latest.
    s.server.respond(200, "SURUM=4.02.01.01<br>DOWNLOADLINK=https://www.zembrako.com/indir/kur.exe");
    EXPECT_TRUE(s.versionCheck([](TSurumKontrolF *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
        EXPECT_EQ(d->LabelProgramAdi->text(), QStringLiteral("Yedekleme Servisi"));
        EXPECT_EQ(d->LabelKullanilanSurum->text(), QStringLiteral("4.02.01.01"));
        EXPECT_EQ(d->LabelDurum->text(), QStringLiteral("Şu anda programın son sürümünü kullanmaktasınız."));
        EXPECT_FALSE(d->PageControl1->isTabVisible(1));
        d->BtnTamam->click();
    }));
    ASSERT_EQ(s.server.requests().size(), 1);
    EXPECT_EQ(s.server.requests().first().target,
              QByteArray("/musteri/telvanorinterface/versiyonkontrol.php?prg=RDX4"));

    // A newer version offers the download.
    s.server.respond(200, "SURUM=4.02.01.10<br>DOWNLOADLINK=https://www.zembrako.com/indir/kur.exe");
    EXPECT_TRUE(s.versionCheck([](TSurumKontrolF *d) {
        EXPECT_EQ(d->LabelDurum->text(), QStringLiteral("Güncelleme Yapılmalı."));
        d->BtnGuncelle->click();
        d->BtnKapat->click();
    }));
    ASSERT_EQ(s.desktop.opened.size(), 1);
    EXPECT_EQ(s.desktop.opened.first(), QUrl(QStringLiteral("https://www.zembrako.com/indir/kur.exe")));

    // A link to a local file is refused.
    s.server.respond(200, "SURUM=5.0<br>DOWNLOADLINK=file:///etc/passwd");
    EXPECT_TRUE(s.versionCheck([&](TSurumKontrolF *d) {
        s.prompt->expect(QStringLiteral("İndirme adresi bir web adresi değil, açılmadı: file:///etc/passwd"));
        d->BtnGuncelle->click();
        d->BtnKapat->click();
    }));
    EXPECT_EQ(s.desktop.opened.size(), 1);

    // An error status, or no answer at all: the check failed, and says so.
    s.server.respond(500, "SURUM=4.02.01.01");
    s.prompt->expect(QStringLiteral("Sürüm bilgisi alınamadı."));
    EXPECT_FALSE(s.versionCheck([](TSurumKontrolF *) {}));
    s.server.neverAnswer();
    s.prompt->expect(QStringLiteral("İstek zaman aşımına uğradı."));
    EXPECT_FALSE(s.versionCheck([](TSurumKontrolF *) {}));
    EXPECT_TRUE(s.prompt->allAnswered());
    // With its settings tab hidden the check still writes its two settings, automatic checks off.
    const QStringList settings = QDir(GenelCmp->IniDizini()).entryList({QStringLiteral("guncellemeayar_*")});
    ASSERT_EQ(settings.size(), 1);
    QFile settingsFile(GenelCmp->IniDizini() + settings.first());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(settingsFile.readAll(), QByteArray("OTOKONTROL=False\r\nARALIK=7\r\n"));
}

// The tools menu as a new user works it: add a program with a shortcut, see it in the menu, start
// it, find it again after a restart, remove it.
TEST(ManagementMenus, TheToolsMenuKeepsAndStartsTheUsersPrograms) {
    Window s;
    s.open();
    const QString sabit = GenelCmp->IniDizini() + QStringLiteral("AraclarSabit.Ini");
    const QString tanim = GenelCmp->IniDizini() + QStringLiteral("AraclarTanim.Ini");
    EXPECT_EQ(s.w->ZbAraclar1->SbtFileName(), sabit);
    EXPECT_EQ(s.w->ZbAraclar1->TnmFileName(), tanim);
    const QString program = QStringLiteral("/bin/sh");

    onModal([&](QDialog *d) {
        auto *list = qobject_cast<TK_ZbAracMenuF *>(d);
        ASSERT_NE(list, nullptr);
        onModal(
            [&](QDialog *e) {
                auto *entry = qobject_cast<TK_ZbAracEkleF *>(e);
                ASSERT_NE(entry, nullptr);
                entry->EditNAME->setText(QStringLiteral("Kabuk"));
                entry->EditYOL->setText(program);
                entry->HotKey1->setKeySequence(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K));
                entry->BtnTamam->click();
            },
            list);
        list->BtnEkle->click();
        list->BtnKapat->click();
    });
    s.w->AraclarMenusunuDuzenle1->trigger();
    EXPECT_EQ(texts(s.w->MenuAraclar), (QStringList{"Araçlar Menüsünü Düzenle", "-", "-", "Kabuk"}));
    QAction *tool = s.w->MenuAraclar->actions().last();
    EXPECT_EQ(tool->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K));
    QFile file(tanim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 380);
    EXPECT_EQ(bytes.mid(0, 6), QByteArray("\x05Kabuk"));
    EXPECT_EQ(bytes.mid(208, 13), QByteArray("\x0cShift+Ctrl+K"));
    EXPECT_EQ(bytes.mid(229, 8), QByteArray("\x07/bin/sh"));
    EXPECT_TRUE(QFile::exists(sabit));

    // A click starts the program, without arguments and without a shell.
    tool->trigger();
    ASSERT_EQ(s.desktop.started.size(), 1);
    EXPECT_EQ(s.desktop.started.first().program, program);
    EXPECT_TRUE(s.desktop.started.first().arguments.isEmpty());
    // A program that does not start is reported.
    s.desktop.startSucceeds = false;
    s.prompt->expect(QStringLiteral("/bin/sh programı başlatılamadı.\r\nProcess failed to start"));
    tool->trigger();
    EXPECT_TRUE(s.prompt->allAnswered());

    // After a restart the menu is there again.
    s.stop();
    s.open();
    EXPECT_EQ(texts(s.w->MenuAraclar), (QStringList{"Araçlar Menüsünü Düzenle", "-", "-", "Kabuk"}));

    // A program that went away is reported with the hint for a path the user gave.
    s.w->ZbAraclar1->Tanimlar.GetItem(0).FileName = s.dir.file("gitti");
    s.prompt->expect(s.dir.file("gitti") +
                     " dosyası bulunamadı.\r\nYolun doğruluğunu kontrol edip yeniden deneyiniz.");
    s.w->MenuAraclar->actions().last()->trigger();
    EXPECT_TRUE(s.prompt->allAnswered());

    // Removing it removes it from the menu and the file.
    onModal([&](QDialog *d) {
        auto *list = qobject_cast<TK_ZbAracMenuF *>(d);
        list->ListBox1->setCurrentRow(0);
        s.prompt->expect(QStringLiteral("Kabuk menüsünü silmek istiyor musunuz?"), IdYes);
        list->BtnKaldir->click();
        list->BtnKapat->click();
    });
    s.w->AraclarMenusunuDuzenle1->trigger();
    EXPECT_EQ(texts(s.w->MenuAraclar), (QStringList{"Araçlar Menüsünü Düzenle", "-"}));
    QFile after(tanim);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.size(), 0);
}

// A damaged tools file is reported when the window builds its menu, and stays on disk.
TEST(ManagementMenus, ADamagedToolsFileIsReportedAndKept) {
    Window s;
    s.dir.writeBytes("Settings/Ini/AraclarTanim.Ini", QByteArray(100, 'x'));
    s.start();
    s.prompt->expect(QStringLiteral("AraclarTanim.Ini dosyası bozuk"));
    s.form->YedeklemeGoster();
    EXPECT_TRUE(s.prompt->allAnswered());
    EXPECT_EQ(s.dir.readBytes("Settings/Ini/AraclarTanim.Ini"), QByteArray(100, 'x'));
}

// On a desktop whose opener finds no program (it starts, then ends with an error), the web site
// and the help files say so instead of nothing happening.
TEST(ManagementMenus, AnOpenerThatFindsNoProgramIsReported) {
    ProgramFixture s;
    ModalWatchdog watchdog;
    s.start();
    s.form->YedeklemeGoster();
    TK_YedeklemeF *w = s.form->K_YedeklemeF();
    ASSERT_NE(w, nullptr);
    s.dir.writeBytes("yardim.chm", "ITSF");
    const struct {
        const char *action;
        QString message;
    } cases[] = {
        {"WWW1", QStringLiteral("Adres açılamadı: https://www.zembrako.com")},
        {"YedeklemeYardim1",
         s.dir.file("yardim.chm") + QStringLiteral(" dosyası açılamadı.\r\nBu tür dosyaları "
                                                   "açan bir program kurulu olmayabilir.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        FakeDesktopOpener opener(3);
        s.prompt->expect(c.message);
        QAction *action = w->findChild<QAction *>(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        action->trigger();
        ASSERT_TRUE(opener.waitForRun());
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.prompt->allAnswered(); }, 60000));
        ASSERT_EQ(s.prompt->shown().size(), 1);
        EXPECT_EQ(s.prompt->shown().last().text, c.message);
        s.prompt->clear();
    }
}
