#include "AracEditors.h"
#include "Araclar.h"
#include "FormHeader.h"
#include "FormHeaderProbe.h"
#include "ModalDriver.h"
#include "ScriptedGenel.h"
#include "TempProgramDir.h"
#include "ZbButtons.h"
#include "ZbDBEdits.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

using namespace zb;
using namespace zbtest;

namespace {

QByteArray ansi(const QString &text) {
    QStringEncoder e("windows-1254");
    return e.encode(text);
}

// A record as the files hold it, built byte by byte.
QByteArray record(const QString &caption, const QString &hint, qint32 image, const QString &shortcut,
                  const QString &file, char filler = '\0') {
    QByteArray r(380, filler);
    auto put = [&r](int offset, const QString &text) {
        const QByteArray bytes = ansi(text);
        r[offset] = char(bytes.size());
        r.replace(offset + 1, bytes.size(), bytes);
    };
    put(0, caption);
    put(101, hint);
    r[204] = char(image & 0xff);
    r[205] = char((image >> 8) & 0xff);
    r[206] = char((image >> 16) & 0xff);
    r[207] = char((image >> 24) & 0xff);
    put(208, shortcut);
    put(229, file);
    return r;
}

QStringList texts(const QList<QAction *> &actions) {
    QStringList out;
    for (const QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// A host window with its "Araçlar" menu (its own edit item and separator) and image list.
struct Host {
    TempProgramDir dir;
    ScriptedGenel genel;
    QMainWindow window;
    QMenu *menu = nullptr;
    ImageList images{32, 32};
    TZbAraclar araclar;

    Host() {
        window.setWindowTitle(QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
        menu = window.menuBar()->addMenu(QStringLiteral("&Araçlar"));
        menu->addAction(QStringLiteral("Araçlar Menüsünü &Düzenle"));
        menu->addSeparator();
        for (int i = 0; i < 3; ++i) {
            QPixmap pm(32, 32);
            pm.fill(QColor(i * 50, 0, 0));
            images.Add(pm);
        }
        araclar.setMenuItem(menu);
        araclar.setImageList(&images);
        araclar.ZbGenel = &genel.cmp;
        araclar.setSbtFileName(dir.file("AraclarSabit.Ini"));
        araclar.setTnmFileName(dir.file("AraclarTanim.Ini"));
    }
    QString program() const { return QStringLiteral("/bin/sh"); }
};

} // namespace

TEST(Araclar, RecordsHoldTheFieldsAtTheirOffsets) {
    TAraclarItem item{QStringLiteral("Hesap Makinesi"), QStringLiteral("İpucu"), -1,
                      QStringLiteral("Shift+Ctrl+A"), QStringLiteral("/usr/bin/gnome-calculator")};
    const std::optional<QByteArray> bytes = toolrecord::encode(item);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, record(item.Caption, item.Hint, -1, item.ShortCut, item.FileName));
    EXPECT_EQ(toolrecord::decode(bytes->constData()), item);

    // Turkish letters in the code page, and the 100, 20 and 150 character limits.
    item.Caption = QString(100, u'Ş');
    item.ShortCut = QStringLiteral("Shift+Ctrl+Alt+PgDn");
    item.FileName = QString(150, u'x');
    item.ImageIndex = 0x01020304;
    const std::optional<QByteArray> full = toolrecord::encode(item);
    ASSERT_TRUE(full);
    EXPECT_EQ(quint8(full->at(0)), 100);
    EXPECT_EQ(quint8(full->at(1)), 0xDE); // Ş in Windows-1254
    EXPECT_EQ(full->mid(204, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(toolrecord::decode(full->constData()), item);

    // A program path or shortcut that does not fit is refused, never cut (it would name another
    // program or key); a caption or hint is cut to its field, a character outside the code page
    // written as "?".
    QString error;
    for (TAraclarItem bad : {TAraclarItem{QStringLiteral("ok"), {}, -1, {}, QString(151, u'a')},
                             TAraclarItem{QStringLiteral("ok"), {}, -1, QString(21, u'a'), {}},
                             TAraclarItem{QStringLiteral("ok"), {}, -1, {}, QStringLiteral("/日本")}}) {
        EXPECT_FALSE(toolrecord::encode(bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    const std::optional<QByteArray> cut =
        toolrecord::encode(TAraclarItem{QString(101, u'a'), QStringLiteral("日本"), -1, {}, {}});
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, record(QString(100, u'a'), QStringLiteral("??"), -1, {}, {}));

    // A length byte beyond its field is clamped and marks the record damaged.
    QByteArray damaged = record(QStringLiteral("x"), {}, -1, {}, {}, 'y');
    damaged[0] = char(250);
    bool isDamaged = false;
    EXPECT_EQ(toolrecord::decode(damaged.constData(), &isDamaged).Caption, u'x' + QString(99, u'y'));
    EXPECT_TRUE(isDamaged);
}

TEST(Araclar, TheMenuFollowsTheHostsItemsWithFixedThenUserEntries) {
    Host h;
    h.araclar.Sabitler.AddItem() = {QStringLiteral("Hesap Makinesi"), QStringLiteral("Hesap"), 1, {}, {}};
    h.araclar.Sabitler.AddItem() = {QStringLiteral("Not Defteri"), {}, -1, QStringLiteral("F9"), {}};
    h.genel.cmp.setFileSearch(nullptr);

    // No user entries: no separator.
    h.araclar.AraclarYukle();
    EXPECT_EQ(texts(h.menu->actions()),
              (QStringList{"Araçlar Menüsünü &Düzenle", "-", "Hesap Makinesi", "Not Defteri"}));
    auto *fixed0 = qobject_cast<TAraclarMenuItem *>(h.menu->actions().at(2));
    ASSERT_NE(fixed0, nullptr);
    EXPECT_EQ(fixed0->objectName(), QStringLiteral("AraclarSabit0"));
    EXPECT_EQ(fixed0->ItemNo(), 0);
    EXPECT_EQ(fixed0->toolTip(), QStringLiteral("Hesap"));
    EXPECT_FALSE(fixed0->icon().isNull());
    EXPECT_EQ(h.menu->actions().at(3)->shortcut(), QKeySequence(Qt::Key_F9));

    // The fixed file gives only program and shortcut; records beyond the declared entries are
    // ignored. The user file gives whole entries.
    h.dir.writeBytes("AraclarSabit.Ini", record(QStringLiteral("Başka"), QStringLiteral("x"), 7,
                                                QStringLiteral("Ctrl+H"), QStringLiteral("/usr/bin/bc")) +
                                             record(QStringLiteral("Z"), {}, -1, {}, {}) +
                                             record(QStringLiteral("Fazla"), {}, -1, {}, {}));
    h.dir.writeBytes("AraclarTanim.Ini", record(QStringLiteral("Kabuk"), QStringLiteral("Komut satırı"), -1,
                                                QStringLiteral("Shift+Ctrl+K"), h.program()));
    int clicked = -1;
    h.araclar.OnTnmClick = [&](TAraclarMenuItem *item) { clicked = item->ItemNo(); };
    h.araclar.AraclarYukle();
    EXPECT_EQ(texts(h.menu->actions()),
              (QStringList{"Araçlar Menüsünü &Düzenle", "-", "Hesap Makinesi", "Not Defteri", "-", "Kabuk"}));
    EXPECT_EQ(h.araclar.Sabitler.GetItem(0).Caption, QStringLiteral("Hesap Makinesi"));
    EXPECT_EQ(h.araclar.Sabitler.GetItem(0).FileName, QStringLiteral("/usr/bin/bc"));
    EXPECT_EQ(h.araclar.Sabitler.GetItem(0).ImageIndex, 1);
    EXPECT_EQ(h.menu->actions().at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    EXPECT_TRUE(h.menu->actions().at(3)->shortcut().isEmpty());
    auto *user = qobject_cast<TAraclarMenuItem *>(h.menu->actions().last());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->objectName(), QStringLiteral("AraclarTanim0"));
    EXPECT_EQ(user->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K));
    user->trigger();
    EXPECT_EQ(clicked, 0);

    // The program's icon is appended to the host's list, and only that image goes at a rebuild:
    // the list does not grow, the host's images stay.
    ASSERT_EQ(h.araclar.appendedImages(), QList<int>{3});
    EXPECT_EQ(h.images.Count(), 4);
    EXPECT_EQ(user->property("ImageIndex").toInt(), 3);
    const QImage hostImage = h.images.Image(2).toImage();
    h.araclar.AraclarYukle();
    h.araclar.AraclarYukle();
    EXPECT_EQ(h.images.Count(), 4);
    EXPECT_EQ(h.images.Image(2).toImage(), hostImage);
    EXPECT_EQ(h.menu->actions().size(), 6);

    // A stored image index of a user entry deletes nothing of the host's.
    h.dir.writeBytes("AraclarTanim.Ini", record(QStringLiteral("Kabuk"), {}, 0, {}, h.program()));
    h.araclar.AraclarYukle();
    h.araclar.AraclarYukle();
    EXPECT_EQ(h.images.Count(), 4);
    EXPECT_EQ(h.images.Image(2).toImage(), hostImage);
    EXPECT_TRUE(h.genel.prompt->shown().isEmpty());
}

TEST(Araclar, DamagedAndUnreadableFilesAreReportedAndKept) {
    Host h;
    // 1000 bytes: two whole records and a damaged tail.
    QByteArray bytes =
        record(QStringLiteral("Bir"), {}, -1, {}, {}) + record(QStringLiteral("İki"), {}, -1, {}, {});
    bytes += QByteArray(1000 - bytes.size(), 'x');
    h.dir.writeBytes("AraclarTanim.Ini", bytes);
    h.genel.prompt->expect(QStringLiteral("AraclarTanim.Ini dosyası bozuk; okunabilen kayıtlar kullanıldı."));
    h.araclar.AraclarYukle();
    EXPECT_TRUE(h.genel.prompt->allAnswered());
    EXPECT_EQ(h.araclar.Tanimlar.count(), 2);
    EXPECT_EQ(h.araclar.Tanimlar.GetItem(1).Caption, QStringLiteral("İki"));
    EXPECT_EQ(h.dir.readBytes("AraclarTanim.Ini"), bytes);

    // A file that opens but cannot be read (reading this one at its start fails with an input/output
    // error, also for the administrator): reported, and the entries held so far stay.
    h.araclar.setTnmFileName(QStringLiteral("/proc/self/mem"));
    h.genel.prompt->expect(QStringLiteral("/proc/self/mem dosyası okunamadı."));
    h.araclar.AraclarYukle();
    EXPECT_TRUE(h.genel.prompt->allAnswered());
    EXPECT_EQ(h.araclar.Tanimlar.count(), 2);
    EXPECT_EQ(h.menu->actions().size(), 2 + 1 + 2);
}

TEST(Araclar, AFileThatCannotBeWrittenIsReported) {
    Host h;
    h.araclar.Tanimlar.AddItem() = {QStringLiteral("Kabuk"), {}, -1, {}, h.program()};
    h.dir.writeBytes("engel", "x");
    h.araclar.setTnmFileName(h.dir.file("engel/AraclarTanim.Ini")); // a file where a folder must be
    h.genel.prompt->expect(QStringLiteral("AraclarTanim.Ini dosyası yazılamadı."));
    EXPECT_FALSE(h.araclar.SaveItemFiles());
    EXPECT_TRUE(h.genel.prompt->allAnswered());
}

// A file the load could not read whole is not written over at the editor's close without the
// user's yes, and the question says why. A directory in the place of the fixed file and a user file
// with a damaged record stand for files that cannot be read whole (also for the administrator).
TEST(Araclar, AFileNotReadWholeIsWrittenOverOnlyWithTheUsersYes) {
    Host h;
    ModalWatchdog watchdog;
    QByteArray damaged = record(QStringLiteral("Bir"), {}, -1, {}, h.program()) +
                         record(QStringLiteral("İki"), {}, -1, {}, h.program());
    damaged[380 + 229] = char(200); // a path length beyond its field
    h.dir.writeBytes("AraclarTanim.Ini", damaged);
    ASSERT_TRUE(QDir().mkpath(h.dir.file("AraclarSabit.Ini")));
    h.araclar.Sabitler.AddItem() = {QStringLiteral("Sabit"), {}, -1, {}, {}};
    h.genel.prompt->expect(QStringLiteral("AraclarSabit.Ini dosyası okunamadı."));
    h.genel.prompt->expect(QStringLiteral("AraclarTanim.Ini dosyası bozuk"));
    h.araclar.AraclarYukle();
    EXPECT_TRUE(h.genel.prompt->allAnswered());
    EXPECT_EQ(h.araclar.Tanimlar.count(), 2);

    const auto closeEditor = [&] {
        onModal([&](QDialog *d) {
            auto *list = qobject_cast<TK_ZbAracMenuF *>(d);
            ASSERT_NE(list, nullptr);
            list->BtnKapat->click();
        });
    };
    // No: both stay as they are.
    closeEditor();
    h.genel.prompt->expect(QStringLiteral("AraclarSabit.Ini dosyası okunamadı."), IdNo);
    h.genel.prompt->expect(QStringLiteral("AraclarTanim.Ini dosyası bozuk"), IdNo);
    EXPECT_FALSE(h.araclar.MenuDuzenle());
    EXPECT_TRUE(h.genel.prompt->allAnswered());
    for (const PromptRequest &asked : h.genel.prompt->shown().mid(h.genel.prompt->shown().size() - 2)) {
        EXPECT_TRUE(asked.text.contains(QStringLiteral("Yine de yazılsın mı?"))) << asked.text.toStdString();
        EXPECT_EQ(asked.defaultButton, IdNo);
    }
    EXPECT_EQ(h.dir.readBytes("AraclarTanim.Ini"), damaged);
    EXPECT_TRUE(QFileInfo(h.dir.file("AraclarSabit.Ini")).isDir());

    // Yes for the user file: written whole, and not asked about again.
    closeEditor();
    h.genel.prompt->expect(QStringLiteral("AraclarSabit.Ini"), IdNo);
    h.genel.prompt->expect(QStringLiteral("AraclarTanim.Ini dosyası bozuk"), IdYes);
    EXPECT_FALSE(h.araclar.MenuDuzenle());
    EXPECT_TRUE(h.genel.prompt->allAnswered());
    EXPECT_EQ(h.dir.readBytes("AraclarTanim.Ini").size(), 2 * 380);
    EXPECT_EQ(h.dir.readBytes("AraclarTanim.Ini").left(380), damaged.left(380));
    ASSERT_TRUE(QDir(h.dir.file("AraclarSabit.Ini")).removeRecursively());
    closeEditor();
    h.genel.prompt->expect(QStringLiteral("AraclarSabit.Ini"), IdYes);
    EXPECT_TRUE(h.araclar.MenuDuzenle());
    EXPECT_TRUE(h.genel.prompt->allAnswered());
    EXPECT_EQ(h.dir.readBytes("AraclarSabit.Ini").size(), 380);
}

// Declared captions and hints longer than their field are cut when written; they never stop the
// fixed file from being written.
TEST(Araclar, LongDeclaredTextsAreCutToTheirField) {
    Host h;
    ModalWatchdog watchdog;
    h.araclar.Sabitler.AddItem() = {QString(120, u'Ç'), QString(130, u'h'), -1, {}, {}};
    h.araclar.Sabitler.AddItem() = {QStringLiteral("İkinci"), QStringLiteral("日本"), -1, {}, {}};
    h.araclar.AraclarYukle();
    onModal([&](QDialog *d) { qobject_cast<TK_ZbAracMenuF *>(d)->BtnKapat->click(); });
    EXPECT_TRUE(h.araclar.MenuDuzenle());
    const QByteArray fixed = h.dir.readBytes("AraclarSabit.Ini");
    ASSERT_EQ(fixed.size(), 2 * 380);
    EXPECT_EQ(fixed.left(101), record(QString(100, u'Ç'), {}, -1, {}, {}).left(101));
    EXPECT_EQ(fixed.mid(101, 101), QByteArray(1, char(100)) + QByteArray(100, 'h'));
    EXPECT_EQ(fixed.mid(380 + 101, 3), QByteArray("\x02??"));
    EXPECT_TRUE(h.genel.prompt->shown().isEmpty());
}

// Both dialogs carry a header 30 high with the title in white bold "Tahoma" 19 pixels high.
TEST(Araclar, TheDialogsHeadersAreInTahoma) {
    Host h;
    TK_ZbAracMenuF list(&h.araclar);
    TK_ZbAracEkleF entry(nullptr, &h.araclar, true);
    const zbtest::HeaderLook look{30,   QStringLiteral("Tahoma"), 19,
                                  true, QColor(Qt::white),        QStringLiteral("TOOLBAR")};
    EXPECT_EQ(zbtest::headerLook(&list), look);
    EXPECT_EQ(zbtest::headerLook(&entry), look);
}

// The shortcut field keeps one key combination: a second one typed before the recording ends is
// not kept, and the field shows what is stored.
TEST(Araclar, TheShortcutFieldKeepsOneKeyCombination) {
    Host h;
    TK_ZbAracEkleF entry(nullptr, &h.araclar, true);
    entry.show();
    QSignalSpy finished(entry.HotKey1, &QKeySequenceEdit::editingFinished);
    QTest::keyClick(entry.HotKey1, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(entry.HotKey1, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(entry.HotKey1, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(entry.HotKey1->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(entry.HotKey1->keySequence().count(), 1);
    // Set from outside too.
    entry.HotKey1->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(entry.HotKey1->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_A));
    entry.EditNAME->setText(QStringLiteral("Kabuk"));
    entry.EditYOL->setText(h.program());
    ASSERT_TRUE(entry.Tamam());
    ASSERT_EQ(h.araclar.Tanimlar.count(), 1);
    EXPECT_EQ(h.araclar.Tanimlar.GetItem(0).ShortCut, QStringLiteral("Ctrl+A"));
    EXPECT_TRUE(h.genel.prompt->shown().isEmpty());
}

// The editors as a user works them: add an entry with a program and a shortcut, see it in the
// menu and the files, edit a fixed entry, remove the user entry.
TEST(Araclar, TheEditorsAddEditAndRemoveEntries) {
    Host h;
    ModalWatchdog watchdog;
    h.araclar.Sabitler.AddItem() = {QStringLiteral("Hesap Makinesi"), {}, -1, {}, {}};
    h.araclar.AraclarYukle();
    const auto previousChooser =
        TZbFileOpDl::setDefaultChooser([&](const TZbFileOpDl &, QWidget *) { return h.program(); });

    onModal([&](QDialog *d) {
        auto *list = qobject_cast<TK_ZbAracMenuF *>(d);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
        EXPECT_EQ(list->ListBox1->count(), 1);
        // "Düzenle" without a selection.
        list->ListBox1->setCurrentRow(-1);
        h.genel.prompt->expect(QStringLiteral("Düzenlenecek elemanı seçiniz"));
        list->BtnDuzenle->click();

        // "Ekle": "Tamam" without a name keeps the dialog and what was typed.
        onModal(
            [&](QDialog *e) {
                auto *entry = qobject_cast<TK_ZbAracEkleF *>(e);
                ASSERT_NE(entry, nullptr);
                EXPECT_TRUE(entry->EditNAME->text().isEmpty());
                entry->EditYOL->setText(QStringLiteral("/usr/bin/yok"));
                entry->HotKey1->setKeySequence(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K));
                h.genel.prompt->expect(QStringLiteral("Program adını girmelisiniz."));
                entry->BtnTamam->click();
                EXPECT_TRUE(entry->isVisible());
                EXPECT_EQ(entry->EditYOL->text(), QStringLiteral("/usr/bin/yok"));
                // A name the record cannot hold is refused too.
                entry->EditNAME->setText(QString(101, u'a'));
                h.genel.prompt->expect(QStringLiteral("Program adı kaydedilemez"));
                entry->BtnTamam->click();
                EXPECT_TRUE(entry->isVisible());
                // The side button picks the program and names the entry after it.
                emit entry->EditYOL->OnButtonClick();
                EXPECT_EQ(entry->EditYOL->text(), h.program());
                EXPECT_EQ(entry->EditNAME->text(), QStringLiteral("sh"));
                entry->EditNAME->setText(QStringLiteral("Kabuk"));
                entry->BtnTamam->click();
                EXPECT_FALSE(entry->isVisible());
            },
            list);
        list->BtnEkle->click();
        EXPECT_EQ(list->ListBox1->count(), 2);
        EXPECT_EQ(list->ListBox1->item(1)->text(), QStringLiteral("Kabuk"));

        // A fixed entry: "Kaldır" is off, its name cannot change, its program and shortcut can.
        list->ListBox1->setCurrentRow(0);
        EXPECT_FALSE(list->BtnKaldir->isEnabled());
        onModal(
            [&](QDialog *e) {
                auto *entry = qobject_cast<TK_ZbAracEkleF *>(e);
                ASSERT_NE(entry, nullptr);
                EXPECT_FALSE(entry->EditNAME->isEnabled());
                EXPECT_EQ(entry->EditNAME->text(), QStringLiteral("Hesap Makinesi"));
                entry->EditYOL->setText(QStringLiteral("/usr/bin/bc"));
                entry->HotKey1->setKeySequence(QKeySequence(Qt::Key_F7));
                entry->BtnTamam->click();
            },
            list);
        list->BtnDuzenle->click();
        list->ListBox1->setCurrentRow(1);
        EXPECT_TRUE(list->BtnKaldir->isEnabled());
        list->BtnKapat->click();
    });
    ASSERT_TRUE(h.araclar.MenuDuzenle());
    EXPECT_TRUE(h.genel.prompt->allAnswered());

    EXPECT_EQ(texts(h.menu->actions()),
              (QStringList{"Araçlar Menüsünü &Düzenle", "-", "Hesap Makinesi", "-", "Kabuk"}));
    EXPECT_EQ(h.menu->actions().last()->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(h.menu->actions().at(2)->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(h.araclar.Sabitler.GetItem(0).Caption, QStringLiteral("Hesap Makinesi"));
    EXPECT_EQ(h.dir.readBytes("AraclarTanim.Ini"),
              record(QStringLiteral("Kabuk"), {}, -1, QStringLiteral("Shift+Ctrl+K"), h.program()));
    EXPECT_EQ(h.dir.readBytes("AraclarSabit.Ini"),
              record(QStringLiteral("Hesap Makinesi"), {}, -1, QStringLiteral("F7"),
                     QStringLiteral("/usr/bin/bc")));

    // A new start reads the same menu back.
    {
        Host again;
        again.araclar.Sabitler.AddItem() = {QStringLiteral("Hesap Makinesi"), {}, -1, {}, {}};
        again.araclar.setSbtFileName(h.araclar.SbtFileName());
        again.araclar.setTnmFileName(h.araclar.TnmFileName());
        again.araclar.AraclarYukle();
        EXPECT_EQ(texts(again.menu->actions()), texts(h.menu->actions()));
        EXPECT_EQ(again.araclar.Tanimlar.items(), h.araclar.Tanimlar.items());
    }

    // Removing asks with "No" as the default; "No" keeps the entry, "Yes" removes it.
    onModal([&](QDialog *d) {
        auto *list = qobject_cast<TK_ZbAracMenuF *>(d);
        list->ListBox1->setCurrentRow(1);
        h.genel.prompt->expect(QStringLiteral("Kabuk menüsünü silmek istiyor musunuz?"), IdNo);
        list->BtnKaldir->click();
        EXPECT_EQ(list->ListBox1->count(), 2);
        h.genel.prompt->expect(QStringLiteral("Kabuk menüsünü silmek istiyor musunuz?"), IdYes);
        list->BtnKaldir->click();
        EXPECT_EQ(list->ListBox1->count(), 1);
        list->BtnKapat->click();
    });
    ASSERT_TRUE(h.araclar.MenuDuzenle());
    EXPECT_EQ(h.genel.prompt->shown().at(h.genel.prompt->shown().size() - 1).defaultButton, IdNo);
    EXPECT_EQ(texts(h.menu->actions()), (QStringList{"Araçlar Menüsünü &Düzenle", "-", "Hesap Makinesi"}));
    EXPECT_EQ(h.dir.readBytes("AraclarTanim.Ini"), QByteArray());
    TZbFileOpDl::setDefaultChooser(previousChooser);
}
