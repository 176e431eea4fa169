/*
 * Answers questions about the system from files under /proc and /sys and from Qt's list of network
 * interfaces. The Windows version routines return fixed answers, so ProgramOSControl just compares
 * wvUnknown with MaxVers. Files are read through readSmallFile, which returns empty bytes when a
 * file cannot be opened, so a missing file gives an empty result rather than an error.
 */
#include "SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

namespace zb {
namespace {

// At most 64 KiB is read; a longer command line is cut there.
QByteArray readSmallFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(64 * 1024);
}

// The program file name of a process: the target of its "exe" link, or, when that cannot be read
// (another user's process), the first word of its command line, or its short name.
QString processProgramName(const QString &processDir) {
    // symLinkTarget gives empty text when the link cannot be read, which sends the search on to
    // cmdline.
    QString exe = QFileInfo(processDir + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty()) {
        // The kernel adds " (deleted)" to the link target when the program file was removed or
        // replaced; chop(10) takes off exactly those ten characters.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        return QFileInfo(exe).fileName();
    }
    const QByteArray cmdline = readSmallFile(processDir + QStringLiteral("/cmdline"));
    if (!cmdline.isEmpty()) {
        const QString argv0 = QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')));
        if (!argv0.isEmpty())
            return QFileInfo(argv0).fileName();
    }
    // comm holds the kernel's short name, which may be truncated; trimmed() removes its trailing
    // newline.
    return QString::fromLocal8Bit(readSmallFile(processDir + QStringLiteral("/comm"))).trimmed();
}

} // namespace

bool IsOSNT() {
    return false;
}

TWinVersion GetWinVersion() {
    return wvUnknown;
}

bool ProgramOSControlFor(RoutineContext &Genel, TWinVersion Running, TWinVersion MaxVers,
                         const QString &ProgramAdi) {
    // This compares enum positions: any running version ordered at or before MaxVers passes.
    if (Running <= MaxVers)
        return true;
    // The message is translated first and %s replaced afterwards, so the program name itself is
    // never translated.
    Genel.MesajBilgi(Genel
                         ._(QStringLiteral("%s kullandığınız işletim sistemini desteklememektedir.^MLütfen "
                                           "ZEMBRAKO yetkili birimleriyle irtibata geçiniz."))
                         .replace(QLatin1String("%s"), ProgramAdi),
                     1);
    return false;
}

bool ProgramOSControl(RoutineContext &Genel, TWinVersion MaxVers, const QString &ProgramAdi) {
    return ProgramOSControlFor(Genel, GetWinVersion(), MaxVers, ProgramAdi);
}

QString BiosDate(const QString &dmiFolder) {
    return QString::fromLatin1(readSmallFile(dmiFolder + QStringLiteral("/bios_date"))).trimmed();
}

QString GetMACAddress() {
    // Interfaces are taken in the order Qt lists them. The first one that is not loopback and has
    // a non-zero hardware address gives the result.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString address = iface.hardwareAddress();
        if (!address.isEmpty() && address != QLatin1String("00:00:00:00:00:00"))
            return address.toUpper();
    }
    return {};
}

// The comparison is in upper case on both sides, so "Prog" also counts "prog" and "PROG".
int CalisanProgramSay(const QString &ExeName, const QString &procFolder) {
    if (ExeName.isEmpty())
        return 0;
    const QString wanted = ExeName.toUpper();
    int count = 0;
    const QDir proc(procFolder);
    // Only folders with numeric names are processes; pid 0 and non-numeric entries such as "self"
    // are skipped.
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == 0)
            continue;
        if (processProgramName(proc.filePath(entry)).toUpper() == wanted)
            ++count;
    }
    return count;
}

int GetTerServExeCount() {
    return 0;
}

} // namespace zb
