/*
 * Defines the field layout of the three job tables and where their files live, loads a table from
 * its file with a report of what could not be loaded, and gives small readers for job values. Each
 * field list fixes a table's column order and field sizes; the Firebird editor list reuses the
 * Firebird definitions in another order. TabloYukle holds back the table's post and scroll hooks
 * while loading, looks for repeated job names, and then calls the scroll hook once if it is set.
 * grupListesi walks the table with its cursor to gather the group names.
 */
#include "JobTables.h"

#include "JobTableFile.h"
#include "ProgramFolders.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace zb::backup {
namespace {
// Short builders for the field lists: Boolean, Integer, Date and Time fields carry size 0, and
// only String fields take a size.
FieldDef b(const char *n) {
    return {QString::fromLatin1(n), FieldType::Boolean, 0};
}
FieldDef i(const char *n) {
    return {QString::fromLatin1(n), FieldType::Integer, 0};
}
FieldDef s(const char *n, int size) {
    return {QString::fromLatin1(n), FieldType::String, size};
}
FieldDef d(const char *n) {
    return {QString::fromLatin1(n), FieldType::Date, 0};
}
FieldDef t(const char *n) {
    return {QString::fromLatin1(n), FieldType::Time, 0};
}

// A name not found in defs yields a default-built FieldDef.
FieldDef byName(const QList<FieldDef> &defs, const char *name) {
    for (const FieldDef &f : defs)
        if (f.name == QLatin1String(name))
            return f;
    return {};
}
} // namespace

// The list order is the folder table's column order; the number given with a text field is its
// size, e.g. 30 for YEDEK_ADI.
QList<FieldDef> folderJobFields() {
    return {b("AKTIF"),
            s("KAYNAK_DIZIN", 150),
            s("HEDEF_DIZIN", 150),
            b("UZERINE_YAZ"),
            b("ALT_DIZIN"),
            b("ZIP_YEDEKLE"),
            s("ZIP_PAROLA1", 20),
            s("ZIP_PAROLA2", 20),
            i("YEDEK_ZAMANI"),
            i("SAAT_SURE"),
            i("GUN_SURE"),
            i("HAFTA_SURE"),
            i("AY_SURE"),
            s("DOSYA_TURU1", 30),
            s("DOSYA_TURU2", 30),
            s("DOSYA_TURU3", 30),
            s("DOSYA_TURU4", 30),
            s("DOSYA_TURU5", 30),
            s("DOSYA_TURU6", 30),
            s("DOSYA_TURU7", 30),
            s("DOSYA_TURU8", 30),
            s("DOSYA_TURU9", 30),
            s("DOSYA_TURU10", 30),
            t("GHA_YEDEK_SAATI"),
            s("GRUBU", 30),
            s("MSN_IP", 30),
            s("MSN_NICKNAME", 50),
            s("ACIKLAMA", 200),
            s("HEDEFDIZIN2", 500),
            s("YEDEKSIL", 2),
            i("SILGUN"),
            i("PERYOT"),
            b("PLKMYEDEK"),
            s("PLKMSIFRE", 50),
            d("SON_YEDEK_GUNU"),
            t("SON_YEDEK_SAATI"),
            s("YEDEK_ADI", 30),
            b("MSN_FILEDELETE")};
}

// The folder table's fields without the folder-only ones (KAYNAK_DIZIN, ALT_DIZIN, the ZIP fields
// and DOSYA_TURU1 to DOSYA_TURU10), plus USERNAME, USERPWD and KAYNAK_DOSYA.
QList<FieldDef> firebirdJobFields() {
    return {b("AKTIF"),
            s("USERNAME", 30),
            s("USERPWD", 30),
            s("KAYNAK_DOSYA", 150),
            s("HEDEF_DIZIN", 150),
            b("UZERINE_YAZ"),
            i("YEDEK_ZAMANI"),
            i("SAAT_SURE"),
            i("GUN_SURE"),
            i("HAFTA_SURE"),
            i("AY_SURE"),
            t("GHA_YEDEK_SAATI"),
            s("GRUBU", 30),
            s("MSN_IP", 30),
            s("MSN_NICKNAME", 50),
            s("ACIKLAMA", 200),
            s("HEDEFDIZIN2", 500),
            s("YEDEKSIL", 2),
            i("SILGUN"),
            i("PERYOT"),
            b("PLKMYEDEK"),
            s("PLKMSIFRE", 50),
            d("SON_YEDEK_GUNU"),
            t("SON_YEDEK_SAATI"),
            s("YEDEK_ADI", 30),
            b("MSN_FILEDELETE")};
}

