/*
 * Exercises the two restore popups, the file one for zip archives and folder copies and the
 * Firebird one, either opened from the restore dialog or built directly with their fields set and
 * started with RestoreAyarla. Each test spies on restoreFinished to read the RunResult and then on
 * destroyed, because a popup lingers after finishing and deletes itself. The tests also check the
 * popup's labels, the files or database rows restored, and the lines added to the restore log in
 * the program folder. Global state is shared: the busy flags DosyaGeriYukleniyor and
 * FBGeriYukleniyor, the popup pointers RestoreDosyaF and RestoreFBF, and AyrintiliBilgi, which is
 * read when a popup is built. Tests that need the local Firebird server skip without it.
 */
#include "FbServices.h"
#include "FileTreeHelpers.h"
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "FolderBackup.h"
#include "Globals.h"
#include "MainForm.h"
#include "PopupFrame.h"
#include "ProgramFixture.h"
#include "RestoreDialog.h"
#include "RestorePopups.h"
#include "RunContexts.h"
#include "RunLog.h"
#include "TextFile.h"
#include "ZbButtons.h"
#include "ZbProgress.h"
#include "ZipRestore.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <utility>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// Each wait uses this limit on its own, so runToEnd can take up to twice this span.
constexpr int kWaitMs = 120000; // keeps a stuck restore from hanging the test program

// A started program over a temporary program folder: the main form (with its restore log copy)
// and scripted messages.
struct Program : ProgramFixture {
    // Starting in the constructor means the program folder and restore log exist before any dialog
    // or popup is built.
    Program() { start(); }

    // The file is read afresh on each call. An unreadable or missing log gives an empty list, so a
    // run that logged nothing compares as size 0.
    QStringList restoreLog() const {
        QString text;
        if (!readTextFile(dir.file(kRestoreLogFile), TextFallback::Ansi, &text))
            return {};
        return splitLines(text);
    }
};

// Runs a prepared popup to its end: true when it finished and then closed itself.
template <class Popup> bool runToEnd(Popup *popup) {
    // The spies connect before RestoreAyarla so that nothing emitted while it runs is missed.
    QPointer<Popup> alive(popup);
    QSignalSpy finished(popup, &Popup::restoreFinished);
    QSignalSpy destroyed(popup, &QObject::destroyed);
    popup->RestoreAyarla();
    if (!finished.wait(kWaitMs))
        return false;
    // QSignalSpy::wait only sees a later emission, so a popup already gone when restoreFinished
    // returns counts as closed without waiting on destroyed.
    return !alive || destroyed.wait(kWaitMs);
}

// The log line of a restore that ended between the two dates.
QRegularExpression logLine(const QString &modul, const QString &kaynak, const QString &hedef,
                           const QString &durum, const QDate &from, const QDate &to) {
    // Either date may match, so a restore that runs past midnight still fits. When from equals to,
    // the same date simply appears twice in the alternation.
    const QString dates =
        QRegularExpression::escape(runLogDate(from)) + u'|' + QRegularExpression::escape(runLogDate(to));
    // The regex is anchored at both ends, and every fixed part is escaped. Only the date
    // alternation and the three two-digit SAAT fields are left as patterns.
    return QRegularExpression(
        u'^' +
        QRegularExpression::escape(QStringLiteral("MODUL=") + modul +
                                   QStringLiteral("|YEDEKADI=Manuel|TARIH=")) +
        QStringLiteral("(") + dates + QStringLiteral(")\\|SAAT=\\d\\d:\\d\\d:\\d\\d\\|") +
        QRegularExpression::escape(QStringLiteral("KAYNAK=") + kaynak + QStringLiteral("|HEDEF=") + hedef +
                                   QStringLiteral("|DURUMU=") + durum) +
        u'$');
}

// Whether the restore a popup reported has made the whole restore, and the status of its log line.
bool restored(const QSignalSpy &finished) {
    // This reads the first restoreFinished emission, so the spy must already hold one. Calling it
    // on an empty spy is not allowed.
    return finished.first().at(0).value<RunResult>().whole();
}
// An empty string stands for a result with no log entries. It is only used as the text of a
// failing expectation.
std::string logStatus(const QSignalSpy &finished) {
    const auto result = finished.first().at(0).value<RunResult>();
    return result.logEntries.isEmpty() ? std::string() : result.logEntries.first().statusText().toStdString();
}

// A zip archive as a folder job makes it, of a small tree; returns its path.
QString folderJobArchive(const QString &base, const QString &password) {
    // The tree holds three files: one at the top, one in Alt, and one 5000-byte file in Alt/Derin.
    const QString source = base + "/Belgeler";
    writeFile(source + "/a.txt", "alpha");
    writeFile(source + "/Alt/b.txt", "beta");
    writeFile(source + "/Alt/Derin/c.doc", QByteArray(5000, 'c'));
    FolderJob job;
    job.yedekAdi = "Belgeler";
    job.kaynakDizin = source;
    job.hedefDizin = base + "/Yedek";
    job.altDizin = true;
    job.zipYedekle = true;
    job.zipParola1 = password;
    job.dosyaTurleri = QStringList{"*.*"};
    // The fixed time of 14:05 on 12 March 2011 keeps the plan's archive path the same on every
    // run.
    const FolderBackupPlan plan = zbtest::folderPlan(job, QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
    const FolderBackupResult made = backUpFolder(plan, {});
    // EXPECT is used instead of ASSERT because ASSERT cannot return from a function with a value.
    // The path is returned even when the backup failed.
    EXPECT_TRUE(made.ok()) << made.errors.join("; ").toStdString();
    return plan.archivePath();
}

} // namespace

