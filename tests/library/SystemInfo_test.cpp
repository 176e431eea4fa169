/*
 * Checks the system queries on a Linux host. The Windows version checks see an unknown system and
 * let programs run. The BIOS date is read from a DMI folder, and the MAC address is matched
 * against what the kernel lists under /sys/class/net. Running programs are counted by file name.
 * Each test reads the live machine, so each builds its expectation from the same kernel files the
 * code reads, or from processes it starts itself. ScriptedContext keeps the prompts shown, which
 * lets a test prove that a check stayed silent.
 */
#include "QtPrinters.h"
#include "ScriptedContext.h"
#include "SystemInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zb;

// No Windows version is known on this host. With an unknown version the check passes even against
// the oldest version given, and no message is shown.
TEST(WindowsVersion, UnknownHereAndEveryCheckPasses) {
    EXPECT_FALSE(IsOSNT());
    EXPECT_EQ(GetWinVersion(), wvUnknown);
    zbtest::ScriptedContext genel;
    EXPECT_TRUE(ProgramOSControl(genel.context, wvWin95, QStringLiteral("Muhasebe")));
    EXPECT_TRUE(genel.prompt->shown().isEmpty());
}

TEST(WindowsVersion, ALaterSystemIsToldAndRefused) {
    zbtest::ScriptedContext genel;
    genel.prompt->expect(
        QStringLiteral("Muhasebe kullandığınız işletim sistemini desteklememektedir.\r\nLütfen"));
    // A running version above the highest supported one is refused and shows the expected message.
    EXPECT_FALSE(ProgramOSControlFor(genel.context, wvWin7, wvWinXP, QStringLiteral("Muhasebe")));
    EXPECT_TRUE(genel.prompt->allAnswered());
    ASSERT_EQ(genel.prompt->shown().size(), 1);
    // The message comes as a dialog, not as a balloon.
    EXPECT_FALSE(genel.prompt->shown()[0].balloon);
    // An equal version passes, and so does an unknown running version, both without a new prompt,
    // so the count below stays at one.
    EXPECT_TRUE(ProgramOSControlFor(genel.context, wvWin7, wvWin7, QStringLiteral("Muhasebe")));
    EXPECT_TRUE(ProgramOSControlFor(genel.context, wvUnknown, wvWin95, QStringLiteral("Muhasebe")));
    EXPECT_EQ(genel.prompt->shown().size(), 1);
}

TEST(Firmware, BiosDateFromTheDmiTable) {
    QTemporaryDir dir;
    EXPECT_EQ(BiosDate(dir.path()), QString()) << "unreadable gives empty text";
    QFile f(dir.filePath(QStringLiteral("bios_date")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The trailing newline, as sysfs files end, must not reach the result.
    f.write("03/12/2011\n");
    f.close();
    EXPECT_EQ(BiosDate(dir.path()), QStringLiteral("03/12/2011"));
    // Without an argument the kernel's own DMI folder is read. The check runs only where that file
    // is readable, so it also passes on machines without DMI data.
    if (QFileInfo(QStringLiteral("/sys/class/dmi/id/bios_date")).isReadable()) {
        QFile real(QStringLiteral("/sys/class/dmi/id/bios_date"));
        ASSERT_TRUE(real.open(QIODevice::ReadOnly));
        EXPECT_EQ(BiosDate(), QString::fromLatin1(real.readAll()).trimmed());
    }
}

// The address is one the kernel lists for a network device other than loopback.
TEST(Network, FirstHardwareAddressNotLoopback) {
    // The expected addresses are rebuilt from the kernel. Loopback, unreadable entries, empty
    // addresses and all-zero addresses are dropped, and the rest are upper-cased to match the
    // routine's form.
    QStringList addresses;
    const QDir net(QStringLiteral("/sys/class/net"));
    for (const QString &device : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(net.filePath(device + QStringLiteral("/address")));
        if (device != QLatin1String("lo") && f.open(QIODevice::ReadOnly)) {
            const QString address = QString::fromLatin1(f.readAll()).trimmed().toUpper();
            if (!address.isEmpty() && address != QLatin1String("00:00:00:00:00:00"))
                addresses << address;
        }
    }
    const QString mac = GetMACAddress();
    // With no usable device the routine must return empty text.
    if (addresses.isEmpty()) {
        EXPECT_EQ(mac, QString());
        return;
    }
    EXPECT_TRUE(addresses.contains(mac)) << mac << " not in " << addresses.join(u' ');
    // The form is six upper-case hex pairs joined by colons, as in 0A:1B:2C:3D:4E:5F.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$")).match(mac).hasMatch())
        << mac;
}

TEST(Processes, StartedProgramsAreCountedInAnyLetterCase) {
    QTemporaryDir dir;
    // A name of this test's own: every process of the machine is counted, and other runs of this
    // test (the other locale's, another checkout's) may be running theirs at the same time.
    const QString name = QStringLiteral("ZbUyku%1x%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // A copy of sleep under the unique name gives processes that can be counted by a file name no
    // one else uses.
    const QString sleeper = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), sleeper));
    // Adds the owner's execute right to the copy, so the copies can be started.
    QFile::setPermissions(sleeper, QFile::permissions(sleeper) | QFileDevice::ExeOwner);

    // Before anything is started, the unique name counts zero.
    EXPECT_EQ(CalisanProgramSay(name), 0);
    QProcess first, second;
    first.start(sleeper, {QStringLiteral("300")});
    second.start(sleeper, {QStringLiteral("300")});
    ASSERT_TRUE(first.waitForStarted(60000));
    ASSERT_TRUE(second.waitForStarted(60000));
    // Names match without regard to letter case: the lower- and upper-case spellings each find
    // both copies.
    for (const QString &spelled : {name, name.toLower(), name.toUpper()})
        EXPECT_EQ(CalisanProgramSay(spelled), 2) << spelled.toStdString();
    EXPECT_EQ(CalisanProgramSay(sleeper), 0) << "a bare file name, not a path";
    EXPECT_EQ(CalisanProgramSay(QString()), 0);
    first.kill();
    // Waiting until the killed copy has finished keeps it from being counted as still running.
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(CalisanProgramSay(name.toLower()), 1);
    second.kill();
    ASSERT_TRUE(second.waitForFinished(60000));

    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The test program itself is running, so its file name, upper-cased, counts at least once.
    EXPECT_GE(CalisanProgramSay(self.toUpper()), 1) << "the program counts itself";
    // GetTerServExeCount finds nothing on this host.
    EXPECT_EQ(GetTerServExeCount(), 0);
}