// The same definitions as firebirdJobFields, with YEDEKSIL and SILGUN moved to the front and the
// rest in their order there; the 26 names here match the 26 fields there.
QList<FieldDef> firebirdEditorJobFields() {
    const QList<FieldDef> main = firebirdJobFields();
    QList<FieldDef> out;
    for (const char *name :
         {"YEDEKSIL",    "SILGUN",          "AKTIF",        "USERNAME",  "USERPWD",        "KAYNAK_DOSYA",
          "HEDEF_DIZIN", "UZERINE_YAZ",     "YEDEK_ZAMANI", "SAAT_SURE", "GUN_SURE",       "HAFTA_SURE",
          "AY_SURE",     "GHA_YEDEK_SAATI", "GRUBU",        "MSN_IP",    "MSN_NICKNAME",   "ACIKLAMA",
          "HEDEFDIZIN2", "PERYOT",          "PLKMYEDEK",    "PLKMSIFRE", "SON_YEDEK_GUNU", "SON_YEDEK_SAATI",
          "YEDEK_ADI",   "MSN_FILEDELETE"})
        out << byName(main, name);
    return out;
}

// MSN_FILEDELETE is a text of size 5 here but a Boolean in the other two tables, and INSTANCE and
// AUTHENTICATION exist only here.
QList<FieldDef> mssqlJobFields() {
    return {s("YEDEKSIL", 2),      i("SILGUN"),           b("AKTIF"),
            s("USERNAME", 30),     s("USERPWD", 30),      s("KAYNAK_DOSYA", 150),
            s("HEDEF_DIZIN", 150), b("UZERINE_YAZ"),      i("YEDEK_ZAMANI"),
            i("SAAT_SURE"),        i("GUN_SURE"),         i("HAFTA_SURE"),
            i("AY_SURE"),          t("GHA_YEDEK_SAATI"),  s("GRUBU", 30),
            s("MSN_IP", 30),       s("MSN_NICKNAME", 50), s("MSN_FILEDELETE", 5),
            s("ACIKLAMA", 200),    s("HEDEFDIZIN2", 500), i("PERYOT"),
            b("PLKMYEDEK"),        s("PLKMSIFRE", 50),    s("INSTANCE", 50),
            b("AUTHENTICATION"),   d("SON_YEDEK_GUNU"),   t("SON_YEDEK_SAATI"),
            s("YEDEK_ADI", 30)};
}

QList<FieldDef> jobFields(JobKind kind) {
    switch (kind) {
    case JobKind::Folder:
        return folderJobFields();
    case JobKind::Firebird:
        return firebirdJobFields();
    case JobKind::MSSQL:
        return mssqlJobFields();
    }
    // Reached only with a JobKind value outside the three cases.
    return {};
}

QString jobFileName(JobKind kind) {
    switch (kind) {
    case JobKind::Folder:
        return kFolderJobFile;
    case JobKind::Firebird:
        return kFirebirdJobFile;
    case JobKind::MSSQL:
        return kMSSQLJobFile;
    }
    return {};
}

// Joins programFolder and Data/ and calls ensureFolder on it at every call, before any job file
// path is built from it.
QString KayitDizini() {
    const QString p = programFolder() + QStringLiteral("Data/");
    ensureFolder(p);
    return p;
}

QString jobFilePath(JobKind kind) {
    return KayitDizini() + jobFileName(kind);
}

// One line per entry, grouped by kind of problem in a fixed order; each line is the translated
// message, a space and the entry.
QStringList JobLoadReport::messageLines(const Translator &tr) const {
    const auto t = [&tr](const QString &text) { return translated(tr, text); };
    QStringList lines;
    for (const QString &v : leftOutValues)
        lines << t(QStringLiteral("Alanına sığmayan değer yüklenmedi; iş o değer olmadan çalışır, değer iş "
                                  "kaydedilene kadar dosyada olduğu gibi kalır:")) +
                     u' ' + v;
    for (const QString &r : skippedRecords)
        lines << t(QStringLiteral(
                     "Alanına sığmayan değeri olan kayıt yüklenmedi (dosyada olduğu gibi kalır):")) +
                     u' ' + r;
    for (const QString &r : cutRecords)
        lines << t(QStringLiteral("Yarım kalmış kayıt yüklenmedi (adı yok, dosyada olduğu gibi kalır):")) +
                     u' ' + r;
    for (const QString &v : badValues)
        lines << t(QStringLiteral("Geçersiz değer yok sayıldı:")) + u' ' + v;
    for (const QString &h : damagedHeaders)
        lines << t(QStringLiteral("Bozuk bölüm başlığı (\"]\" eksik); ardından gelen satırlar ayrı bir "
                                  "kayıt olarak okundu:")) +
                     u' ' + h;
    for (const QString &h : repeatedHeaders)
        lines << t(QStringLiteral("Bu bölüm başlığı dosyada birden çok kez var; her biri ayrı bir kayıt "
                                  "olarak okundu:")) +
                     u' ' + h;
    for (const QString &n : duplicateNames)
        lines << t(QStringLiteral("Bu yedekleme adı birden çok kayıtta var, yalnız ilki çalışır:")) + u' ' +
                     n;
    return lines;
}

