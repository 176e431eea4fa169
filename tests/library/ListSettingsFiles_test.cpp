/*
 * Tests the settings-file routines: SortRecord's fixed 541-byte layout and its round trip, and
 * SortFile's record file, which appends new keys, replaces known ones in place and refuses damaged
 * or unreadable entries without touching them. It also tests the navigator shortcut lookup, the
 * first-run language hand-over into a TZbStorage, and the language skeleton builder. Each test
 * that touches files works in a TempProgramDir of its own, so no state passes between tests.
 */
#include "ListSettingsFiles.h"

#include "BoundedCall.h"
#include "TempProgramDir.h"
#include "TextFile.h"
#include "ZbStorage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zb;

// The offsets trace the layout: a length byte and 30 bytes of room for the key (bytes 0..30), then
// five fields of a length byte and 100 bytes each, starting at 31, 132, 233, 334 and 435, then one
// byte per descending flag at 536..540, which makes 541 in all.
TEST(SortRecord, BytesAtTheirOffsetsAndTextsInTheTurkishCodePage) {
    SortRecord r;
    r.key = QStringLiteral("XTFR_FiltreSiralama");
    r.fields = {QStringLiteral("T.AD"), QString(), QStringLiteral("Ş.NO"), QString(), QStringLiteral("S.X")};
    r.descending = {true, false, false, false, true};
    const QByteArray b = r.toBytes();
    ASSERT_EQ(b.size(), 541);
    EXPECT_EQ(quint8(b[0]), 19);
    EXPECT_EQ(b.mid(1, 19), QByteArray("XTFR_FiltreSiralama"));
    EXPECT_EQ(quint8(b[31]), 4);
    EXPECT_EQ(b.mid(32, 4), QByteArray("T.AD"));
    // Field 1 is empty, so only its length byte, 0, stands at 132.
    EXPECT_EQ(quint8(b[132]), 0);
    EXPECT_EQ(quint8(b[233]), 4);
    EXPECT_EQ(quint8(b[234]), 0xDE); // "Ş" in Windows-1254
    EXPECT_EQ(b.mid(435, 4), QByteArray("\x03S.X"));
    EXPECT_EQ(b.mid(536, 5), QByteArray("\x01\x00\x00\x00\x01", 5));
    const SortRecord back = SortRecord::fromBytes(b);
    EXPECT_EQ(back.key, r.key);
    EXPECT_EQ(back.fields, r.fields);
    EXPECT_EQ(back.descending, r.descending);

    // Over-long texts are cut to their room; a character the code page lacks is refused.
    r.key = QString(40, u'K');
    // The key is 40 characters long and field 1 is 120, both longer than their room; reading the
    // bytes back gives the first 30 and the first 100.
    r.fields[1] = QString(120, u'F');
    const SortRecord cut = SortRecord::fromBytes(r.toBytes());
    EXPECT_EQ(cut.key, QString(30, u'K'));
    EXPECT_EQ(cut.fields[1], QString(100, u'F'));
    r.fields[0] = QStringLiteral("T.名");
    // "名" has no place in Windows-1254, so toBytes throws instead of returning bytes.
    EXPECT_THROW(r.toBytes(), FileError);
}

TEST(SortFile, FirstSaveAppendsLaterSavesReplaceInPlaceAndLongKeysAreFoundCut) {
    zbtest::TempProgramDir dir;
    SortFile file(dir.file(QStringLiteral("FilterSort.Ini")));
    // ensureExists creates the missing file empty, so its size is 0.
    file.ensureExists();
    EXPECT_EQ(QFileInfo(file.path()).size(), 0);

    SortRecord a;
    a.key = QStringLiteral("TK_AF");
    a.fields[0] = QStringLiteral("T.AD");
    // write returns the record's index in the file; an unknown key goes at the end, so this file
    // grows to one record.
    EXPECT_EQ(file.write(a), 0);
    EXPECT_EQ(QFileInfo(file.path()).size(), 541);
    SortRecord b;
    b.key = QStringLiteral("P_") + QString(40, u'B');
    EXPECT_EQ(file.write(b), 1);
    a.fields[0] = QStringLiteral("T.NO");
    a.descending[0] = true;
    // This key is already record 0, so it is replaced where it stands: the index is 0 and the file
    // stays at two records.
    EXPECT_EQ(file.write(a), 0);
    EXPECT_EQ(QFileInfo(file.path()).size(), 2 * 541);
    const QList<SortRecord> all = file.records();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].fields[0], QStringLiteral("T.NO"));
    EXPECT_TRUE(all[0].descending[0]);
    ASSERT_TRUE(file.find(b.key).has_value());
    // b's 42-character key was stored cut to 30, and a lookup with the full key still matches that
    // stored record.
    EXPECT_EQ(file.find(b.key)->key.size(), 30);
    EXPECT_FALSE(file.find(QStringLiteral("TK_YOK")).has_value());
    // Written through a temporary file: nothing of it is left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("FilterSort.Ini")});
}

