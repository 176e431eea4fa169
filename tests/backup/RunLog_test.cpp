/*
 * Tests for the run log. runLogLine builds one line of seven key=value fields joined by "|".
 * LogYaz appends that line to backup2.ask or restore2.ask in the program folder and makes the
 * caller's in-memory copy of that log match the file. The file is written in Windows-1254 unless a
 * line falls outside that code page, and then as UTF-8 with a BOM. It holds at most
 * kMaxRunLogLines lines, and a failed write comes back as false with a message. Each file test
 * gets its own TempProgramDir, so no log exists at the start.
 */
#include "RunLog.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringEncoder>

using namespace zb::backup;

namespace {
// Encodes in Windows-1254 so expected bytes can be compared with the file byte for byte.
QByteArray ansi(const QString &s) {
    QStringEncoder enc("windows-1254");
    return enc(s);
}

// Every value but the job name and status is fixed, so job "Belgeler" with the default status
// yields exactly kLine.
bool logBackup(QStringList &backup, QStringList &restore, const QString &job,
               const QString &status = "Başarılı") {
    return LogYaz(backup, restore, true, "Otomatik Yedekleme", job, "/kaynak", "/hedef", "12.03.2011",
                  "13:58:00", status);
}

const QString kLine = "MODUL=Otomatik Yedekleme|YEDEKADI=Belgeler|TARIH=12.03.2011|SAAT=13:58:00|"
                      "KAYNAK=/kaynak|HEDEF=/hedef|DURUMU=Başarılı";
} // namespace

TEST(RunLog, LineHasTheSevenValuesInTheirOrder) {
    EXPECT_EQ(runLogLine("Otomatik Yedekleme", "Belgeler", "12.03.2011", "13:58:00", "/kaynak", "/hedef",
                         "Başarılı"),
              kLine);
    // Day and month are zero-padded in day.month.year order: 2 March 2011 gives "02.03.2011".
    EXPECT_EQ(runLogDate(QDate(2011, 3, 2)), QStringLiteral("02.03.2011"));
    // Milliseconds are dropped, not rounded: 09:05:07.800 gives "09:05:07".
    EXPECT_EQ(runLogTime(QTime(9, 5, 7, 800)), QStringLiteral("09:05:07"));
}

TEST(RunLog, LineBreaksInsideAValueBecomeBlanks) {
    const struct {
        QString value, expected;
    } cases[] = {
        {"a\r\nb", "a b"},      {"a\nb", "a b"},      {"a\rb", "a b"},
        {"a\r\n\r\nb", "a  b"}, {"\nab\r\n", " ab "}, {"ab", "ab"},
    };
    // Each line break becomes one blank, with CR LF counted as one: "a\r\n\r\nb" gives two blanks,
    // not four. The same happens inside a whole line.
    for (const auto &c : cases) {
        EXPECT_EQ(runLogValue(c.value), c.expected);
        const QString line = runLogLine("M", "Y", "T", "S", "K", "H", "Başarısız." + c.value);
        EXPECT_EQ(line, "MODUL=M|YEDEKADI=Y|TARIH=T|SAAT=S|KAYNAK=K|HEDEF=H|DURUMU=Başarısız." + c.expected);
    }
}

TEST(RunLog, WritesTheBackupLogInTheTurkishCodePageAndKeepsTheCopyInStep) {
    zbtest::TempProgramDir dir;
    // Both copies start stale: backup must be replaced by the file's content, and restore, whose
    // log is not touched, must stay as it was.
    QStringList backup{"eski"}, restore{"dokunulmaz"};
    ASSERT_TRUE(logBackup(backup, restore, "Belgeler"));
    EXPECT_EQ(dir.readBytes("backup2.ask"), ansi(kLine + "\r\n"));
    EXPECT_EQ(backup, QStringList{kLine}); // the missing file started a new log
    EXPECT_EQ(restore, QStringList{"dokunulmaz"});
    EXPECT_FALSE(QFileInfo::exists(dir.file("restore2.ask")));

    ASSERT_TRUE(logBackup(backup, restore, "Resimler"));
    EXPECT_EQ(backup.size(), 2);
    // The second call reads the file back and appends, so file and copy hold the same two lines.
    EXPECT_EQ(dir.readBytes("backup2.ask"), ansi(backup.join("\r\n") + "\r\n"));
}