void TabloYukle(TDataSet &table, const QString &fileName, JobLoadReport *report) {
    struct HeldHooks {
        TDataSet &t;
        TDataSet::Hook beforePost, afterPost, afterScroll;
        // std::exchange takes each hook and leaves nullptr in the table, so the load fires none of
        // them.
        explicit HeldHooks(TDataSet &table)
            : t(table), beforePost(std::exchange(table.beforePost, nullptr)),
              afterPost(std::exchange(table.afterPost, nullptr)),
              afterScroll(std::exchange(table.afterScroll, nullptr)) {}
        // Restores the hooks when the scope ends, also when the load throws.
        ~HeldHooks() {
            t.beforePost = beforePost;
            t.afterPost = afterPost;
            t.afterScroll = afterScroll;
        }
    };
    {
        // Scoped so the hooks are back before the duplicate scan and the closing afterScroll call.
        HeldHooks held(table);
        // A job is found again by its name (in its file, by its runs): one whose name does not fit
        // stays out rather than running under another name.
        // A record without a name is a part of one (cut short as a file was written): it would run
        // at every tick as a job that cannot be found by its name.
        loadDataSetFromFile(table, fileName, report, {QStringLiteral("YEDEK_ADI")},
                            {QStringLiteral("YEDEK_ADI")});
    }
    // Duplicates are looked for only when a report is wanted.
    if (report) {
        if (const TField *name = table.findField(QStringLiteral("YEDEK_ADI"))) {
            QSet<QString> seen;
            for (int row = 0; row < table.recordCount(); ++row) {
                const QString n = table.storedValue(row, name->index()).toString();
                // Each repeated name is listed once: with three records named A, A appears once in
                // duplicateNames.
                if (seen.contains(n) && !report->duplicateNames.contains(n))
                    report->duplicateNames << n;
                seen.insert(n);
            }
        }
    }
    // Called once by hand because no scroll fired during the load, so whatever follows the cursor
    // sees the loaded table.
    if (table.afterScroll)
        table.afterScroll(table);
}

QStringList grupListesi(TDataSet &table, bool allEntry, const Translator &tr) {
    QStringList groups;
    // Group names are the user's words, compared and sorted as the Turkish system does ("ilk" and
    // "İLK" are one group), the same whatever locale the program was started in.
    const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    auto contains = [&](const QString &g) {
        return std::any_of(groups.begin(), groups.end(),
                           [&](const QString &x) { return locale.toUpper(x) == locale.toUpper(g); });
    };
    // Opens a closed table; this walk uses first and next, so it moves the cursor and leaves it
    // past the last record.
    if (!table.active())
        table.open();
    TField *grubu = table.findField(QStringLiteral("GRUBU"));
    table.first();
    while (!table.eof()) {
        // Without a GRUBU field every record counts as having no group.
        QString g = grubu ? grubu->asString() : QString();
        // Blank or spaces-only groups all fall under the one translated <Yok> entry.
        if (g.trimmed().isEmpty())
            g = tr(QStringLiteral("<Yok>"));
        if (!contains(g))
            groups << g;
        table.next();
    }
    // Sorted after collecting, case-insensitively by Turkish rules, so the order does not depend
    // on the records' order.
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(groups.begin(), groups.end(),
              [&](const QString &a, const QString &b) { return collator(a, b); });
    // The translated Hepsi entry goes first, outside the sort.
    if (allEntry)
        groups.prepend(tr(QStringLiteral("Hepsi")));
    return groups;
}

// Only the first character counts: True, yes and T read as true; empty text, False and 1 read as
// false.
bool textFlagIsTrue(const QString &text) {
    if (text.isEmpty())
        return false;
    const QChar c = text[0];
    return c == u'T' || c == u't' || c == u'Y' || c == u'y';
}

int silGunValue(const TField &field) {
    return silGunValue(field.asString());
}

// Text that is not a whole number after trimming, empty text included, reads as 1, the default
// applyNewJobDefaults gives SILGUN; " 7 " reads as 7.
int silGunValue(const QString &text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 1;
}

} // namespace zb::backup
