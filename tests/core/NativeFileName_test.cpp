#include "NativeFileName.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace zb;

// Every byte string comes back exactly; UTF-8 names read and write as Qt reads and writes them.
TEST(NativeFileName, AnyBytesComeBackExactly) {
    struct Case {
        QByteArray bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"plain.txt", true},
        {"\xC5\x9F"
         "irket \xC3\xA7"
         "ay.txt",
         true},                          // "şirket çay.txt"
        {"\xF0\x9F\x98\x80.txt", true},  // a character beyond U+FFFF
        {"\xF0\x90\x82\x80", true},      // U+10080: its low half is DC80
        {"caf\xE9.txt", false},          // Latin-1
        {"\xFF\xFE\x80\x81", false},     // no UTF-8 at all
        {"\xC0\xAF", false},             // an overlong "/"
        {"\xED\xA0\x80", false},         // an encoded surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"a\xC3", false},                // cut short
        {"\xE2\x82\xAC\xE2\x82", false}, // "€" and a cut "€"
        {"\xF0\x90\x82\x80\x80", false}, // U+10080 and a stray byte
        {QByteArray(), true},
    };
    for (const Case &c : cases) {
        const QString name = fileNameFromNative(c.bytes);
        EXPECT_EQ(nativeFileName(name), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(hasNonUtf8Bytes(name), !c.utf8) << c.bytes.toHex().constData();
        if (c.utf8) {
            EXPECT_EQ(name, QFile::decodeName(c.bytes)) << c.bytes.toHex().constData();
            EXPECT_EQ(nativeFileName(name), QFile::encodeName(name)) << c.bytes.toHex().constData();
        } else {
            EXPECT_NE(name, QFile::decodeName(c.bytes)); // Qt's reading loses the odd bytes
        }
    }
    // The odd byte is one character of its own, so masks and comparisons see one character.
    EXPECT_EQ(fileNameFromNative("caf\xE9.txt").size(), 8);
    EXPECT_TRUE(fileNameFromNative("caf\xE9.txt").startsWith(QStringLiteral("caf")));
}

// A Latin-1 name read from a real folder opens the file again.
TEST(NativeFileName, ANameReadFromTheFolderOpensTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Qt's removal of the folder passes over the Latin-1 name: the folder goes here.
    const auto removeAll = qScopeGuard([&dir] {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(dir.path()).toStdString()), ec);
    });
    const QByteArray folder = QFile::encodeName(dir.path());
    const int fd = ::open((folder + "/caf\xE9.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);

    DIR *d = ::opendir(folder.constData());
    ASSERT_NE(d, nullptr);
    QString found;
    while (const dirent *e = ::readdir(d))
        if (e->d_name[0] != '.')
            found = fileNameFromNative(e->d_name);
    ::closedir(d);
    const QString path = dir.path() + u'/' + found;
    const int again = ::open(nativeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(again, 0) << "the decoded name names no file";
    if (again >= 0)
        ::close(again);
    // Qt's own encoding of the decoded name does not find it.
    EXPECT_FALSE(QFile::exists(dir.path() + u'/' + QFile::decodeName("caf\xE9.txt")));
}
