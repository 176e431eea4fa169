// Job files as the program finds them on disk: a Data folder or job file that cannot be read, a
// FIFO under a job file's name, sections whose headers are repeated or damaged, and the rights of a
// rewritten job file. Nothing is lost, nothing is written over, nothing waits for ever.
#include "BackupRunner.h"
#include "BoundedCall.h"
#include "JobStore.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;

namespace {

QByteArray ansi(const QString &text) {
    QStringEncoder enc("windows-1254");
    return enc(text);
}

QString section(const QString &header, const QString &name, const QString &source) {
    return header + QStringLiteral("\r\nAKTIF=1\r\nKAYNAK_DIZIN=") + source +
           QStringLiteral("\r\nHEDEF_DIZIN=/yedek\r\nYEDEK_ZAMANI=1\r\nPERYOT=1\r\nYEDEK_ADI=") + name +
           QStringLiteral("\r\n\r\n");
}

std::unique_ptr<TMemTable> folderTable() {
    auto t = std::make_unique<TMemTable>();
    t->setFieldDefs(folderJobFields());
    t->open();
    return t;
}

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// What lies at a path, without following a link: its kind and, for a file, its bytes.
QString describe(const QString &path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return QStringLiteral("<nothing>");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link -> ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder %1").arg(st.st_mode & 07777, 0, 8);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QStringLiteral("file ") + QString::fromLatin1(f.readAll().toHex())
                                       : QStringLiteral("file (unreadable)");
}

// The ways a job table can be there and still not be readable. Each must be reported with the
// job file's path, and no writer may then replace what is there.
struct Unreadable {
    const char *what;
    std::function<void(zbtest::TempProgramDir &)> make;
    std::function<void(zbtest::TempProgramDir &)> undo; // so the temporary folder can go
};

QList<Unreadable> unreadableForms() {
    const QByteArray good = ansi(section("[RecNo1]", "Alfa", "/veri/a"));
    QList<Unreadable> forms{
        {"Data is a file",
         [](zbtest::TempProgramDir &d) {
             QDir(d.path()).rmdir("Data");
             d.writeBytes("Data", "bu bir dosya");
         },
         {}},
        {"Data is a symbolic-link loop",
         [](zbtest::TempProgramDir &d) {
             QDir(d.path()).rmdir("Data");
             ASSERT_EQ(::symlink("Data", native(d.file("Data")).constData()), 0);
         },
         {}},
        {"the job file is a symbolic-link loop",
         [](zbtest::TempProgramDir &d) {
             ASSERT_EQ(::symlink("FileBackup.BSD", native(d.file("Data/FileBackup.BSD")).constData()), 0);
         },
         {}},
        {"the job file is a symbolic link to a folder that cannot be reached",
         [](zbtest::TempProgramDir &d) {
             d.writeBytes("Kilitli/x", "x");
             ASSERT_EQ(
                 ::symlink("../Kilitli/x/FileBackup.BSD", native(d.file("Data/FileBackup.BSD")).constData()),
                 0);
         },
         {}},
        {"the job file is a FIFO",
         [](zbtest::TempProgramDir &d) {
             ASSERT_EQ(::mkfifo(native(d.file("Data/FileBackup.BSD")).constData(), 0600), 0);
         },
         {}},
    };
    // Permissions do not bind root (these tests run as root under CI): there the forms above, which
    // fail for root too, stand for a Data folder that cannot be read.
    if (::geteuid() != 0)
        forms << Unreadable{
            "Data without rights (chmod 000)",
            [good](zbtest::TempProgramDir &d) {
                d.writeBytes("Data/FileBackup.BSD", good);
                ASSERT_EQ(::chmod(native(d.file("Data")).constData(), 0), 0);
            },
            [](zbtest::TempProgramDir &d) { ::chmod(native(d.file("Data")).constData(), 0755); }};
    return forms;
}

} // namespace