TEST(RestorePopups, ZipOfAFolderJobRestoresThroughTheDialogAndLogsSuccess) {
    Program program;
    QTemporaryDir work;
    const QString archive = folderJobArchive(work.path(), QStringLiteral("Gizli.Şifre1"));
    const QString target = work.filePath("Geri/Belgeler");

    // The dialog gets the started program's form services, so the popup it opens logs through the
    // same program.
    TK_YedekGirF dialog(&program.form->services());
    dialog.FileEditKAYNAK->setText(archive);
    dialog.DirEditZHEDEF->setText(target);
    dialog.EditZIPPWD->setText(QStringLiteral("Gizli.Şifre1"));
    // The date is taken before the click, so the logged date must fall between it and the date
    // read after the restore.
    const QDate from = QDate::currentDate();
    // The click hands back the popup it opened and also sets the global RestoreDosyaF and the busy
    // flag.
    TRestoreDosyaF *popup = dialog.ZipGeriYukleClick();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(RestoreDosyaF, popup);
    EXPECT_TRUE(DosyaGeriYukleniyor);
    EXPECT_EQ(popup->labelText("LabelKYDIZIN"), archive);
    // The target is shown with a trailing slash added, and the log line uses the same form.
    EXPECT_EQ(popup->labelText("LabelHDDIZIN"), target + "/");
    EXPECT_EQ(popup->label("LabelKLASOR")->text(), QStringLiteral("1"));
    EXPECT_EQ(popup->label("LabelDOSYA")->text(), QStringLiteral("3"));
    EXPECT_EQ(popup->label("Label1")->text(), QStringLiteral("Manuel Dosya Geri Yükleme"));

    // These spies are created right after the click, before any wait runs the event loop.
    QSignalSpy finished(popup, &TRestoreDosyaF::restoreFinished);
    QSignalSpy destroyed(popup, &QObject::destroyed);
    // The archive is named: shortened in the middle when long, whole in the tooltip.
    EXPECT_EQ(popup->label("LabelKYDIZIN")->toolTip(), archive);
    EXPECT_TRUE(popup->label("LabelKYDIZIN")->text().endsWith(QStringLiteral("Belgeler.Zip")));
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(popup->ZBProgress1->Statement(), QStringLiteral("Geri yükleme işlemi tamamlandı."));
    // Once the restore is done, the bar is back at position 0 and shows only its statement.
    EXPECT_EQ(popup->ZBProgress1->Position(), 0);
    {
        // Once done the bar reads its statement alone, not "... %0".
        ASSERT_TRUE(bool(popup->ZBProgress1->OnProgressChangeText));
        // The callback is called directly with a painted text that ends in " %0"; it must trim
        // that suffix.
        QString painted = QStringLiteral("Geri yükleme işlemi tamamlandı. %0");
        popup->ZBProgress1->OnProgressChangeText(popup->ZBProgress1, painted);
        EXPECT_EQ(painted, QStringLiteral("Geri yükleme işlemi tamamlandı."));
    }
    ASSERT_TRUE(destroyed.wait(kWaitMs));
    // Deleting the popup clears the busy flag and leaves the global popup pointer null.
    EXPECT_FALSE(DosyaGeriYukleniyor);
    EXPECT_TRUE(RestoreDosyaF.isNull());

    // Only the archive's three files come back, under their relative paths in the order filesBelow
    // gives.
    EXPECT_EQ(filesBelow(target), (QStringList{"Alt/Derin/c.doc", "Alt/b.txt", "a.txt"}));
    EXPECT_EQ(readFile(target + "/Alt/Derin/c.doc"), QByteArray(5000, 'c'));
    QString text;
    ASSERT_TRUE(readTextFile(program.dir.file(kRestoreLogFile), TextFallback::Ansi, &text));
    const QStringList log = splitLines(text);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(logLine("Geri Yükleme(ZIP)", archive, target + "/", "Başarılı", from, QDate::currentDate())
                    .match(log.first())
                    .hasMatch())
        << log.first().toStdString();
    // The main form keeps a copy of the restore log lines, and it must equal the file.
    EXPECT_EQ(program.form->RichRestore, log);
    // A successful restore raises no scripted message.
    EXPECT_TRUE(program.prompt->shown().isEmpty());
}

