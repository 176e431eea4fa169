#include "SystemErrorText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <system_error>

using namespace zb;

namespace {
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

TEST(SystemErrorText, CommonErrorsLeadWithTheirTurkishStatement) {
    const struct {
        int error;
        const char *statement;
    } cases[] = {
        {EACCES, "Erişim izni yok"},
        {EPERM, "Erişim izni yok"},
        {ENOENT, "Dosya ya da klasör bulunamadı"},
        {ENOSPC, "Diskte yer kalmadı"},
        {EROFS, "Disk yalnızca okunabilir"},
        {ENOTDIR, "Yoldaki bir ad klasör değil"},
        {EIO, "Disk okunurken ya da yazılırken hata oluştu"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        const QString statement = QString::fromUtf8(c.statement);
        EXPECT_EQ(systemErrorStatement(c.error), statement);
        EXPECT_EQ(systemErrorText(c.error), statement + QStringLiteral(" (") + systemText(c.error) + u')');
        EXPECT_EQ(systemErrorText(std::make_error_code(std::errc(c.error))),
                  statement + QStringLiteral(" (") + systemText(c.error) + u')');
    }
    // An error without a statement keeps the system's text alone.
    EXPECT_EQ(systemErrorStatement(EOWNERDEAD), QString());
    EXPECT_EQ(systemErrorText(EOWNERDEAD), systemText(EOWNERDEAD));
}

TEST(SystemErrorText, TheStatementGoesThroughTheTranslation) {
    const auto english = [](const QString &text) {
        return text == QStringLiteral("Diskte yer kalmadı") ? QStringLiteral("No room left on the disk")
                                                            : text;
    };
    EXPECT_EQ(systemErrorText(ENOSPC, english),
              QStringLiteral("No room left on the disk (") + systemText(ENOSPC) + u')');
    EXPECT_EQ(systemErrorText(ENOSPC, QStringLiteral("Write error: x"), english),
              QStringLiteral("No room left on the disk (Write error: x)"));
}

TEST(SystemErrorText, FileFailuresAreFoundFromTheirSystemText) {
    QTemporaryDir dir;
    // Reading a file that does not exist, writing into a folder, renaming into a missing folder.
    QFile missing(dir.filePath("yok.txt"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorText(missing),
              QStringLiteral("Dosya ya da klasör bulunamadı (") + missing.errorString() + u')');
    // Qt's own wording of a missing file, which is not the system's under a user's locale.
    EXPECT_TRUE(missing.errorString().contains(qt_error_string(ENOENT)));

    QFile folder(dir.path());
    EXPECT_FALSE(folder.open(QIODevice::WriteOnly));
    EXPECT_TRUE(fileErrorText(folder).startsWith(QStringLiteral("Bu bir klasör, dosya değil (")))
        << fileErrorText(folder).toStdString();

    // A failure whose text names no system error keeps Qt's text, with a statement of its kind.
    EXPECT_EQ(fileErrorText(QFileDevice::PermissionsError, QStringLiteral("x")),
              QStringLiteral("Erişim izni yok (x)"));
    EXPECT_EQ(fileErrorText(QFileDevice::UnspecifiedError, QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(fileErrorText(QFileDevice::NoError, QString()), QString());
}

TEST(SystemErrorText, StatementsWordedWithoutTheTranslationAreTranslatedLater) {
    const auto english = [](const QString &text) {
        if (text == QStringLiteral("Erişim izni yok"))
            return QStringLiteral("Access denied");
        if (text == QStringLiteral("Diskte yer kalmadı"))
            return QStringLiteral("Disk full");
        return text;
    };
    const QString worded = QStringLiteral("/a: ") + systemErrorText(EACCES) + QStringLiteral(", /b: ") +
                           systemErrorText(EPERM) + QStringLiteral(", /c: ") + systemErrorText(ENOSPC);
    EXPECT_EQ(translateSystemStatements(worded, english),
              QStringLiteral("/a: Access denied (") + systemText(EACCES) +
                  QStringLiteral("), /b: Access denied (") + systemText(EPERM) +
                  QStringLiteral("), /c: Disk full (") + systemText(ENOSPC) + u')');
    // Without a translation, or in a text without statements, nothing changes.
    EXPECT_EQ(translateSystemStatements(worded, {}), worded);
    EXPECT_EQ(translateSystemStatements(QStringLiteral("Erişim izni yok"), english),
              QStringLiteral("Erişim izni yok"));
}
