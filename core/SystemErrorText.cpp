#include "SystemErrorText.h"

#include <cerrno>
#include <cstring>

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
    {EFBIG, "Dosya çok büyük"},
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

QString systemText(int error) {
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
    const char *previous = nullptr;
    for (const Statement &s : kStatements) {
        if (previous && std::strcmp(previous, s.text) == 0)
            continue; // the same statement as the error before
        previous = s.text;
        const QString statement = QString::fromUtf8(s.text);
        const QString marked = statement + QStringLiteral(" (");
        if (!out.contains(marked))
            continue;
        const QString translation = tr(statement);
        if (translation != statement)
            out.replace(marked, translation + QStringLiteral(" ("));
    }
    for (const QString &statement : {kNotRegularFileStatement, kLinkChangedStatement}) {
        const QString marked = statement + QStringLiteral(" (");
        if (!out.contains(marked))
            continue;
        const QString translation = tr(statement);
        if (translation != statement)
            out.replace(marked, translation + QStringLiteral(" ("));
    }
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
    for (const Statement &s : kStatements) {
        const QString system = systemText(s.error);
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

} // namespace zb