TEST(RestorePopups, AWrongZipPasswordIsLoggedAndShownAsAFailure) {
    Program program;
    QTemporaryDir work;
    const QString archive = folderJobArchive(work.path(), QStringLiteral("doğru"));
    const QString target = work.filePath("Hedef");

    // A popup built with new and no parent deletes itself after finishing, so the test never
    // deletes it.
    auto *popup = new TRestoreDosyaF();
    popup->ZipDosyasi = archive;
    popup->HedefDizin = target;
    popup->ZipGeriYukleme = true;
    popup->ZipSifre = QStringLiteral("yanlış");
    QSignalSpy finished(popup, &TRestoreDosyaF::restoreFinished);
    ASSERT_TRUE(runToEnd(popup));
    const auto result = finished.first().at(0).value<RunResult>();
    // The reason text carries the wrong-password status, and nothing is extracted into the target.
    EXPECT_EQ(result.reason.text, restorestatus::kParolaHatali);
    EXPECT_TRUE(filesBelow(target).isEmpty());

    QString text;
    ASSERT_TRUE(readTextFile(program.dir.file(kRestoreLogFile), TextFallback::Ansi, &text));
    const QStringList log = splitLines(text);
    ASSERT_EQ(log.size(), 1);
    // The pattern needs text after the status and reason, so the log line must carry more detail
    // than the bare reason.
    const QRegularExpression failed(QStringLiteral("\\|DURUMU=Başarısız\\.Zip parolası hatalı\\. .+$"));
    EXPECT_TRUE(failed.match(log.first()).hasMatch()) << log.first().toStdString();
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("MODUL=Geri Yükleme(ZIP)|YEDEKADI=Manuel|TARIH=")));
    // "Başarısız" does not contain "Başarılı", so this confirms no success status is logged.
    EXPECT_FALSE(log.first().contains(QStringLiteral("Başarılı")));
}

TEST(RestorePopups, FailureTextIsWhatThePopupShows) {
    Program program;
    QTemporaryDir work;
    const QString archive = folderJobArchive(work.path(), QStringLiteral("doğru"));
    auto *popup = new TRestoreDosyaF();
    popup->ZipDosyasi = archive;
    popup->HedefDizin = work.filePath("Hedef");
    popup->ZipGeriYukleme = true;
    popup->ZipSifre = QStringLiteral("yanlış");
    // This pointer shows whether the popup still exists after restoreFinished; the label checks
    // below need it alive.
    QPointer<TRestoreDosyaF> alive(popup);
    QSignalSpy finished(popup, &TRestoreDosyaF::restoreFinished);
    popup->RestoreAyarla();
    ASSERT_TRUE(finished.wait(kWaitMs));
    ASSERT_TRUE(alive); // it lingers before it closes
    QLabel *done = popup->label("LabelTAMAM");
    // On failure the done label replaces the progress bar.
    EXPECT_FALSE(done->isHidden());
    EXPECT_TRUE(popup->ZBProgress1->isHidden());
    // The status, then the whole reason with the entry on a line of its own; the log has it on one.
    EXPECT_TRUE(done->text().startsWith(QStringLiteral("Başarısız.\nZip parolası hatalı. ")))
        << done->text().toStdString();
    // The shown text must not contain the word "Wrong".
    EXPECT_FALSE(done->text().contains(QStringLiteral("Wrong")));
    // The label must be at least as tall as its wrapped text needs at its width, so no line of the
    // reason is clipped.
    EXPECT_GE(done->height(), done->heightForWidth(done->width()));
    QSignalSpy destroyed(popup, &QObject::destroyed);
    // As in runToEnd, a popup already gone needs no wait.
    ASSERT_TRUE(!alive || destroyed.wait(kWaitMs));
}

TEST(RestorePopups, AnArchiveEntryLeavingTheTargetWritesNothingOutsideAndIsLoggedAsAFailure) {
    Program program;
    QTemporaryDir work;
    const QString archive = work.filePath("kotu.zip");
    {
        int err = 0;
        // ZIP_TRUNCATE replaces any file at this path, so the archive holds only the two entries
        // added below.
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(za, nullptr);
        // libzip reads buffer sources only at zip_close and is not told to free them (freep 0).
        // Static storage keeps the data valid until then.
        static const char good[] = "good";
        static const char evil[] = "evil";
        // The second entry's name climbs out of any folder it is extracted into.
        for (const auto &[name, data] : {std::pair{"iyi.txt", good}, std::pair{"../kacak.txt", evil}}) {
            // The length 4 covers "good" and "evil" without their terminating zero.
            zip_source_t *src = zip_source_buffer(za, data, 4, 0);
            ASSERT_GE(zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8), 0);
        }
        ASSERT_EQ(zip_close(za), 0);
    }
    const QString target = work.filePath("Hedef");
    auto *popup = new TRestoreDosyaF();
    popup->ZipDosyasi = archive;
    popup->HedefDizin = target;
    popup->ZipGeriYukleme = true;
    ASSERT_TRUE(runToEnd(popup));

    // The listing covers the whole work folder, so a file written one level above Hedef would show
    // up here. Only the harmless entry is written.
    EXPECT_EQ(filesBelow(work.path()), (QStringList{"Hedef/iyi.txt", "kotu.zip"}));
    QString text;
    ASSERT_TRUE(readTextFile(program.dir.file(kRestoreLogFile), TextFallback::Ansi, &text));
    const QStringList log = splitLines(text);
    ASSERT_EQ(log.size(), 1);
    // The failure status names the rejected entry and the reason it was rejected.
    EXPECT_TRUE(log.first().endsWith(QStringLiteral(
        "|DURUMU=Başarısız.Hedef dizinin dışına yazacak girişler reddedildi. ../kacak.txt: \"..\" "
        "içeriyor")))
        << log.first().toStdString();
}

