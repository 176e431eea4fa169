#include "SystemErrorText.h"

#include "NativeFileName.h"

#include <cerrno>
#include <clocale>
#include <cstring>

#include <locale.h>
#include <string.h>
#include <sys/stat.h>

namespace zb {

namespace {

struct Statement {
    int error;
    const char *text; // UTF-8
};

// The errors a backup or restore meets in practice.
constexpr Statement kStatements[] = {
    {EACCES, "Erişim izni yok"},
    {EPERM, "Erişim izni yok"},
    {ENOENT, "Dosya ya da klasör bulunamadı"},
    {ENOSPC, "Diskte yer kalmadı"},
    {EDQUOT, "Disk kotası doldu"},
    {EFBIG, "hedef dosya sisteminde dosya boyutu sınırı aşıldı"},
    {EROFS, "Disk yalnızca okunabilir"},
    {EEXIST, "Dosya ya da klasör zaten var"},
    {ENOTDIR, "Yoldaki bir ad klasör değil"},
    {EISDIR, "Bu bir klasör, dosya değil"},
    {ENOTEMPTY, "Klasör boş değil"},
    {EIO, "Disk okunurken ya da yazılırken hata oluştu"},
    {ENAMETOOLONG, "Dosya adı çok uzun"},
    {ELOOP, "Sembolik bağlantılar bir döngü oluşturuyor"},
    {EMFILE, "Açık dosya sayısı sınıra ulaştı"},
    {ENFILE, "Açık dosya sayısı sınıra ulaştı"},
    {EBUSY, "Dosya ya da aygıt kullanımda"},
    {ETXTBSY, "Dosya ya da aygıt kullanımda"},
    {EXDEV, "Dosya başka bir diske taşınamaz"},
    {EINVAL, "Geçersiz değer"},
    {ENOMEM, "Bellek yetersiz"},
    {ENODATA, "Veri yok"},
    {ETIMEDOUT, "Zaman aşımı"},
    {ECONNREFUSED, "Bağlantı reddedildi"},
};

// Statements that no errno value has to itself, translated in worded texts all the same.
const QString *const kOwnStatements[] = {&kNameNotAllowedStatement, &kNotRegularFileStatement,
                                         &kLinkChangedStatement, &kCaseTwinFileStatement,
                                         &kCaseTwinFolderStatement};

QString systemText(int error) {
    return systemOwnText(error);
}

// The same text in the user's locale ("Erişim engellendi" on a Turkish desktop), as Qt words most
// file errors.
QString userLocaleSystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString worded(const QString &statement, const QString &system, const Translator &tr) {
    if (statement.isEmpty())
        return system;
    if (system.isEmpty())
        return translated(tr, statement);
    return translated(tr, statement) + QStringLiteral(" (") + system + u')';
}

} // namespace

QString systemOwnText(int error) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c)
        return QString::fromLocal8Bit(strerror_l(error, c));
    return QString::fromLocal8Bit(std::strerror(error));
}

QString systemErrorStatement(int error) {
    for (const Statement &s : kStatements)
        if (s.error == error)
            return QString::fromUtf8(s.text);
    return {};
}

QString systemErrorText(int error, const Translator &tr) {
    return worded(systemErrorStatement(error), systemText(error), tr);
}

QString systemErrorText(int error, const QString &libraryText, const Translator &tr) {
    return worded(systemErrorStatement(error), libraryText, tr);
}

QString translateSystemStatements(const QString &text, const Translator &tr) {
    if (!tr || text.isEmpty())
        return text;
    QString out = text;
    const auto translate = [&](const QString &statement) {
        const QString marked = statement + QStringLiteral(" (");
        if (!out.contains(marked))
            return;
        const QString translation = tr(statement);
        if (translation != statement)
            out.replace(marked, translation + QStringLiteral(" ("));
    };
    const char *previous = nullptr;
    for (const Statement &s : kStatements) {
        if (previous && std::strcmp(previous, s.text) == 0)
            continue; // the same statement as the error before
        previous = s.text;
        translate(QString::fromUtf8(s.text));
    }
    for (const QString *statement : kOwnStatements)
        translate(*statement);
    return out;
}

QString statementWithSystemText(const QString &statement, const QString &systemText, const Translator &tr) {
    return worded(statement, systemText.trimmed(), tr);
}

QString systemErrorText(const std::error_code &error, const Translator &tr) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return systemErrorText(error.value(), tr);
    return QString::fromLocal8Bit(error.message().c_str());
}

QString fileErrorText(QFileDevice::FileError error, const QString &errorString, const Translator &tr) {
    if (error == QFileDevice::NoError && errorString.isEmpty())
        return {};
    // Qt words a failed open, read, write, rename or remove with the system's text of its errno.
    // Qt words a few errors with its own English texts (a missing file, a denied access, a full
    // disk) and the others with the C library's text in the user's locale: all are looked for.
    for (const Statement &s : kStatements) {
        for (const QString &system :
             {systemText(s.error), userLocaleSystemText(s.error), qt_error_string(s.error)})
            if (!system.isEmpty() && errorString.contains(system))
                return worded(QString::fromUtf8(s.text), errorString, tr);
    }
    QString statement;
    switch (error) {
    case QFileDevice::PermissionsError:
        statement = systemErrorStatement(EACCES);
        break;
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
        statement = systemErrorStatement(EIO);
        break;
    default:
        break;
    }
    return worded(statement, errorString, tr);
}

bool nameRefusedByWindowsFileSystems(const QString &name) {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            return true;
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return true;
    // The device names, whatever follows them after a dot.
    const QString stem = name.left(name.indexOf(u'.')).toUpper();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem.at(3) >= u'1' && stem.at(3) <= u'9';
}

QString targetErrorText(int error, const QString &path, const Translator &tr) {
    // exFAT through FUSE answers "no such file" for a name it does not allow, NTFS as Windows keeps it
    // "invalid argument", the kernel's drivers also "illegal byte sequence".
    if (error == ENOENT || error == EINVAL || error == EILSEQ) {
        // The level the file system refused is the first that is not there: what exists above it
        // took its name.
        QString level = path;
        while (level.endsWith(u'/') && level.size() > 1)
            level.chop(1);
        for (;;) {
            const qsizetype slash = level.lastIndexOf(u'/');
            if (slash <= 0)
                break;
            const QString parent = level.left(slash);
            struct stat st {};
            if (::lstat(nativeFileName(parent).constData(), &st) == 0)
                break;
            level = parent;
        }
        const QString name = level.mid(level.lastIndexOf(u'/') + 1);
        if (nameRefusedByWindowsFileSystems(name))
            return worded(kNameNotAllowedStatement, systemText(error), tr);
    }
    return systemErrorText(error, tr);
}

} // namespace zb
