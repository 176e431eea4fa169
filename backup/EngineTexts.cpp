/*
 * Turns failures into the leading statement that engines report: errno values and zip library
 * codes go through systemErrorText, and Firebird failure kinds and SQL Server native codes map
 * onto the untranslated serverstatus texts.
 */
#include "EngineTexts.h"

#include "SystemErrorText.h"

#include <QRegularExpression>

#include <zip.h>

namespace zb::backup {

QString systemMessage(int error, const Translator &tr) {
    return systemErrorText(error, tr);
}

QString zipLibraryMessage(int zipError, int systemError) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, zipError);
    // The given errno is put in only when the zip code is a system-type error and a nonzero value
    // came with it; otherwise the library's text stands alone.
    const bool system = zip_error_system_type(&ze) == ZIP_ET_SYS && systemError != 0;
    if (system)
        ze.sys_err = systemError;
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return system ? systemErrorText(systemError, text) : text;
}

QString firebirdFailureStatement(FbServices::FailureKind kind) {
    using Kind = FbServices::FailureKind;
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Login:
        return serverstatus::kGirisHatali;
    case Kind::DatabaseUnavailable:
        return serverstatus::kVeritabaniYok;
    case Kind::Unreachable:
        return serverstatus::kSunucuYok;
    case Kind::Cancelled:
        return status::kIptal;
    case Kind::DiskFull:
        return serverstatus::kDiskDolu;
    case Kind::WriteFailed:
        return serverstatus::kYazilamadi;
    case Kind::Other:
        break;
    }
    // Kind::Other breaks out to here, as does any value the switch does not list.
    return serverstatus::kSunucuHatasi;
}

QString msSqlFailureStatement(const QString &nativeErrorCodes) {
    // Every run of non-digits splits the text, so "18456;4060" gives codes 18456 and 4060, and the
    // login check, tested first, wins.
    QList<int> codes;
    for (const QString &part :
         nativeErrorCodes.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts))
        codes << part.toInt();
    const auto has = [&codes](std::initializer_list<int> wanted) {
        for (const int code : wanted)
            if (codes.contains(code))
                return true;
        return false;
    };
    // 18456: the server refused the login; 20014: the FreeTDS driver's "Login incorrect".
    if (has({18456, 20014}))
        return serverstatus::kGirisHatali;
    // The FreeTDS driver's: no connection (20009), the connection failed, timed out, could not be
    // read or written (20002, 20003, 20004, 20006).
    if (has({20009, 20002, 20003, 20004, 20006}))
        return serverstatus::kSunucuYok;
    // 911: no such database; 4060: the login's database cannot be opened.
    if (has({911, 4060}))
        return serverstatus::kVeritabaniYok;
    // Empty input or only unlisted codes fall through to this generic statement.
    return serverstatus::kSunucuHatasi;
}

} // namespace zb::backup