TEST(RestorePopups, FolderModeListsCopiesAndLogsWithItsOwnModule) {
    Program program;
    QTemporaryDir work;
    // A folder-mode restore copies from a plain folder, not an archive. Here ZipGeriYukleme stays
    // unset.
    const QString source = work.filePath("Yedek_20110312_1405");
    writeFile(source + "/a.txt", "alpha");
    writeFile(source + "/b.doc", "beta");
    // This 1 MiB file is what makes the first case show "1 MB".
    writeFile(source + "/Alt/c.txt", QByteArray(1024 * 1024, 'c'));
    const QString target = work.filePath("Hedef");

    struct Case {
        const char *mask;
        bool altDizin;
        const char *folders, *files, *capacity;
        QStringList restored;
        bool logged;
    };
    // Worked cases: "*.txt" with subfolders picks a.txt and Alt/c.txt, which together are just
    // over 1 MiB, so the label reads "1 MB". "*.*" without subfolders picks a.txt and b.doc, nine
    // bytes in all, so it reads "0 MB". "*.xls" matches nothing, and no log line is written.
    const Case cases[] = {
        {"*.txt", true, "1", "2", "1 MB", {"Alt/c.txt", "a.txt"}, true},
        {"*.*", false, "1", "2", "0 MB", {"a.txt", "b.doc"}, true},
        {"*.xls", true, "1", "0", "0 MB", {}, false},
    };
    // This counts the log lines expected so far, since every case appends to the same restore log.
    int lines = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        // The target is emptied before each case, so filesBelow sees only what this case copied.
        QDir(target).removeRecursively();
        auto *popup = new TRestoreDosyaF();
        popup->KaynakDizin = source;
        popup->HedefDizin = target;
        popup->Maske = QString::fromUtf8(c.mask);
        popup->AltDizin = c.altDizin;
        QSignalSpy finished(popup, &TRestoreDosyaF::restoreFinished);
        QPointer<TRestoreDosyaF> alive(popup);
        const QDate from = QDate::currentDate();
        popup->RestoreAyarla();
        EXPECT_EQ(popup->labelText("LabelKYDIZIN"), source);
        EXPECT_EQ(popup->label("LabelKLASOR")->text(), QString::fromUtf8(c.folders));
        EXPECT_EQ(popup->label("LabelDOSYA")->text(), QString::fromUtf8(c.files));
        EXPECT_EQ(popup->label("LabelKAPASITE")->text(), QString::fromUtf8(c.capacity));
        // The source list is filled by RestoreAyarla before the copy ends, and its size matches
        // the number of files copied.
        EXPECT_EQ(popup->KaynakListe().size(), c.restored.size());
        ASSERT_TRUE(finished.wait(kWaitMs));
        ASSERT_TRUE(alive);
        // The bar's maximum is the last file index, for example 1.0 for two files. With no files
        // it stays at 100.
        EXPECT_EQ(popup->ZBProgress1->Max(), c.restored.isEmpty() ? 100.0 : double(c.restored.size() - 1));
        EXPECT_EQ(popup->ZBProgress1->Statement(), QStringLiteral("Geri yükleme işlemi tamamlandı."));
        QSignalSpy destroyed(popup, &QObject::destroyed);
        ASSERT_TRUE(!alive || destroyed.wait(kWaitMs));
        EXPECT_FALSE(DosyaGeriYukleniyor);

        EXPECT_EQ(filesBelow(target), c.restored);
        const QStringList log = program.restoreLog();
        // Only cases that restore something add a line, so the *.xls case leaves the count, and
        // the log, as it was.
        if (c.logged)
            ++lines;
        ASSERT_EQ(log.size(), lines);
        if (c.logged) {
            EXPECT_TRUE(
                logLine("Geri YüklemeDosya", source, target + "/", "Başarılı", from, QDate::currentDate())
                    .match(log.last())
                    .hasMatch())
                << log.last().toStdString();
        }
    }
}

