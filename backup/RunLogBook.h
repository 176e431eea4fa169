#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace zb::backup {

// The run logs as one object: writes entries to "backup2.ask" and "restore2.ask" of the program
// folder and keeps their lines in memory. Whoever shows the logs follows the copies through
// linesChanged (the main form keeps its own copies that way).
class RunLogBook : public QObject {
    Q_OBJECT
public:
    explicit RunLogBook(QObject *parent = nullptr);

    // Writes one entry (see LogYaz); a log that cannot be written never stops the run that writes
    // it: false with the reason, reported as a warning.
    bool write(bool backup, const QString &Modul, const QString &YedekAdi, const QString &Kaynak,
               const QString &Hedef, const QString &Tarih, const QString &Saat, const QString &Durum,
               QString *error = nullptr);

    const QStringList &backupLines() const { return m_backup; }
    const QStringList &restoreLines() const { return m_restore; }

signals:
    void linesChanged(bool backup, const QStringList &lines);

private:
    QStringList m_backup;
    QStringList m_restore;
};

} // namespace zb::backup
