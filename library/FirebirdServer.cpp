#include "FirebirdServer.h"

#include "FbServices.h"
#include "ShellFiles.h"
#include "SqlExecution.h"
#include "TextFile.h"

#include <ibase.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace zb {

QString GetFirebirdPath(const QString &FBPassword, const QString &Server) {
    FbServices services;
    if (!services.attach(Server, QStringLiteral("sysdba"), FBPassword))
        throw FirebirdServiceError(services.errorText());
    QString folder;
    if (!services.serverRootFolder(&folder))
        throw FirebirdServiceError(services.errorText());
    services.detach();
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QStringList FirebirdUDFKopyala(const QStringList &Files, const QString &FBPassword, const QString &Server) {
    const QString udf = GetFirebirdPath(FBPassword, Server) + QStringLiteral("UDF/");
    QStringList failed;
    for (const QString &file : Files) {
        const QString target = udf + QFileInfo(file).fileName();
        if (QFileInfo::exists(target))
            continue; // a library the server already has is not replaced
        // Only a regular file is copied: the copy would wait on a FIFO for good.
        const QString unreadable = unreadableFileReason(file);
        if (!unreadable.isEmpty()) {
            failed.append(QStringLiteral("%1: %2").arg(file, unreadable));
            continue;
        }
        QFile source(file);
        if (!source.copy(target))
            failed.append(QStringLiteral("%1: %2").arg(file, source.errorString()));
    }
    return failed;
}

QString firebirdClientVersion() {
    char text[256] = {};
    isc_get_client_version(text);
    // "LI-V6.3.11.33637 Firebird 3.0": the first two numbers are the InterBase version the client
    // stands for; the product's own follow its name, release and build come from the first part.
    const QString t = QString::fromLatin1(text);
    const QRegularExpressionMatch numbers =
        QRegularExpression(QStringLiteral("\\d+\\.\\d+\\.(\\d+)\\.(\\d+)")).match(t);
    const QRegularExpressionMatch product =
        QRegularExpression(QStringLiteral("Firebird\\s+(\\d+)\\.(\\d+)")).match(t);
    if (!numbers.hasMatch())
        return {};
    if (!product.hasMatch())
        return numbers.captured(0);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(product.captured(1), product.captured(2), numbers.captured(1), numbers.captured(2));
}

bool isSupportedFirebirdClient(const QString &version) {
    for (const char *supported : {"2.0.3.", "2.1.", "2.5."})
        if (version.contains(QLatin1String(supported)))
            return true;
    // The platform's own client (Firebird 3) talks to the servers the program is used with.
    return version.startsWith(QLatin1String("3.0."));
}

bool FirebirdSurumKontrol(RoutineContext &Genel, const QString &ClientVersion,
                          const std::function<bool(const QString &path)> &OpenFile) {
    if (isSupportedFirebirdClient(ClientVersion))
        return true;
    PromptRequest request;
    request.caption = QStringLiteral("Bilgi");
    request.text =
        QStringLiteral("Uyumsuz firebird sürümü : \r\nKullanılan Sürüm : %1\r\nGerekli Sürüm : 2.0.3.xxxx")
            .arg(ClientVersion);
    request.icon = PromptIcon::Information;
    Genel.prompt().ask(request);
    const QString guide = Genel.ProgramDizini() + QStringLiteral("FIREBIRD2KURULUM.TXT");
    const bool opened = OpenFile ? OpenFile(guide) : ShellExec(guide);
    if (!opened)
        Genel.MesajBilgi(
            Genel._(QStringLiteral("Kurulum bilgisi açılamadı:")) + QStringLiteral("\r\n") + guide, 1);
    return false;
}

QString indexStatisticsStatement() {
    // The index name is read from the catalogue and quoted as an identifier, so a name with
    // blanks, lower-case letters or quotes is recomputed rather than breaking the statement.
    return QStringLiteral("EXECUTE BLOCK AS DECLARE VARIABLE INDEX_NAME varchar(63); BEGIN FOR SELECT "
                          "TRIM(RDB$INDEX_NAME) FROM "
                          "RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :INDEX_NAME DO EXECUTE "
                          "STATEMENT 'set STATISTICS "
                          "index \"' || REPLACE(:INDEX_NAME, '\"', '\"\"') || '\";'; END");
}

bool ReBuildIndexInFB(const RoutineContext &Genel, TZbConnection &Connection, QString *Error) {
    if (Genel.DatabaseType() != dbtFirebird)
        return false;
    QString error;
    try {
        if (!Connection.Connected())
            Connection.Open();
        // In a transaction of its own that it commits: the new statistics are there for every
        // user at once, and the caller's open work is neither committed nor lost with them.
        Connection.executeApart(indexStatisticsStatement(), true, true, &error);
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    if (Error)
        *Error = error;
    return error.isEmpty();
}

} // namespace zb