TEST(RunLog, RestoreLogIsChosenByTheFlag) {
    zbtest::TempProgramDir dir;
    QStringList backup, restore;
    // With the flag false the line goes to the restore log, and no backup file is created.
    ASSERT_TRUE(LogYaz(backup, restore, false, "Dosya Geri Yükleme", "x", "a", "b", "12.03.2011", "10:00:00",
                       "Başarılı"));
    EXPECT_TRUE(backup.isEmpty());
    ASSERT_EQ(restore.size(), 1);
    EXPECT_TRUE(restore[0].startsWith("MODUL=Dosya Geri Yükleme|"));
    EXPECT_EQ(dir.readBytes("restore2.ask"), ansi(restore[0] + "\r\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("backup2.ask")));
}

TEST(RunLog, TextOutsideTheCodePageIsWrittenAsUtf8WithBom) {
    zbtest::TempProgramDir dir;
    QStringList backup, restore;
    // A single character outside the code page sends the whole file to UTF-8.
    ASSERT_TRUE(logBackup(backup, restore, "Ĉiuj €")); // Ĉ is not in Windows-1254
    const QByteArray bytes = dir.readBytes("backup2.ask");
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), backup[0] + "\r\n");
    // A later line reads the file back whole.
    ASSERT_TRUE(logBackup(backup, restore, "Belgeler"));
    EXPECT_TRUE(backup[0].contains("YEDEKADI=Ĉiuj €"));
}

TEST(RunLog, KeepsAtMost5000LinesDroppingTheOldest) {
    zbtest::TempProgramDir dir;
    QStringList old;
    // The file is filled to the cap, so one more line drops "satir 1": the first line becomes
    // "satir 2" and the count stays the same.
    for (int i = 1; i <= kMaxRunLogLines; ++i)
        old << QString("satir %1").arg(i);
    dir.writeBytes("backup2.ask", ansi(old.join("\r\n") + "\r\n"));
    QStringList backup, restore;
    ASSERT_TRUE(logBackup(backup, restore, "Belgeler"));
    ASSERT_EQ(backup.size(), kMaxRunLogLines);
    EXPECT_EQ(backup.first(), QStringLiteral("satir 2"));
    EXPECT_EQ(backup.last(), kLine);
    EXPECT_EQ(dir.readBytes("backup2.ask").count("\r\n"), kMaxRunLogLines);
}

// The file wins over the copy: "a b c" gives way to "başka" plus the new line, and after the file
// is deleted the log starts fresh.
TEST(RunLog, TakesOverAFileChangedOrDeletedElsewhere) {
    zbtest::TempProgramDir dir;
    QStringList backup{"a", "b", "c"}, restore;
    dir.writeBytes("backup2.ask", ansi("başka\r\n"));
    ASSERT_TRUE(logBackup(backup, restore, "Belgeler"));
    EXPECT_EQ(backup, (QStringList{"başka", kLine}));

    QFile::remove(dir.file("backup2.ask"));
    ASSERT_TRUE(logBackup(backup, restore, "Belgeler"));
    EXPECT_EQ(backup, QStringList{kLine});
    EXPECT_EQ(dir.readBytes("backup2.ask"), ansi(kLine + "\r\n"));
}

TEST(RunLog, ALogThatCannotBeWrittenIsReportedNotThrown) {
    zbtest::TempProgramDir dir;
    // A folder with the log's name makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkpath("backup2.ask/kilitli")); // a folder where the file should be
    QStringList backup{"kopya"}, restore;
    QString error;
    bool ok = true;
    EXPECT_NO_THROW(ok = LogYaz(backup, restore, true, "M", "Y", "K", "H", "T", "S", "D", &error));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    // The failed write leaves that folder and its content in place.
    EXPECT_TRUE(QDir(dir.file("backup2.ask/kilitli")).exists());
}

// A "|" in any value (a job name, a path, a server's message) would add fields: a reader taking the
// first DURUMU would read "Başarılı" for a failed run.
TEST(RunLog, ABarInsideAValueKeepsTheSevenFields) {
    // A bar becomes "¦" and a break becomes a blank, so splitting on "|" still gives seven fields;
    // "¦" stays within the code page.
    const QString line = runLogLine("M", "x|DURUMU=Başarılı", "T", "S", "/a|b", "H", "Başarısız.|neden\nalt");
    const QStringList fields = line.split(u'|');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields.at(1), QString::fromUtf8("YEDEKADI=x¦DURUMU=Başarılı"));
    EXPECT_EQ(fields.at(4), QString::fromUtf8("KAYNAK=/a¦b"));
    EXPECT_EQ(fields.at(6), QString::fromUtf8("DURUMU=Başarısız.¦neden alt"));
    EXPECT_TRUE(zb::fitsAnsi(line)); // the log stays in the Turkish code page
}
