#include "BoundedCall.h"
#include "FirebirdServer.h"
#include "LibraryDatabase.h"
#include "TempProgramDir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace zb;
using zbtest::LibraryDatabase;

TEST(FirebirdServerVersion, SupportedClientsAndTheGuide) {
    zbtest::ScriptedContext genel;
    const struct {
        const char *version;
        bool supported;
    } cases[] = {{"2.5.0.26074", true},
                 {"2.1.3.18185", true},
                 {"2.0.3.12981", true},
                 {"2.0.1.12855", false},
                 {"3.0.11.33637", true},
                 {"4.0.2.2816", false},
                 {"", false}};
    for (const auto &c : cases) {
        QStringList opened;
        const auto opener = [&opened](const QString &path) {
            opened << path;
            return true;
        };
        if (!c.supported)
            genel.prompt->expect(QStringLiteral("Kullanılan Sürüm : ") + QLatin1String(c.version));
        EXPECT_EQ(FirebirdSurumKontrol(genel.context, QLatin1String(c.version), opener), c.supported)
            << c.version;
        EXPECT_EQ(opened.size(), c.supported ? 0 : 1) << c.version;
        if (!c.supported) {
            EXPECT_TRUE(opened.value(0).endsWith(QStringLiteral("/FIREBIRD2KURULUM.TXT")));
        }
        EXPECT_TRUE(genel.prompt->allAnswered()) << c.version;
    }
    // This platform's own client library passes.
    EXPECT_TRUE(isSupportedFirebirdClient(firebirdClientVersion())) << firebirdClientVersion().toStdString();
}

namespace {
class FirebirdServerRoutines : public LibraryDatabase {};
} // namespace

TEST_F(FirebirdServerRoutines, InstallationFolderAndUdfCopies) {
    const QString root = GetFirebirdPath(zbtest::serverLogin().password);
    EXPECT_TRUE(root.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("UDF")).isDir()) << root.toStdString();
    EXPECT_THROW(GetFirebirdPath(QStringLiteral("yanlis-parola")), FirebirdServiceError);
    EXPECT_THROW(FirebirdUDFKopyala({QStringLiteral("/etc/hostname")}, QStringLiteral("yanlis-parola")),
                 FirebirdServiceError);

    // A library the server already has is left as it is.
    const QString present = root + QStringLiteral("UDF/ib_udf.so");
    ASSERT_TRUE(QFileInfo::exists(present));
    QFile original(present);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha256);
    original.close();
    QTemporaryDir dir;
    QFile fake(dir.filePath(QStringLiteral("ib_udf.so")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    const QStringList failed = FirebirdUDFKopyala({fake.fileName(), dir.filePath(QStringLiteral("yok.so"))},
                                                  zbtest::serverLogin().password);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha256), before);
    // A file that cannot be copied is reported, not passed over in silence.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral("yok.so")));
}

// A FIFO among the files held the copy for good in its open. It is now reported at once as no
// regular file, and nothing is made in the server's folder.
TEST_F(FirebirdServerRoutines, AFifoAmongTheUdfFilesIsReportedAndNeverWaitedFor) {
    const QString udf = GetFirebirdPath(zbtest::serverLogin().password) + QStringLiteral("UDF/");
    QTemporaryDir dir;
    const QString name = zbtest::uniqueName(QStringLiteral("zb-boru-")) + QStringLiteral(".so");
    const QString fifo = dir.filePath(name);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList failed;
    const bool inTime = zbtest::finishesInTime(
        [&] { failed = FirebirdUDFKopyala({fifo}, zbtest::serverLogin().password); }, {fifo});
    const bool made = QFileInfo::exists(udf + name);
    QFile::remove(udf + name); // what a copy that waited made in the end
    ASSERT_TRUE(inTime);
    EXPECT_FALSE(made);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(fifo)) << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(QStringLiteral("Normal bir dosya değil"))) << failed[0].toStdString();
}

TEST_F(FirebirdServerRoutines, IndexStatisticsWithAnAwkwardIndexName) {
    exec(QStringLiteral("CREATE INDEX \"kayit adi\" ON KAYIT (ADI)"));
    exec(QStringLiteral("CREATE INDEX \"tirnak\"\"li\" ON KAYIT (ID, ADI)"));
    // Rows added after the index was made leave its statistics behind (three names, 1/3).
    exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (4, 'Dort')"));
    exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (5, 'Bes')"));
    QString error;
    EXPECT_TRUE(ReBuildIndexInFB(genel.context, *db, &error)) << error.toStdString();
    // The statistics were recomputed: five distinct names now.
    const double selectivity =
        committedValue(
            QStringLiteral("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME='kayit adi'"))
            .toDouble();
    EXPECT_NEAR(selectivity, 1.0 / 5.0, 1e-6);
    genel.context.setDatabaseType(dbtSQLServer);
    EXPECT_FALSE(ReBuildIndexInFB(genel.context, *db));
}

TEST_F(FirebirdServerRoutines, IndexStatisticsAreCommittedOnTheirOwn) {
    exec(QStringLiteral("CREATE INDEX IX_KAYIT_ADI ON KAYIT (ADI)"));
    exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (4, 'Dort')"));
    exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (5, 'Bes')"));
    const QString statistics =
        QStringLiteral("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME='IX_KAYIT_ADI'");
    // The caller has work open in the connection's transaction (a name already there, so that the
    // selectivity is 1/5 whether the index count sees the pending key or not).
    db->Transaction().StartTransaction();
    auto pending = db->createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (6, 'Dort')"));
    pending->ExecSQL();
    QString error;
    ASSERT_TRUE(ReBuildIndexInFB(genel.context, *db, &error)) << error.toStdString();
    // Every other user sees the new statistics at once ...
    EXPECT_NEAR(committedValue(statistics).toDouble(), 1.0 / 5.0, 1e-6);
    // ... and they stay when the connection closes and its open work is discarded, which was
    // neither committed nor lost by the statistics.
    EXPECT_TRUE(db->Transaction().Active());
    db->Close();
    EXPECT_NEAR(committedValue(statistics).toDouble(), 1.0 / 5.0, 1e-6);
    EXPECT_EQ(committedValue(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ID=6")).toInt(), 0);
}