TEST(RestorePopups, CompactLayoutAndTheRestoreColours) {
    FastPopups fast;
    // AyrintiliBilgi is read when a popup is built. Setting it false before the file popup gives
    // the compact height, and setting it true before the Firebird popup gives the detailed one.
    AyrintiliBilgi = false;
    TRestoreDosyaF files;
    EXPECT_EQ(files.height(), PopupFrame::kCompactHeight);
    // The statement bar stands where the frame's gauge stands, 225 x 23, its text bold 11 pixels high.
    EXPECT_EQ(files.ZBProgress1->geometry(), QRect(files.progressBar()->pos(), QSize(225, 23)));
    EXPECT_EQ(files.ZBProgress1->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(files.ZBProgress1->font().pixelSize(), 11);
    EXPECT_TRUE(files.ZBProgress1->font().bold());
    EXPECT_TRUE(files.label("LabelKLASOR")->isHidden());
    EXPECT_EQ(files.style().gradientStart, bgrColor(0xF2FFF2));
    EXPECT_EQ(files.style().gradientEnd, bgrColor(0x80FF80));
    EXPECT_TRUE(files.style().doubleClickHides);
    // Building the popup is enough to set its busy flag, with no restore started.
    EXPECT_TRUE(DosyaGeriYukleniyor);
    AyrintiliBilgi = true;
    TRestoreFBF firebird;
    EXPECT_EQ(firebird.height(), PopupFrame::kDetailedHeight);
    EXPECT_EQ(firebird.style().family, PopupFrame::Family::Database);
    EXPECT_EQ(firebird.style().gradientEnd, bgrColor(0xFFA042));
    EXPECT_NE(firebird.label("LabelHDDOSYA"), nullptr);
    // The detailed layout has a target file label, with Label3 captioning it.
    EXPECT_EQ(firebird.label("Label3")->text(), QStringLiteral("Hedef Dosya"));
    EXPECT_TRUE(FBGeriYukleniyor);
}

// The Firebird restore popup shows the backup file's size in megabytes with at most two decimals
// and thousands grouped, as the folder restore's popup does, also for a file under a megabyte.
TEST(RestorePopups, TheFirebirdRestoreCapacityIsInMegabytes) {
    FastPopups fast;
    QTemporaryDir work;
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {3000, "0 MB"},
        {qint64(1024 * 1024 * 1.25), "1,25 MB"},
        {qint64(1536.0 * 1024 * 1024 * 1.5), "2.304 MB"}, // a sparse file
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        // Putting the byte count in the name gives each case its own file.
        const QString path = work.filePath(QStringLiteral("Yedek%1.FBK").arg(c.bytes));
        QFile file(path);
        // resize only sets the length without writing data, so the largest case needs no real disk
        // space.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(c.bytes));
        file.close();
        TRestoreFBF popup;
        popup.KaynakDosya = path;
        popup.HedefDosya = work.filePath(QStringLiteral("Geri.fdb"));
        popup.RestoreAyarla();
        // Only the capacity label is checked; it is filled by RestoreAyarla from the file's size.
        const QLabel *capacity = popup.findChild<QLabel *>(QStringLiteral("LabelKAPASITE"));
        ASSERT_NE(capacity, nullptr);
        EXPECT_EQ(capacity->text(), QString::fromUtf8(c.text));
    }
}

// ---------------------------------------------------------------------------------------------
// Firebird, against the local server

namespace {

// A backup file made by the server of a database holding the sample rows.
QString sampleBackup(const ServerFolder &folder) {
    const QString database = sampleDatabase(folder);
    const QString backup = folder.path("MUHASEBE.FBK");
    FbServices services;
    // The backup is only tried once attach succeeds. The path is returned even on failure, and
    // callers check that the file exists.
    EXPECT_TRUE(services.attach(kLocalFirebirdServer, serverLogin().user, serverLogin().password) &&
                services.backup(database, backup, {}, false))
        << services.errorText().toStdString();
    return backup;
}

} // namespace

TEST(RestoreFirebirdServer, BackupFileRestoresIntoANewDatabaseThroughTheDialog) {
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    ServerFolder folder;
    const QString backup = sampleBackup(folder);
    ASSERT_TRUE(QFileInfo(backup).isFile());

    TK_YedekGirF dialog;
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    // The dialog builds the target database path from the backup's base name, the chosen folder
    // and the extension at combo index 0, as the next check shows.
    dialog.FilenameEdit1->setText(backup);
    dialog.DirectoryEdit1->setText(folder.path("Geri"));
    dialog.ComboEXT->setCurrentIndex(0);
    const QString database = folder.path("Geri/MUHASEBE.FDB");
    EXPECT_EQ(dialog.EditHDDOSYA->text(), database);

    const QDate from = QDate::currentDate();
    TRestoreFBF *popup = dialog.FBGeriYukleClick();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(RestoreFBF, popup);
    EXPECT_TRUE(FBGeriYukleniyor);
    EXPECT_EQ(popup->labelText("LabelKYDOSYA"), backup);
    EXPECT_EQ(popup->labelText("LabelHDDOSYA"), database);
    // In megabytes, as the folder restore's popup shows its amount.
    EXPECT_EQ(popup->label("LabelKAPASITE")->text(), restoreMegabytes(double(QFileInfo(backup).size())));
    QSignalSpy finished(popup, &TRestoreFBF::restoreFinished);
    QSignalSpy destroyed(popup, &QObject::destroyed);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(restored(finished)) << logStatus(finished);
    EXPECT_EQ(popup->label("LabelTAMAM")->text(), QStringLiteral("Geri Yükleme İşlemi Tamamlandı..."));
    ASSERT_TRUE(destroyed.wait(kWaitMs));
    EXPECT_FALSE(FBGeriYukleniyor);

    QString error;
    // The restored database must hold exactly the rows of the sample database it was backed up
    // from.
    EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
    QString text;
    ASSERT_TRUE(readTextFile(program.dir.file(kRestoreLogFile), TextFallback::Ansi, &text));
    const QStringList log = splitLines(text);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(logLine("Firebird Geri Yükleme", backup, database, "Başarılı", from, QDate::currentDate())
                    .match(log.first())
                    .hasMatch())
        << log.first().toStdString();
}

