#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

namespace zb::backup {

// The two run logs of the program folder; each holds at most kMaxRunLogLines lines, newest last.
inline const QString kBackupLogFile = QStringLiteral("backup2.ask");
inline const QString kRestoreLogFile = QStringLiteral("restore2.ask");
constexpr int kMaxRunLogLines = 5000;

// A value as it goes into a log line: every line break (CR LF, CR or LF) becomes one blank, so one
// entry is always one line, and every "|" becomes a broken bar ("¦"), so a line always has its
// seven fields.
QString runLogValue(const QString &value);

// "MODUL=...|YEDEKADI=...|TARIH=...|SAAT=...|KAYNAK=...|HEDEF=...|DURUMU=..." (note the order of
// the arguments: it is the order LogYaz takes them in).
QString runLogLine(const QString &Modul, const QString &YedekAdi, const QString &Tarih, const QString &Saat,
                   const QString &Kaynak, const QString &Hedef, const QString &Durum);

// The date and time texts of log lines: the short date "dd.MM.yyyy" and long time "HH:mm:ss".
QString runLogDate(const QDate &date);
QString runLogTime(const QTime &time);

// Appends one line to the log file at path and keeps lines, the in-memory copy, equal to the file:
// the file is read first (so changes made elsewhere are taken over; a missing file starts empty),
// the line is appended, the oldest lines beyond the cap are dropped, and the file is replaced
// atomically (Windows-1254, or UTF-8 with a byte-order mark when a character does not fit it; CR LF
// after every line). A file that cannot be read or written is left as it is and false returned
// with the reason; the copy then still equals what the file holds.
bool appendRunLogLine(const QString &path, QStringList &lines, const QString &line, QString *error = nullptr);

// Writes one run-log entry: Yedekleme selects "backup2.ask" with RichBackup, otherwise
// "restore2.ask" with RichRestore, both in the program folder. A log that cannot be written never
// stops the run that writes it: the failure is returned (and reported as a warning), not thrown.
bool LogYaz(QStringList &RichBackup, QStringList &RichRestore, bool Yedekleme, const QString &Modul,
            const QString &YedekAdi, const QString &Kaynak, const QString &Hedef, const QString &Tarih,
            const QString &Saat, const QString &Durum, QString *error = nullptr);

} // namespace zb::backup
