/*
 * Turns a raw database or platform error text into a Turkish explanation for the user.
 * HataMesajBul tests the upper-cased message against known phrases in a fixed order, so the first
 * match wins. For some phrases it also closes or disconnects MasterDB and may end the application
 * through closeMainForm. A message matching none goes to UNIQUEMesajBul, which looks the violated
 * constraint up in the server's catalogue to name its table and column. When that also yields
 * nothing, a general sentence is followed by the original message.
 */
#include "DbErrorMessages.h"

#include "ZbAdQuery.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace zb {

namespace {

// The blank line between the problem, solution and note sections.
const QString kBosSatir = QStringLiteral("\r\n\r\n");

void closeMainForm(const std::function<void()> &closer) {
    // The caller's closer is used when given. Otherwise quit is queued and runs only once control
    // is back in the event loop; without an application object nothing happens.
    if (closer) {
        closer();
        return;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

QString shownColumnName(const QString &column) {
    // Two catalogue column names get a readable form; any other name is shown as stored.
    if (column == u"GRUP_ADI")
        return QStringLiteral("GRUP ADI");
    if (column == u"USERNAME")
        return QStringLiteral("KULLANICI ADI");
    return column;
}

// The first text between double quotes after `from` in the message, or "".
QString quotedAfter(const QString &message, qsizetype from) {
    const qsizetype open = message.indexOf(u'"', from);
    if (open < 0)
        return {};
    const qsizetype close = message.indexOf(u'"', open + 1);
    // An opening quote with no closing one also gives empty text.
    if (close < 0)
        return {};
    return message.mid(open + 1, close - open - 1);
}

} // namespace

QString UNIQUEMesajBul(RoutineContext &Genel, TZbConnection *MasterDB, const QString &Mesaj) {
    const QString upper = Mesaj.toUpper();
    // Both wordings are matched on the upper-cased copy, while names are cut from the original so
    // they keep their case.
    if (!upper.contains(u"VIOLATION OF UNIQUE KEY CONSTRAINT") && !upper.contains(u"PRIMARY OR UNIQUE KEY"))
        return {};
    QString table, column;
    if (MasterDB) {
        if (Genel.DatabaseType() == dbtSQLServer) {
            // ... UNIQUE KEY constraint 'NAME'. Cannot insert duplicate key ...
            const qsizetype at = upper.indexOf(u"UNIQUE KEY CONSTRAINT");
            QString name;
            if (at >= 0) {
                const qsizetype open = Mesaj.indexOf(u'\'', at);
                const qsizetype close = open < 0 ? -1 : Mesaj.indexOf(u'\'', open + 1);
                // close > open fails when either quote is missing (open -1 makes close -1),
                // leaving the name empty.
                if (close > open)
                    name = Mesaj.mid(open + 1, close - open - 1);
            }
            auto q = MasterDB->createQuery(QStringLiteral(
                "SELECT c.name column_name, object_name(i.object_id) table_name FROM SYS.indexes AS i "
                "INNER JOIN sys.index_columns AS ic ON (i.object_id = ic.object_id AND i.index_id = "
                "ic.index_id) INNER JOIN sys.columns AS c ON (ic.object_id = c.object_id AND "
                "c.column_id = ic.column_id) JOIN sys.tables AS T ON (T.OBJECT_ID=i.object_id) WHERE "
                "i.name = :NAME"));
            // The name is bound as a parameter rather than written into the SQL; only the first
            // row's column and table are used.
            q->ParamByName(QStringLiteral("NAME")).setAsString(name);
            q->Open();
            if (!q->isEmpty()) {
                column = q->field(0)->asString();
                table = q->field(1)->asString();
            }
        } else {
            // violation of PRIMARY or UNIQUE KEY constraint "INTEG_5" on table "USERS": the name is
            // the quoted one after "CONSTRAINT", generated or given by the table's maker.
            const QString name = quotedAfter(Mesaj, upper.indexOf(u"CONSTRAINT"));
            auto q = MasterDB->createQuery(
                QStringLiteral("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS "
                               "WHERE RDB$CONSTRAINT_NAME=:NAME"));
            q->ParamByName(QStringLiteral("NAME")).setAsString(name);
            q->Open();
            if (!q->isEmpty()) {
                // Firebird's catalogue names are fixed-width and padded with blanks, hence the
                // trimming.
                const QString index = q->field(0)->asString().trimmed();
                table = q->field(1)->asString().trimmed();
                // The same query is closed and reused: the constraint's index leads to its first
                // column by position.
                q->Close();
                q->setSQL(
                    QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME=:NAME "
                                   "ORDER BY RDB$FIELD_POSITION"));
                q->ParamByName(QStringLiteral("NAME")).setAsString(index);
                q->Open();
                if (!q->isEmpty())
                    column = q->field(0)->asString().trimmed();
            }
        }
    }
    // Without MasterDB, or when a look-up finds no row, the table and column stay empty but the
    // message is still built.
    return Genel._(QStringLiteral("Problem  :^M   Bu veri değeri daha önce kaydedilmiş.")) +
           QStringLiteral("\r\n") + Genel._(QStringLiteral("Veri Tablosu")) + QStringLiteral("\t: ") + table +
           QStringLiteral("\r\n") + Genel._(QStringLiteral("Veri Alanı")) + QStringLiteral("\t\t: ") +
           shownColumnName(column) + kBosSatir +
           Genel._(QStringLiteral("Çözüm  :^M   Veri değerini değiştirerek yeniden kaydediniz..."));
}

QString HataMesajBul(RoutineContext &Genel, TZbConnection *MasterDB, std::optional<bool> ZbQSG,
                     const QString &Mesaj, const std::function<void()> &CloseMainForm) {
    const QString upper = Mesaj.toUpper();
    // Texts are UTF-8 literals, decoded before translation.
    const auto t = [&Genel](const char *text) { return Genel._(QString::fromUtf8(text)); };
    const auto has = [&upper](const char *phrase) { return upper.contains(QLatin1String(phrase)); };
    // The solution line shared by the three missing-right messages.
    const QString yetki = t("Çözüm  :^M   Program yöneticinize başvurunuz.");
    QString result;
    if (has("UNABLE TO COMPLETE NETWORK REQUEST TO HOST")) {
        result =
            t("Problem  :^M   Server bilgisayar ile bağlantı kurulamadı...") + kBosSatir +
            t("Çözüm  :^M   Ağ komşularından Server bilgisayarın göründüğünden^Memin olduktan sonra yeniden "
              "deneyiniz.") +
            kBosSatir +
            t("NOT : Eğer herhangi bir firewall programı kullanıyorsanız,^M3050 nolu portu açmanız gerekir.");
        // Only a framework that keeps the application open just drops the connection. With no
        // framework, or one that closes, the database is closed and the application ends.
        if (ZbQSG.has_value() && *ZbQSG) {
            if (MasterDB)
                MasterDB->setConnected(false);
        } else {
            if (MasterDB)
                MasterDB->Close();
            closeMainForm(CloseMainForm);
        }
    } else if (has("CONNECTION LOST TO DATABASE") || has("ERROR READING DATA FROM THE CONNECTION") ||
               has("ERROR WRITING DATA TO THE CONNECTION") || has("CONNECTION SHUTDOWN")) {
        // The last three are how this platform's Firebird client says that the server or the
        // network dropped an attachment that was working.
        result = t("Veritabanı ile bağlantı kurulamadı...");
        // A lost attachment always closes the database and the application, whatever ZbQSG says.
        if (MasterDB)
            MasterDB->Close();
        closeMainForm(CloseMainForm);
    } else if (has("DEADLOCK") || has("LOCK CONFLICT ON NO WAIT TRANSACTION") ||
               has("LOCK TIME-OUT ON WAIT TRANSACTION")) {
        // A record another user holds, as Firebird's no-wait and timed transactions report it.
        result = t("Problem  :^M   İşlem yapmaya çalıştığınız kayıt baska bir^Mkullanıcı tarafından "
                   "kullanılmaktadır.") +
                 kBosSatir +
                 t("Çözüm  :^M   Diğer kullanıcı işlemini bitirdikten sonra yeniden deneyiniz...") +
                 kBosSatir +
                 t("NOT : Düzenleme işlemine başlamadan önce mutlaka,^M\"Kaydı Yenile\" butonuna basınız...");
    } else if (has("YOUR USER NAME AND PASSWORD")) {
        result = t("Problem  :^M   Geçersiz kullanıcı adı veya parolası...") + kBosSatir +
                 t("Çözüm  :^M   Kullanıcı adını ve parolasını yeniden giriniz..") + kBosSatir +
                 t("NOT : Programı Client olarak kullanıyorsanız, Server bilgisayara ^Mkullanıcı hesabınızın "
                   "kaydedildiğinden emin olunuz...");
    } else if (has("I/O ERROR FOR FILE") || has("I/O ERROR DURING \"OPEN\" OPERATION FOR FILE")) {
        // I/O error for file "PATH"<line break>Error while trying to open file; this platform's
        // client writes I/O error during "open" operation for file "PATH". The path is the quoted
        // text after "for file".
        const qsizetype open = Mesaj.indexOf(u'"', upper.indexOf(u"FOR FILE"));
        const qsizetype close = open < 0 ? -1 : Mesaj.indexOf(u'"', open + 1);
        const QString path = close > open ? Mesaj.mid(open + 1, close - open - 1) : QString();
        result = t("Problem  :^M   Veritabanı dosyasına bağlanılamadı.") + QStringLiteral("\r\n   \"") +
                 path + QStringLiteral("\"") + kBosSatir +
                 t("Çözüm  :^M   Yolun doğruluğunu kontrol edip yeniden deneyiniz..");
        // Only disconnects; the application stays open.
        if (MasterDB)
            MasterDB->setConnected(false);
    } else if (has("CANVAS DOES NOT ALLOW DRAWING") || has("PARAMETRE HATALI") ||
               has("OUT OF SYSTEM RESOURCE")) {
        result = t("Problem  :^M   Yetersiz sistem kaynakları...") + kBosSatir +
                 t("Çözüm  :^M   1- Programı kapatıp yeniden açınız.^M   2- Bilgisayarı yeniden başlatınız.");
    } else if (upper.left(17) == u"CONNECTION FAILED" || upper.left(16) == u"CONNECT TIME OUT") {
        // Reached only when the message starts with one of the two phrases, whose lengths are 17
        // and 16.
        result = t("Problem  :^M   Aktif bir internet bağlantısı bulunamadı...") + kBosSatir +
                 t("Çözüm :^M   İşletim sistemi internete bağlanma yönlendirmelerini inceleyiniz.");
    } else if (has("CANNOT INSERT INTO DATASET")) {
        result = t("Problem  :^M   Kayıt eklemek için yetkiniz yok.") + kBosSatir + yetki;
    } else if (has("CANNOT UPDATE") || has("MODIFY A READ-ONLY DATASET")) {
        result = t("Problem  :^M   Kayıt düzenlemek için yetkiniz yok.") + kBosSatir + yetki;
    } else if (has("CANNOT DELETE FROM DATASET")) {
        result = t("Problem  :^M   Kayıt silmek için yetkiniz yok.") + kBosSatir + yetki;
    } else if (has("NEW SIZE SPECIFIED FOR COLUMN")) {
        result = t("Problem  :^M   Girilen alan boyutu önceki alan boyutundan küçük olamaz.") + kBosSatir +
                 t("Çözüm  :^M   Girilen yeni alan boyutunu eski alan boyutundan daha uzun giriniz.");
    } else {
        // Any other message goes to UNIQUEMesajBul, which may run catalogue queries and lets their
        // errors through.
        result = UNIQUEMesajBul(Genel, MasterDB, Mesaj);
    }
    // Text that is only whitespace counts as empty, so an unrecognised message still reaches the
    // user with its raw text.
    if (result.trimmed().isEmpty())
        result =
            Genel._(QStringLiteral("Programda bir hatayla karşılaşıldı!..")) + QStringLiteral("\r\n") + Mesaj;
    return result;
}

} // namespace zb
