#include "RunLogBook.h"

#include "RunLog.h"

namespace zb::backup {

RunLogBook::RunLogBook(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("RunLogBook"));
}

bool RunLogBook::write(bool backup, const QString &Modul, const QString &YedekAdi, const QString &Kaynak,
                       const QString &Hedef, const QString &Tarih, const QString &Saat, const QString &Durum,
                       QString *error) {
    const bool ok =
        LogYaz(m_backup, m_restore, backup, Modul, YedekAdi, Kaynak, Hedef, Tarih, Saat, Durum, error);
    // The copy equals the file whether the line went in or not.
    emit linesChanged(backup, backup ? m_backup : m_restore);
    return ok;
}

} // namespace zb::backup