TEST(UnreadableJobTable, IsReportedWithItsPathAndNeverWrittenOver) {
    for (const Unreadable &form : unreadableForms()) {
        SCOPED_TRACE(form.what);
        zbtest::TempProgramDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.file("Data")));
        form.make(dir);
        const QString path = dir.file("Data/FileBackup.BSD");
        const QString dataBefore = describe(dir.file("Data"));
        const QString fileBefore = describe(path);
        const QStringList fifos{path};

        // The load says which table could not be read; the table is empty, nothing runs.
        auto table = folderTable();
        QString loadError;
        ASSERT_TRUE(zbtest::finishesInTime(
            [&] {
                try {
                    JobLoadReport report;
                    TabloYukle(*table, path, &report);
                } catch (const FileError &e) {
                    loadError = e.message();
                }
            },
            fifos));
        EXPECT_TRUE(loadError.contains(path)) << loadError.toStdString();
        EXPECT_EQ(table->recordCount(), 0);

        // Every writer of a job file refuses: the last-run store, an editor's store, a delete.
        table->append();
        table->fieldByName("YEDEK_ADI")->setAsString("Alfa");
        table->post();
        int refused = 0;
        ASSERT_TRUE(zbtest::finishesInTime(
            [&] {
                for (const std::function<void()> &write : std::initializer_list<std::function<void()>>{
                         [&] {
                             storeLastRun(*table, "Alfa", QDateTime(QDate(2011, 3, 12), QTime(14, 0)), path);
                         },
                         [&] { mergeStoreRecord(*table, path, QString(), QString()); },
                         [&] { mergeDeleteRecord(folderJobFields(), path, "Alfa"); }}) {
                    try {
                        write();
                    } catch (const FileError &) {
                        ++refused;
                    }
                }
            },
            fifos));
        EXPECT_EQ(refused, 3);
        EXPECT_EQ(describe(dir.file("Data")), dataBefore);
        EXPECT_EQ(describe(path), fileBefore);
        if (form.undo)
            form.undo(dir);
    }
}

TEST(UnreadableJobTable, OnlyAFileThatIsNotThereAtAllIsAnEmptyTable) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("Data/FileBackup.BSD");
    auto table = folderTable();
    JobLoadReport report;
    TabloYukle(*table, path, &report);
    EXPECT_EQ(table->recordCount(), 0);
    EXPECT_TRUE(report.clean());
    // A new job goes into a new file, readable by its owner only.
    table->append();
    table->fieldByName("YEDEK_ADI")->setAsString("Yeni");
    table->post();
    mergeStoreRecord(*table, path, QString(), QString());
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
}

