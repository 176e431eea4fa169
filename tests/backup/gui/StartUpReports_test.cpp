// What the start tells the user about job tables it could not take as they stand: a table that
// cannot be read at all, and sections whose headers are damaged or repeated.
#include "MainForm.h"
#include "ProgramFixture.h"
#include "ScriptedPrompt.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;

namespace {
QString shownText(const zbtest::ScriptedPrompt &prompt) {
    QStringList texts;
    for (const auto &shown : prompt.shown())
        texts << shown.text;
    return texts.join("\n");
}
} // namespace

TEST(StartUpReport, AnUnreadableDataFolderNamesEveryTableThatCouldNotBeRead) {
    struct Form {
        const char *what;
        std::function<void(const QString &data)> make, undo;
    };
    QList<Form> forms{
        {"Data is a file",
         [](const QString &data) { ASSERT_TRUE(QFile(data).open(QIODevice::WriteOnly)); },
         {}},
        {"Data is a symbolic-link loop",
         [](const QString &data) { ASSERT_EQ(::symlink("Data", QFile::encodeName(data).constData()), 0); },
         {}},
    };
    // Permissions do not bind root (CI runs the tests as root); there the two forms above stand for
    // a Data folder that cannot be read.
    if (::geteuid() != 0)
        forms << Form{"Data without rights (chmod 000)",
                      [](const QString &data) {
                          ASSERT_TRUE(QDir().mkpath(data));
                          ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0), 0);
                      },
                      [](const QString &data) { ::chmod(QFile::encodeName(data).constData(), 0755); }};
    for (const Form &form : forms) {
        SCOPED_TRACE(form.what);
        zbtest::ProgramFixture s;
        const QString data = s.dir.file("Data");
        form.make(data);
        s.start();
        const QString text = shownText(*s.prompt);
        EXPECT_TRUE(text.contains("Yedekleme kayıt dosyası okunamadı")) << text.toStdString();
        for (const char *file : {"FileBackup.BSD", "FBBackup.BSD", "MSSQLBackup.BSD"})
            EXPECT_TRUE(text.contains(data + "/" + file)) << file << ": " << text.toStdString();
        for (const auto &shown : s.prompt->shown())
            EXPECT_TRUE(shown.modeless);
        EXPECT_TRUE(s.form->TimerOTO()->isActive());
        s.stop();
        if (form.undo)
            form.undo(data);
    }
}

TEST(StartUpReport, RepeatedAndDamagedSectionHeadersAreReported) {
    zbtest::ProgramFixture s;
    s.dir.writeBytes("Data/FileBackup.BSD", "[RecNo1]\r\nAKTIF=1\r\nYEDEK_ADI=Alfa\r\n\r\n"
                                            "[RecNo1]\r\nAKTIF=1\r\nYEDEK_ADI=Beta\r\n\r\n"
                                            "[RecNo2\r\nAKTIF=1\r\nYEDEK_ADI=Gama\r\n\r\n");
    s.start();
    const QString text = shownText(*s.prompt);
    EXPECT_TRUE(text.contains("[RecNo1] (5)")) << text.toStdString();
    EXPECT_TRUE(text.contains("[RecNo2 (9)")) << text.toStdString();
    EXPECT_TRUE(text.contains(s.dir.file("Data/FileBackup.BSD"))) << text.toStdString();
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 3);
}

// A damaged settings file: the start reads what it can (the language and the popup layout stored
// in it are used), says what is damaged, and leaves the file byte for byte as it was.
TEST(StartUpReport, ADamagedSettingsFileIsReadReportedAndNeverWritten) {
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray rest("DIL=English\r\nSIMGE=False\r\n\r\n[Başka]\r\nX=1\r\n");
    const struct {
        const char *what;
        QByteArray bytes;
        const char *named;
    } cases[] = {
        {"a stray byte after the header", bom + "[ZbStored]\x01\r\n" + rest, "Satır 1:"},
        {"a doubled byte-order mark", bom + bom + "[ZbStored]\r\n" + rest, "Satır 1:"},
        {"a 70 KB line", bom + "[ZbStored]\r\n" + rest + "Y=" + QByteArray(70000, 'y') + "\r\n", "Satır 7:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zbtest::ProgramFixture s;
        s.dir.writeBytes("Ayar.ini", c.bytes);
        s.dir.writeBytes("Language/English.lng", "Kapat=Exit\r\n");
        // The previous version's language waits for a start whose settings file can be written.
        QSettings(QSettings::NativeFormat, QSettings::SystemScope, "ZEMBRAKO", "Temrusk3")
            .setValue("Language", "German");
        s.start();
        EXPECT_EQ(GenelCmp->_("Kapat"), QStringLiteral("Exit"));
        EXPECT_FALSE(AyrintiliBilgi);
        const QString text = shownText(*s.prompt);
        EXPECT_TRUE(text.contains("Ayar dosyası hasarlı")) << text.toStdString();
        EXPECT_TRUE(text.contains(s.dir.file("Ayar.ini"))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.named)) << text.toStdString();
        for (const auto &shown : s.prompt->shown())
            EXPECT_TRUE(shown.modeless);
        EXPECT_TRUE(s.dir.readBytes("Ayar.ini") == c.bytes);
        EXPECT_EQ(QSettings(QSettings::NativeFormat, QSettings::SystemScope, "ZEMBRAKO", "Temrusk3")
                      .value("Language")
                      .toString(),
                  QStringLiteral("German"));
    }
}
