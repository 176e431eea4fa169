/*
 * Builds and appends run-log entries. runLogValue flattens each value, and runLogLine joins the
 * seven fields. appendRunLogLine rereads the log file, appends the line, trims the file to the cap
 * and rewrites it atomically, keeping the caller's in-memory copy equal to the file. LogYaz picks
 * the backup or restore log with its copy, and turns a failure into a warning and a false result.
 */
#include "RunLog.h"

#include "ProgramFolders.h"
#include "TextFile.h"

#include <QDebug>
#include <QFileInfo>

namespace zb::backup {

QString runLogValue(const QString &value) {
    QString v = value;
    // CR LF is replaced before a lone CR or LF, so a Windows line break becomes one blank rather
    // than two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // "|" separates the fields: one inside a value (a job name, a path, a server's message) would
    // make a line with more fields than seven, and a reader take the wrong one.
    v.replace(QLatin1Char('|'), QChar(0x00A6));
    return v;
}

QString runLogLine(const QString &Modul, const QString &YedekAdi, const QString &Tarih, const QString &Saat,
                   const QString &Kaynak, const QString &Hedef, const QString &Durum) {
    const QStringList parts{
        QStringLiteral("MODUL=") + runLogValue(Modul),   QStringLiteral("YEDEKADI=") + runLogValue(YedekAdi),
        QStringLiteral("TARIH=") + runLogValue(Tarih),   QStringLiteral("SAAT=") + runLogValue(Saat),
        QStringLiteral("KAYNAK=") + runLogValue(Kaynak), QStringLiteral("HEDEF=") + runLogValue(Hedef),
        QStringLiteral("DURUMU=") + runLogValue(Durum)};
    return parts.join(QLatin1Char('|'));
}

QString runLogDate(const QDate &date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}
QString runLogTime(const QTime &time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

bool appendRunLogLine(const QString &path, QStringList &lines, const QString &line, QString *error) {
    QStringList current;
    // A missing file counts as empty: current stays empty, and the new line starts the log.
    if (!pathIsAbsent(path)) {
        QString text;
        QString readError;
        if (!readTextFile(path, TextFallback::Ansi, &text, &readError)) {
            // Writing now would replace a log we could not read with our own copy of it.
            if (error)
                *error = readError;
            return false;
        }
        current = splitLines(text);
    }
    // The copy is set before the write, so that if the write fails it still equals the file as it
    // was read.
    lines = current;

    QStringList next = current;
    next.append(line);
    // For example, with 5000 lines read, next holds 5001, and the first one, the oldest, is
    // erased.
    if (next.size() > kMaxRunLogLines)
        next.erase(next.begin(), next.begin() + (next.size() - kMaxRunLogLines));
    if (!writeFileAtomic(path, encodeAnsiOrUtf8Bom(joinLinesCrLf(next)), error))
        return false;
    lines = next;
    return true;
}

bool LogYaz(QStringList &RichBackup, QStringList &RichRestore, bool Yedekleme, const QString &Modul,
            const QString &YedekAdi, const QString &Kaynak, const QString &Hedef, const QString &Tarih,
            const QString &Saat, const QString &Durum, QString *error) {
    const QString line = runLogLine(Modul, YedekAdi, Tarih, Saat, Kaynak, Hedef, Durum);
    const QString path = programFolder() + (Yedekleme ? kBackupLogFile : kRestoreLogFile);
    QString why;
    const bool ok = appendRunLogLine(path, Yedekleme ? RichBackup : RichRestore, line, &why);
    if (!ok) {
        qWarning().noquote() << "The run log" << path << "could not be written:" << why;
        if (error)
            *error = why;
    }
    return ok;
}

} // namespace zb::backup