// "[RecNo1]" twice, and "[RecNo2" without its "]": each header starts a record of its own, as the
// file's reader has always taken them; nothing merges, every job keeps its values and its last run
// is stored in its own section. The damaged and repeated headers are reported.
TEST(JobFileSections, RepeatedAndDamagedHeadersAreRecordsOfTheirOwnAndReported) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("Data/FileBackup.BSD");
    dir.writeBytes("Data/FileBackup.BSD",
                   ansi(section("[RecNo1]", "Alfa", "/veri/a") + section("[RecNo1]", "Beta", "/veri/b") +
                        section("[RecNo2", "Gama", "/veri/g") + section("[RecNo3]", "Delta", "/veri/d")));

    auto table = folderTable();
    JobLoadReport report;
    TabloYukle(*table, path, &report);
    ASSERT_EQ(table->recordCount(), 4);
    const QStringList names{"Alfa", "Beta", "Gama", "Delta"};
    const QStringList sources{"/veri/a", "/veri/b", "/veri/g", "/veri/d"};
    table->first();
    for (int i = 0; i < 4; ++i, table->next()) {
        EXPECT_EQ(table->fieldByName("YEDEK_ADI")->asString(), names[i]);
        EXPECT_EQ(table->fieldByName("KAYNAK_DIZIN")->asString(), sources[i]);
        EXPECT_EQ(table->fieldByName("YEDEK_ZAMANI")->asInteger(), 1);
    }
    EXPECT_EQ(report.repeatedHeaders, QStringList{"[RecNo1] (9)"});
    EXPECT_EQ(report.damagedHeaders, QStringList{"[RecNo2 (17)"});
    EXPECT_FALSE(report.clean());
    const QStringList lines = report.messageLines({});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("[RecNo2 (17)"));
    EXPECT_TRUE(lines[1].contains("[RecNo1] (9)"));

    // Each job's last run goes into its own record; the file is written back with sound headers.
    const QDateTime when(QDate(2011, 3, 12), QTime(14, 0));
    for (const QString &name : names)
        EXPECT_TRUE(storeLastRun(*table, name, when.addSecs(60 * names.indexOf(name)), path))
            << name.toStdString();
    const JobTableText file = JobTableText::readFile(path);
    ASSERT_EQ(file.recordCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(file.record(i).value("YEDEK_ADI"), names[i]);
        EXPECT_EQ(file.record(i).value("KAYNAK_DIZIN"), sources[i]);
    }
    auto again = folderTable();
    JobLoadReport cleanReport;
    TabloYukle(*again, path, &cleanReport);
    EXPECT_TRUE(cleanReport.clean());
    for (const QString &name : names) {
        ASSERT_TRUE(again->locate("YEDEK_ADI", name));
        EXPECT_FALSE(again->fieldByName("SON_YEDEK_GUNU")->isNull()) << name.toStdString();
    }
}

TEST(JobFileSections, AFileWhoseOnlyHeaderIsDamagedStillHoldsItsJob) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("Data/FileBackup.BSD");
    dir.writeBytes("Data/FileBackup.BSD", ansi(section("[RecNo1", "Tek", "/veri/t")));
    auto table = folderTable();
    JobLoadReport report;
    TabloYukle(*table, path, &report);
    ASSERT_EQ(table->recordCount(), 1);
    EXPECT_EQ(table->fieldByName("YEDEK_ADI")->asString(), "Tek");
    EXPECT_EQ(report.damagedHeaders, QStringList{"[RecNo1 (1)"});
}

// A job file holds passwords: whatever rights it had, the program writes it back 0600.
TEST(JobFileRights, EveryRewriteLeavesTheFileToItsOwnerAlone) {
    const struct {
        const char *what;
        std::function<void(TMemTable &, const QString &)> write;
    } writers[] = {
        {"the last-run store",
         [](TMemTable &t, const QString &path) {
             ASSERT_TRUE(storeLastRun(t, "Alfa", QDateTime(QDate(2011, 3, 12), QTime(14, 0)), path));
         }},
        {"an editor's store",
         [](TMemTable &t, const QString &path) {
             ASSERT_TRUE(t.locate("YEDEK_ADI", "Alfa"));
             mergeStoreRecord(t, path, "Alfa", QString());
         }},
        {"a delete",
         [](TMemTable &, const QString &path) { ASSERT_TRUE(mergeDeleteRecord({}, path, "Beta")); }},
    };
    for (const auto &w : writers)
        for (const mode_t mode : {mode_t(0644), mode_t(0666), mode_t(0640)}) {
            SCOPED_TRACE(w.what);
            SCOPED_TRACE(mode);
            zbtest::TempProgramDir dir;
            const QString path = dir.file("Data/FileBackup.BSD");
            dir.writeBytes("Data/FileBackup.BSD", ansi(section("[RecNo1]", "Alfa", "/veri/a") +
                                                       section("[RecNo2]", "Beta", "/veri/b")));
            ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
            auto table = folderTable();
            TabloYukle(*table, path);
            w.write(*table, path);
            struct stat st {};
            ASSERT_EQ(::stat(native(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
        }
}