TEST(SortFile, ADamagedFileIsReportedAndNeverWrittenOver) {
    zbtest::TempProgramDir dir;
    // 558 bytes are not a whole number of 541-byte records, so the file counts as damaged.
    const QByteArray damaged(541 + 17, 'x');
    dir.writeBytes(QStringLiteral("FilterSort.Ini"), damaged);
    SortFile file(dir.file(QStringLiteral("FilterSort.Ini")));
    EXPECT_THROW(file.records(), FileError);
    SortRecord r;
    r.key = QStringLiteral("TK_AF");
    EXPECT_THROW(file.write(r), FileError);
    EXPECT_EQ(dir.readBytes(QStringLiteral("FilterSort.Ini")), damaged);
}

// Only a sort file that is not there at all is an empty one. A FIFO, a link loop or a link that
// leads nowhere under its name is reported by every reader and writer at once, never waited for
// and never replaced.
TEST(SortFile, WhatIsNoReadableFileIsReportedNeverWaitedForAndNeverReplaced) {
    const struct {
        const char *what;
        std::function<void(const QByteArray &path)> make;
    } cases[] = {
        {"a FIFO", [](const QByteArray &path) { ASSERT_EQ(::mkfifo(path.constData(), 0600), 0); }},
        {"a link loop",
         [](const QByteArray &path) { ASSERT_EQ(::symlink("FilterSort.Ini", path.constData()), 0); }},
        {"a link that leads nowhere",
         [](const QByteArray &path) { ASSERT_EQ(::symlink("Yok/FilterSort.Ini", path.constData()), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zbtest::TempProgramDir dir;
        const QString path = dir.file(QStringLiteral("FilterSort.Ini"));
        c.make(QFile::encodeName(path));
        // lstat is used rather than stat so that the entry itself is recorded, not what a link
        // points to; the loop case could not be followed at all.
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
        const SortFile file(path);
        QStringList errors;
        SortRecord r;
        r.key = QStringLiteral("TK_AF");
        // The four calls run inside finishesInTime, and the test asserts its result, so a call
        // that blocks on the FIFO fails the test.
        ASSERT_TRUE(zbtest::finishesInTime(
            [&] {
                for (const std::function<void()> &call : std::initializer_list<std::function<void()>>{
                         [&] { file.ensureExists(); }, [&] { file.records(); }, [&] { file.find(r.key); },
                         [&] { file.write(r); }}) {
                    // Each call is caught on its own, so one error does not keep the later calls
                    // from running.
                    try {
                        call();
                    } catch (const FileError &e) {
                        errors << e.message();
                    }
                }
            },
            {path}));
        ASSERT_EQ(errors.size(), 3) << errors.join(u'\n').toStdString(); // all but ensureExists
        for (const QString &e : errors)
            EXPECT_TRUE(e.contains(path)) << e.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        // The same inode and mode afterwards show the entry was neither removed nor replaced by a
        // regular file.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

TEST(ShortcutFiles, NavigatorDefaultsWithoutTheFileAndStoredTextsWithIt) {
    struct Case {
        const char *action;
        std::optional<QStringList> file;
        std::optional<QString> expected;
    };
    // The file's keys lack the "ds" prefix and differ in case from the actions, yet dsprior and
    // dspost find them.
    const QStringList file{QStringLiteral("prior=Ctrl+Up"), QStringLiteral("POST=F9")};
    // Without a file each known action has a built-in default, and dsrefresh has an empty one. An
    // unknown action such as dsfirst gives no value at all, which differs from the empty text of
    // an action the file leaves out.
    const Case cases[] = {
        {"DsPrior", std::nullopt, QStringLiteral("PgUp")},
        {"dsnext", std::nullopt, QStringLiteral("PgDn")},
        {"dsinsert", std::nullopt, QStringLiteral("Ctrl+F2")},
        {"dsdelete", std::nullopt, QStringLiteral("Ctrl+F3")},
        {"dscancel", std::nullopt, QStringLiteral("F3")},
        {"dspost", std::nullopt, QStringLiteral("Alt+F2")},
        {"dsrefresh", std::nullopt, QString()},
        {"dsprior", file, QStringLiteral("Ctrl+Up")},
        {"dspost", file, QStringLiteral("F9")},
        {"dsnext", file, QString()}, // the file leaves it out: no shortcut
        {"dsfirst", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(navigatorShortcutText(QString::fromLatin1(c.action), c.file), c.expected) << c.action;
}

TEST(FirstRunLanguage, TheChoiceIsStoredAndSavedBeforeTheFileGoes) {
    zbtest::TempProgramDir dir;
    EXPECT_FALSE(IlkCalistirmaDilAyarla(nullptr)); // no first-run file: nothing happens

    // The key is in lower case and follows another line, yet it is found and stored under
    // LANGUAGEFILE.
    dir.writeBytes(QStringLiteral("SelectedLang.Ini"), QByteArray("X=1\r\nlanguagefile=T\xfcrk\xe7"
                                                                  "e.lng\r\n"));
    TZbStorage store;
    store.setFileName(dir.file(QStringLiteral("Ayar.ini")));
    ASSERT_TRUE(IlkCalistirmaDilAyarla(&store));
    EXPECT_EQ(store.GetValue(QStringLiteral("LANGUAGEFILE")).toString(), QStringLiteral("Türkçe.lng"));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("SelectedLang.Ini"))));
    // A second storage reads the same Ayar.ini, so the value was saved to disk and not only held
    // in store; the key is registered with addValue before RestoreValues reads it.
    TZbStorage reread;
    reread.setFileName(dir.file(QStringLiteral("Ayar.ini")));
    reread.addValue(QStringLiteral("LANGUAGEFILE"), QString());
    reread.RestoreValues();
    EXPECT_EQ(reread.GetValue(QStringLiteral("LANGUAGEFILE")).toString(), QStringLiteral("Türkçe.lng"));

    // A file without the line sets an empty language and still goes.
    dir.writeBytes(QStringLiteral("SelectedLang.Ini"), QByteArray("DIL=1\r\n"));
    ASSERT_TRUE(IlkCalistirmaDilAyarla(&store));
    EXPECT_EQ(store.GetValue(QStringLiteral("LANGUAGEFILE")).toString(), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("SelectedLang.Ini"))));
}

TEST(FirstRunLanguage, AStoreThatCannotBeWrittenKeepsTheFirstRunFile) {
    zbtest::TempProgramDir dir;
    dir.writeBytes(QStringLiteral("SelectedLang.Ini"), QByteArray("LANGUAGEFILE=English.lng\r\n"));
    dir.writeBytes(QStringLiteral("NotAFolder"), QByteArray("x"));
    TZbStorage store;
    // The storage's folder is a regular file, so saving fails; the routine throws and the
    // first-run file is left in place.
    store.setFileName(dir.file(QStringLiteral("NotAFolder/Ayar.ini"))); // its folder is a file
    EXPECT_THROW(IlkCalistirmaDilAyarla(&store), FileError);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("SelectedLang.Ini"))));
}