// The dialog's own target folder is the server's database folder: a restore into it, with nothing
// changed but the file to restore, makes the database with its rows.
TEST(RestoreFirebirdServer, TheDialogsDefaultTargetFolderRestores) {
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    ServerFolder folder;
    // A unique name keeps runs apart in the server's database folder, which outlives the temporary
    // folders.
    const QString name = uniqueName(QStringLiteral("ZbVarsayilan_"));
    const QString backup = folder.path(name + QStringLiteral(".FBK"));
    ASSERT_TRUE(QFile::rename(sampleBackup(folder), backup));

    // The data folder is checked only after the backup exists. On CI its absence fails the test;
    // elsewhere the test is skipped.
    if (localServerDataFolder().isEmpty()) {
        if (realPartsRequired())
            FAIL() << "CI needs the server's database folder (/var/lib/firebird/<version>/data)";
        GTEST_SKIP() << "no server database folder of the Debian layout here";
    }
    TK_YedekGirF dialog;
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    // No target folder is set, so the dialog falls back to the server's data folder.
    dialog.FilenameEdit1->setText(backup);
    dialog.ComboEXT->setCurrentIndex(0);
    const QString database = localServerDataFolder() + u'/' + name + QStringLiteral(".FDB");
    EXPECT_EQ(dialog.EditHDDOSYA->text(), database);

    TRestoreFBF *popup = dialog.FBGeriYukleClick();
    ASSERT_NE(popup, nullptr);
    QSignalSpy finished(popup, &TRestoreFBF::restoreFinished);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(restored(finished)) << logStatus(finished);
    QString error;
    EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
    // The database lives in the server's folder and is not under the temporary one, so it is
    // dropped here.
    EXPECT_EQ(dropDatabase(database), QString());
}

// A fresh folder below the server's database folder, typed as the target: the dialog lets the
// restore start, and the database is there with its rows.
TEST(RestoreFirebirdServer, ANewFolderBelowTheServersDatabaseFolderRestores) {
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    ServerFolder folder;
    const QString backup = sampleBackup(folder);
    const QString dataFolder = localServerDataFolder();
    if (dataFolder.isEmpty() || !QFileInfo(dataFolder).isWritable()) {
        if (realPartsRequired())
            FAIL() << "CI needs the server's database folder, writable by this user";
        GTEST_SKIP() << "no server database folder of the Debian layout this user may write into";
    }
    const QString fresh = dataFolder + u'/' + uniqueName(QStringLiteral("ZbYeniKlasor_"));
    // Neither the fresh folder nor its alt subfolder exists yet; the restore has to create both.
    ASSERT_FALSE(QFileInfo::exists(fresh));
    const QString database = fresh + QStringLiteral("/alt/MUHASEBE.FDB");
    // Cleanup runs on every exit, including an ASSERT that returns early. It drops the database if
    // one was made, then removes the folder tree.
    const auto cleanUp = qScopeGuard([&] {
        if (QFileInfo::exists(database))
            dropDatabase(database);
        QDir(fresh).removeRecursively();
    });

    TK_YedekGirF dialog;
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    dialog.FilenameEdit1->setText(backup);
    dialog.DirectoryEdit1->setText(fresh + QStringLiteral("/alt"));
    dialog.ComboEXT->setCurrentIndex(0);
    ASSERT_EQ(dialog.EditHDDOSYA->text(), database);

    TRestoreFBF *popup = dialog.FBGeriYukleClick();
    // A null popup means the dialog refused to start; the last scripted message is printed to show
    // why.
    ASSERT_NE(popup, nullptr) << (program.prompt->shown().isEmpty()
                                      ? std::string()
                                      : program.prompt->shown().last().text.toStdString());
    QSignalSpy finished(popup, &TRestoreFBF::restoreFinished);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(restored(finished)) << logStatus(finished);
    QString error;
    EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
}

