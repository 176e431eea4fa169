#include "CLibraryLocale.h"
#include "SystemErrorText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <system_error>

using namespace zb;

namespace {
// The system's text as it reads under C, whatever locale the tests run in.
QString systemText(int error) {
    return zbtest::cSystemText(error);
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

// The names exFAT, FAT and NTFS as Windows keeps it refuse, and the names they take.
TEST(SystemErrorText, NamesWindowsFileSystemsRefuse) {
    for (const char *name :
         {"soru?işareti.txt", "a:b", "a*b", "a\"b", "a<b", "a>b", "a|b", "a\\b", "sonunda nokta.",
          "sonunda boşluk ", "CON", "nul.txt", "Com1", "lpt9.log", "satır\tsonu"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(nameRefusedByWindowsFileSystems(QString::fromUtf8(name)));
    }
    for (const char *name :
         {"rapor.txt", "Şube", ".gizli", "console", "COM10", "nokta.ile.ad", "müşteri listesi.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(nameRefusedByWindowsFileSystems(QString::fromUtf8(name)));
    }
}

// A name the target refuses is worded as such whatever the file system answered for it ("no such
// file" from exFAT, "invalid argument" from NTFS); the same error for a name it takes, or for a
// folder that is missing above the name, keeps its own statement. A file past the file system's size
// limit says so.
TEST(SystemErrorText, TargetFailuresSayWhatTheFileSystemRefused) {
    QTemporaryDir dir;
    const QString refused = QString::fromUtf8("hedef dosya sisteminde bu ad kullanılamaz");
    struct Case {
        int error;
        QString path;
        bool nameRefused;
    };
    const Case cases[] = {
        {ENOENT, dir.filePath(QStringLiteral("soru?işareti.txt")), true},
        {EINVAL, dir.filePath(QStringLiteral("a:b.txt")), true},
        {EILSEQ, dir.filePath(QStringLiteral("a|b")), true},
        // The refused level is a folder the copy could not make: the files below it say so.
        {ENOENT, dir.filePath(QStringLiteral("rapor:2011/alt/ocak.txt")), true},
        {ENOENT, dir.filePath(QStringLiteral("düz.txt")), false},
        // A folder that is missing for another reason, above a name that would be refused.
        {ENOENT, dir.filePath(QStringLiteral("yok/soru?.txt")), false},
        {EACCES, dir.filePath(QStringLiteral("soru?.txt")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString text = targetErrorText(c.error, c.path);
        EXPECT_EQ(text, c.nameRefused ? refused + QStringLiteral(" (") + systemText(c.error) + u')'
                                      : systemErrorText(c.error));
    }
    EXPECT_EQ(systemErrorText(EFBIG),
              QString::fromUtf8("hedef dosya sisteminde dosya boyutu sınırı aşıldı (") + systemText(EFBIG) +
                  u')');
    // Worded on a worker thread, translated where it is shown.
    const auto english = [&](const QString &text) {
        return text == refused ? QStringLiteral("the target's file system does not allow this name") : text;
    };
    const QString worded =
        QStringLiteral("/x/a?b: ") + targetErrorText(ENOENT, dir.filePath(QStringLiteral("a?b")));
    EXPECT_EQ(translateSystemStatements(worded, english),
              QStringLiteral("/x/a?b: the target's file system does not allow this name (") +
                  systemText(ENOENT) + u')');
    EXPECT_EQ(targetErrorText(ENOENT, dir.filePath(QStringLiteral("a?b")), english),
              QStringLiteral("the target's file system does not allow this name (") + systemText(ENOENT) +
                  u')');
}

// The statements of a name the target takes for another the run wrote, worded on a worker thread,
// are translated where they are shown like the system's.
TEST(SystemErrorText, TwinNameStatementsAreTranslatedWhereShown) {
    for (const QString &statement : {kCaseTwinFileStatement, kCaseTwinFolderStatement}) {
        SCOPED_TRACE(statement.toStdString());
        const auto english = [&](const QString &text) {
            return text == statement ? QStringLiteral("a name differing only in letter case exists") : text;
        };
        const QString worded =
            QStringLiteral("/x/CASE.txt: ") + statementWithSystemText(statement, systemText(EEXIST));
        EXPECT_EQ(translateSystemStatements(worded, english),
                  QStringLiteral("/x/CASE.txt: a name differing only in letter case exists (") +
                      systemText(EEXIST) + u')');
    }
}

// On a Turkish desktop the C library words its errors in Turkish and Qt words some of them in its
// own English: the statement is found either way, and the program's own wording keeps the text
// that reads under C.
TEST(SystemErrorText, TheSameUnderATurkishCLibraryLocale) {
    zbtest::CLibraryLocale turkish(LC_ALL, zbtest::kTurkishLocale);
    REQUIRE_C_LIBRARY_LOCALE(turkish, zbtest::kTurkishLocale);
    EXPECT_EQ(systemErrorText(EACCES), QStringLiteral("Erişim izni yok (Permission denied)"));
    EXPECT_EQ(systemOwnText(ENOENT), QStringLiteral("No such file or directory"));
    for (int error : {ENOENT, EISDIR, EACCES, ENOSPC}) {
        const QString turkishText = QString::fromLocal8Bit(std::strerror(error));
        EXPECT_EQ(fileErrorText(QFileDevice::OpenError, QStringLiteral("/x: ") + turkishText),
                  systemErrorStatement(error) + QStringLiteral(" (/x: ") + turkishText + u')')
            << turkishText.toStdString();
        EXPECT_EQ(fileErrorText(QFileDevice::OpenError, QStringLiteral("/x: ") + systemText(error)),
                  systemErrorStatement(error) + QStringLiteral(" (/x: ") + systemText(error) + u')');
    }
    QTemporaryDir dir;
    QFile missing(dir.filePath("yok.txt"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorText(missing),
              QStringLiteral("Dosya ya da klasör bulunamadı (") + missing.errorString() + u')');
    QFile folder(dir.path());
    EXPECT_FALSE(folder.open(QIODevice::WriteOnly));
    EXPECT_TRUE(fileErrorText(folder).startsWith(QStringLiteral("Bu bir klasör, dosya değil (")))
        << fileErrorText(folder).toStdString();
}
