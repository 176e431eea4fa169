#pragma once

// How the backup and restore engines word the failures of the system, of the zip library and of
// the database servers. The status texts and the log line every engine reports with (status,
// RunLogEntry) are RunResult.h's.

#include "FbServices.h"
#include "RunResult.h"
#include "Translator.h"

#include <QString>

namespace zb::backup {

// How a failure with an errno value is worded: the Turkish statement of the common errors first,
// then the system's text (systemErrorText). Work on a worker thread passes no translator (the
// language lookup belongs to the GUI thread) and words it with the built-in Turkish statement.
QString systemMessage(int error, const Translator &tr = {});
// The zip library's text of one of its error codes; when the code carries a system error
// (systemError, as the library left it in errno) its statement leads, as with systemMessage.
QString zipLibraryMessage(int zipError, int systemError);

// The statements that lead a database server's failure, untranslated; the server's own text
// follows them, as the system's text follows a system error's statement.
namespace serverstatus {
inline const QString kGirisHatali = QStringLiteral("Kullanıcı adı ya da parola yanlış.");
inline const QString kVeritabaniYok = QStringLiteral("Veritabanı bulunamadı ya da açılamadı.");
inline const QString kSunucuYok = QStringLiteral("Veritabanı sunucusuna bağlanılamadı.");
inline const QString kYedekProgramiBitti =
    QStringLiteral("Yedekleme programı beklenmedik biçimde sona erdi.");
inline const QString kSunucuHatasi = QStringLiteral("Veritabanı sunucusu hata bildirdi.");
inline const QString kDiskDolu = QStringLiteral("Veritabanının diskinde yer kalmadı.");
inline const QString kYazilamadi = QStringLiteral("Veritabanı sunucusu diske yazamadı.");
} // namespace serverstatus

// The statement of a Firebird failure of the given kind (FbServices::failureKind): status::kIptal
// for a cancel, whose server text says nothing more; empty for a failure of this program's own,
// whose text is worded already.
QString firebirdFailureStatement(FbServices::FailureKind kind);
// The statement of a failure of an SQL Server connection or statement, by the native error codes
// the ODBC driver reports (one or more, as Qt's ODBC driver joins them): a refused login, a server
// that does not answer, a missing database, any other error of the server.
QString msSqlFailureStatement(const QString &nativeErrorCodes);

} // namespace zb::backup