TEST(RestoreFirebirdServer, AServerErrorIsLoggedAndShownAsAFailure) {
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    ServerFolder folder;
    const QString backup = sampleBackup(folder);

    struct Case {
        const char *label;
        QString user, password, source;
    };
    // One case fails at login and the other at the server, which cannot find the backup file.
    const Case cases[] = {
        {"wrong password", serverLogin().user, QStringLiteral("yanlis-parola"), backup},
        {"missing backup file", serverLogin().user, serverLogin().password, folder.path("YOK.FBK")},
    };
    int lines = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a target named after its label, so no case sees another's files.
        const QString database = folder.path(QStringLiteral("Geri/") + c.label + QStringLiteral(".FDB"));
        auto *popup = new TRestoreFBF();
        popup->KaynakDosya = c.source;
        popup->HedefDosya = database;
        popup->KullaniciAdi = c.user;
        popup->KullaniciSifre = c.password;
        QSignalSpy finished(popup, &TRestoreFBF::restoreFinished);
        QPointer<TRestoreFBF> alive(popup);
        popup->RestoreAyarla();
        ASSERT_TRUE(finished.wait(kWaitMs));
        EXPECT_FALSE(restored(finished));
        ASSERT_TRUE(alive);
        EXPECT_TRUE(popup->label("LabelTAMAM")->text().startsWith(QStringLiteral("Başarısız.")));
        EXPECT_GT(popup->label("LabelTAMAM")->text().size(), QStringLiteral("Başarısız.").size());
        QSignalSpy destroyed(popup, &QObject::destroyed);
        ASSERT_TRUE(!alive || destroyed.wait(kWaitMs));

        // A failed restore leaves no database under the target's name.
        EXPECT_FALSE(QFileInfo::exists(database));
        const QStringList log = program.restoreLog();
        ASSERT_EQ(log.size(), ++lines);
        const QString durum = log.last().section(QStringLiteral("|DURUMU="), 1);
        // "Başarısız." is ten characters long, so a status longer than 12 must carry a reason
        // after it.
        EXPECT_TRUE(durum.startsWith(QStringLiteral("Başarısız.")) && durum.size() > 12)
            << durum.toStdString();
        // The wrong password given in the first case never appears in the log.
        EXPECT_FALSE(log.last().contains(QStringLiteral("yanlis-parola")));
        EXPECT_TRUE(
            log.last().startsWith(QStringLiteral("MODUL=Firebird Geri Yükleme|YEDEKADI=Manuel|TARIH=")));
    }
}

// A replace that fails (a backup file cut in the middle) tells in its popup and its log line that
// the old database was kept as it was; it still holds its rows.
TEST(RestoreFirebirdServer, AFailedReplaceSaysTheOldDatabaseWasKept) {
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    ServerFolder folder;
    const QString backup = sampleBackup(folder);
    const QString half = folder.path("YARIM.FBK");
    {
        // The files close at the end of this block, before the restore reads the half copy.
        QFile in(backup);
        QFile out(half);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // Only the first half of the bytes is copied, so the server finds the backup cut off.
        out.write(in.read(in.size() / 2));
    }
    const QString database = folder.path("ESKI.FDB");
    // A filled database already sits under the target name, so the restore has to replace it.
    ASSERT_EQ(createDatabase(database), QString());
    ASSERT_EQ(fillDatabase(database, sampleRows()), QString());

    auto *popup = new TRestoreFBF();
    popup->KaynakDosya = half;
    popup->HedefDosya = database;
    popup->KullaniciAdi = serverLogin().user;
    popup->KullaniciSifre = serverLogin().password;
    QSignalSpy finished(popup, &TRestoreFBF::restoreFinished);
    QPointer<TRestoreFBF> alive(popup);
    popup->RestoreAyarla();
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(restored(finished));
    ASSERT_TRUE(alive);
    const QString shown = popup->label("LabelTAMAM")->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Başarısız."))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Eski veritabanı olduğu gibi korundu.")))
        << shown.toStdString();
    QSignalSpy destroyed(popup, &QObject::destroyed);
    ASSERT_TRUE(!alive || destroyed.wait(kWaitMs));

    const QStringList log = program.restoreLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.last().contains(QStringLiteral("Eski veritabanı olduğu gibi korundu.")))
        << log.last().toStdString();
    QString error;
    // The failed replace left the old rows untouched; the database is then dropped from the
    // server.
    EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
    EXPECT_EQ(dropDatabase(database), QString());
}