TEST(LanguageSkeleton, FieldAndTableLinesOnceUserFieldsNeverCaseVariantsReplaced) {
    QStringList skeleton{QStringLiteral("Cari.Adi=Name"), QStringLiteral("STOK=Stock")};
    addSkeletonLines(skeleton,
                     {QStringLiteral("CARI.ADI"), QStringLiteral("CARI.NO"), QStringLiteral("STOK.KODU"),
                      QStringLiteral("OZELALANTANIM_X.Y"), QStringLiteral("TEK")});
    // The "Cari.Adi" line is replaced in its place by the upper-case form with a blank value,
    // while "STOK=Stock" keeps its text. CARI gets one table line before its new field; STOK gets
    // none because it has one already. The OZELALANTANIM_ name is left out, and a name without a
    // dot gets a single line.
    EXPECT_EQ(skeleton, QStringList({QStringLiteral("CARI.ADI= "), QStringLiteral("STOK=Stock"),
                                     QStringLiteral("CARI= "), QStringLiteral("CARI.NO= "),
                                     QStringLiteral("STOK.KODU= "), QStringLiteral("TEK= ")}));
}

TEST(LanguageSkeleton, DeveloperPathsLieBelowTheHomeFolder) {
    // Both paths are built from QDir::homePath(), not from the program folder.
    EXPECT_EQ(developerMarkerFile(),
              QDir::homePath() + QStringLiteral("/Zembrako/programci_dil_dosyasi.txt"));
    EXPECT_EQ(activeFormListFile(), QDir::homePath() + QStringLiteral("/activeform.ini"));
}