TEST(RestorePopups, ARestoreCutShortByItsPopupClosingIsLoggedAsAFailure) {
    Program program;
    QTemporaryDir work;
    const QString archive = folderJobArchive(work.path(), QStringLiteral("Gizli"));
    // Both popups are set up before the loop. The Firebird one points at a missing backup with a
    // made-up login, since it is closed before its work can end.
    auto *zip = new TRestoreDosyaF();
    zip->ZipDosyasi = archive;
    zip->HedefDizin = work.filePath("Hedef");
    zip->ZipGeriYukleme = true;
    zip->ZipSifre = QStringLiteral("Gizli");
    auto *fb = new TRestoreFBF();
    fb->KaynakDosya = work.filePath("YOK.FBK");
    fb->HedefDosya = work.filePath("Geri/YOK.FDB");
    fb->KullaniciAdi = QStringLiteral("SYSDBA");
    fb->KullaniciSifre = QStringLiteral("parola");

    struct Case {
        PopupFrame *popup;
        std::function<void()> prepare;
        QString modul, kaynak, hedef;
        const bool *flag;
    };
    // The Firebird case copies the source and target paths now, while fb still exists; the popup
    // is gone by the time its log line is checked.
    const Case cases[] = {
        {zip, [zip] { zip->RestoreAyarla(); }, "Geri Yükleme(ZIP)", archive, work.filePath("Hedef") + "/",
         &DosyaGeriYukleniyor},
        {fb, [fb] { fb->RestoreAyarla(); }, "Firebird Geri Yükleme", fb->KaynakDosya, fb->HedefDosya,
         &FBGeriYukleniyor},
    };
    int lines = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modul.toStdString());
        // The pointer shows when the closed popup has deleted itself.
        QPointer<PopupFrame> alive(c.popup);
        c.prepare();
        // Open it step by step, without the event loop: the work has started and cannot have ended.
        while (!c.popup->opened())
            c.popup->StartYedek();
        // Quitting closes every window, the popup of a restore in progress too.
        EXPECT_TRUE(c.popup->close());
        // Closing clears the busy flag at once, before the popup is deleted.
        EXPECT_FALSE(*c.flag);
        // qWaitFor runs the event loop until the popup is deleted or the limit passes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kWaitMs));

        const QStringList log = program.restoreLog();
        ASSERT_EQ(log.size(), ++lines);
        // The date window starts a day back, so a close just after midnight still matches.
        EXPECT_TRUE(logLine(c.modul, c.kaynak, c.hedef, "Başarısız.Geri yükleme sonuçlanmadan sona erdi.",
                            QDate::currentDate().addDays(-1), QDate::currentDate())
                        .match(log.last())
                        .hasMatch())
            << log.last().toStdString();
    }
}

// A Firebird restore killed with the program (kill -9) leaves no half database under the target's
// name, and the next start of the program removes what it left and says so in the restore log.
TEST(RestoreFirebirdServer, TheNextStartClearsAndLogsARestoreKilledWithTheProgram) {
    SKIP_WITHOUT_FIREBIRD();
    // A bare fixture is used, not Program, so the program is not started until after the child is
    // killed.
    ProgramFixture program;
    ServerFolder folder;
    const QString database = sampleDatabase(folder);
    // The large table makes the backup big enough that half of it is sent while the restore is
    // still running.
    ASSERT_EQ(fillLargeTable(database, 150000), QString());
    const QString backup = folder.path("BUYUK.FBK");
    {
        FbServices services;
        ASSERT_TRUE(services.attach(kLocalFirebirdServer, serverLogin().user, serverLogin().password) &&
                    services.backup(database, backup, {}, false))
            << services.errorText().toStdString();
    }
    const QString target = folder.path("Geri/BUYUK.FDB");
    QProcess child;
    // The child gets no input from the test's own stdin.
    child.setStandardInputFile(QProcess::nullDevice());
    // The child holds the restore once half the backup file went to the server, and is killed there.
    const qint64 half = QFileInfo(backup).size() / 2;
    // The child takes the program folder, so its restore state lands where the later start will
    // look. The last argument is the byte count at which it holds.
    child.start(QStringLiteral(ZB_FIREBIRD_RESTORE_CHILD),
                {backup, target, serverLogin().user, serverLogin().password, program.dir.path(),
                 QStringLiteral("auto"), QString::number(half)});
    ASSERT_TRUE(child.waitForStarted(kWaitMs));
    QByteArray output;
    bool held = false;
    QElapsedTimer guard;
    guard.start();
    // Lines are read until one starts with "held ", until the limit passes, or until the child
    // exits. Each poll waits at most a second.
    while (!held && guard.elapsed() < kWaitMs && child.state() != QProcess::NotRunning) {
        if (!child.canReadLine() && !child.waitForReadyRead(1000))
            continue;
        while (!held && child.canReadLine()) {
            const QByteArray line = child.readLine();
            output += line;
            held = line.startsWith("held ");
        }
    }
    child.kill();
    child.waitForFinished(kWaitMs);
    // Output written before the kill is kept, so the check below can fail on an "ended" line and
    // the message can show the whole output.
    output += child.readAll();
    ASSERT_TRUE(held && !output.contains("ended")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target)) << "a half database has the target's name";

    // Starting now is what clears the killed restore's leftovers and writes its log line.
    program.start();
    // Hidden entries are listed too, so a leftover temporary file in the target folder would fail
    // this.
    EXPECT_EQ(QDir(folder.path("Geri")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    QString text;
    ASSERT_TRUE(readTextFile(program.dir.file(kRestoreLogFile), TextFallback::Ansi, &text));
    const QStringList log = splitLines(text);
    ASSERT_EQ(log.size(), 1);
    // The status joins the general failure text and the half-finished restore text, logged on the
    // day of the start.
    EXPECT_TRUE(logLine("Firebird Geri Yükleme", backup, target,
                        status::kBasarisiz + fbrestorestatus::kYarimKaldi, QDate::currentDate(),
                        QDate::currentDate())
                    .match(log.first())
                    .hasMatch())
        << log.first().toStdString();
    EXPECT_EQ(program.form->RichRestore, log);
}
