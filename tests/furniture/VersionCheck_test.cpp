/*
 * Tests the version check from its parts up: reply parsing, version comparison, download-address
 * filtering and request building as plain functions, then VersionQuery against a loopback HTTP
 * server, then the TSurumKontrolF dialog and the TZBSurumKontrol component that shows it. The
 * Check fixture ties one component to a temporary program directory, a scripted genel whose prompt
 * expects each message in turn, a loopback server whose next answer a test sets with respond or
 * neverAnswer, and a desktop recorder that lists in opened each URL it is asked to open. Dialog
 * tests set the server's answer first, then ask, then inspect labels, panels and the settings file
 * written under the temporary directory.
 */
#include "DesktopRecorder.h"
#include "LanguageSearch.h"
#include "LoopbackHttpServer.h"
#include "ModalDriver.h"
#include "ScriptedGenel.h"
#include "SurumKontrol.h"
#include "TempProgramDir.h"
#include "TextFile.h"
#include "VersionCheck.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using namespace zb;
using namespace zbtest;

namespace {

// Encodes text as Windows-1254 bytes, so a reply case can carry Turkish letters as single bytes
// rather than UTF-8 and show that SURUM is still found after them.
QByteArray ansi(const QString &text) {
    QStringEncoder e("windows-1254");
    return e.encode(text);
}

// The program's own values, as the management window hands them over, against a loopback server.
struct Check {
    TempProgramDir dir;
    ScriptedGenel genel;
    LoopbackHttpServer server;
    DesktopRecorder desktop;
    // The component under test; the constructor points its ZbGenel at genel.cmp and its web
    // service page at the loopback server.
    TZBSurumKontrol component;

    Check() {
        component.ZbGenel = &genel.cmp;
        component.setProgName(QStringLiteral("Yedekleme Servisi"));
        component.setProgKod(QStringLiteral("RDX4"));
        component.setProgVers(QStringLiteral("s4.02.01.01"));
        component.setWebServicePage(
            server.url(QStringLiteral("/musteri/telvanorinterface/versiyonkontrol.php")).toString());
        // 800 ms lets the neverAnswer case time out well inside the 5000 ms that ask waits for
        // kontrolBitti.
        component.TimeoutMs = 800;
    }

    // Copies the component's current properties into the values the dialog is built from, so a
    // change made to the component after this fixture is built, such as a new web service page,
    // reaches only dialogs created afterwards.
    SurumKontrolValues values() {
        SurumKontrolValues v;
        v.ProgName = component.ProgName();
        v.ProgKod = component.ProgKod();
        v.ProgVers = component.ProgVers();
        v.LCompany = component.LCompany();
        v.WebServicePage = component.WebServicePage();
        v.SettingsFileName = component.UpdateSettingsFileName();
        v.TimeoutMs = component.TimeoutMs;
        return v;
    }

    // Shows the dialog (not modal, so the test can look at it) and waits for its answer.
    std::unique_ptr<TSurumKontrolF> ask(bool settingsTab = false, bool *succeeded = nullptr) {
        auto dialog = std::make_unique<TSurumKontrolF>(values(), &genel.cmp);
        dialog->setSettingsTabVisible(settingsTab);
        QSignalSpy done(dialog.get(), &TSurumKontrolF::kontrolBitti);
        dialog->show();
        // The answer has not arrived yet at this point, so the waiting panel must still be up.
        EXPECT_TRUE(dialog->PanelBekle->isVisible());
        EXPECT_TRUE(done.wait(5000));
        // succeeded is left untouched when kontrolBitti never came, so callers preset it to the
        // opposite of what they expect.
        if (succeeded && !done.isEmpty())
            *succeeded = done.first().first().toBool();
        return dialog;
    }
};

} // namespace

// CRLF or <br> separate the pairs, key names match in any case, unknown keys such as DURUM are
// skipped, a missing key gives an empty string and a body with no pairs gives both fields empty.
TEST(VersionCheck, RepliesAreReadWithLineBreaksOrBrAndCaseBlindNames) {
    struct Case {
        QByteArray body;
        QString surum;
        QString link;
    };
    const Case cases[] = {
        {"SURUM=4.02.01.02\r\nDOWNLOADLINK=https://example.org/kur.exe\r\n", "4.02.01.02",
         "https://example.org/kur.exe"},
        {"surum=4.02.01.02<br>DownloadLink=https://example.org/a?b=c", "4.02.01.02",
         "https://example.org/a?b=c"},
        {"DURUM=OK<br>SURUM=5.0<br>", "5.0", ""},
        {ansi("AÇIKLAMA=Yeni sürüm çıktı<br>SURUM=4.1"), "4.1", ""},
        {"<html>Not found</html>", "", ""},
    };
    for (const Case &c : cases) {
        const VersionReply r = parseVersionReply(c.body);
        EXPECT_EQ(r.surum, c.surum) << c.body.toStdString();
        EXPECT_EQ(r.downloadLink, c.link) << c.body.toStdString();
    }
}

TEST(VersionCheck, VersionsCompareNumberByNumber) {
    struct Case {
        QString a, b;
        int sign;
    };
    const Case cases[] = {
        {"4.02.01.01", "4.02.01.01", 0}, {"4.02.01.01", "4.02.01.02", -1},
        {"4.2.1.10", "4.2.0.109", 1},    {"4.2.1.2", "4.02.01.01", 1},
        {"4.2", "4.2.0.0", 0},           {"4.10", "4.9", 1},
        {"3.99.99.99", "4", -1},
    };
    for (const Case &c : cases) {
        const auto a = versionNumbers(c.a);
        const auto b = versionNumbers(c.b);
        ASSERT_TRUE(a && b) << c.a.toStdString();
        const int r = compareVersions(*a, *b);
        // Only the sign of compareVersions is checked, reduced to -1, 0 or 1, so any magnitude it
        // returns passes.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
    // Parsing gives no value for an empty string, a leading letter, an empty part, a suffix, a
    // word or a trailing dot; a leading letter has to go through versionWithoutLetter first.
    for (const QString &bad : {QString(), QStringLiteral("s4.02"), QStringLiteral("4..2"),
                               QStringLiteral("4.2-beta"), QStringLiteral("yok"), QStringLiteral("4.")})
        EXPECT_FALSE(versionNumbers(bad)) << bad.toStdString();
    // versionWithoutLetter drops a leading letter and leaves a plain version unchanged.
    EXPECT_EQ(versionWithoutLetter(QStringLiteral("s4.02.01.01")), QStringLiteral("4.02.01.01"));
    EXPECT_EQ(versionWithoutLetter(QStringLiteral("4.02")), QStringLiteral("4.02"));
}

// Only http and https URLs with a host pass; other schemes, bare paths, addresses without a scheme
// and an https URL with an empty host are rejected.
TEST(VersionCheck, OnlyAbsoluteWebAddressesAreDownloads) {
    for (const char *good : {"https://www.zembrako.com/indir/kur.exe", "http://example.org/x"})
        EXPECT_TRUE(isWebAddress(QUrl(QString::fromLatin1(good)))) << good;
    for (const char *bad :
         {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ftp://example.org/a",
          "www.zembrako.com/kur.exe", "https:///nohost", "smb://server/share/kur.exe"})
        EXPECT_FALSE(isWebAddress(QUrl(QString::fromLatin1(bad)))) << bad;
}

TEST(VersionCheck, TheRequestCarriesTheProgramCodeAsAQueryItem) {
    // A program code holding &, = and # must stay one query value: the decoded prg item equals the
    // input, the path is unchanged and no fragment appears.
    const QUrl url = versionRequestUrl(QStringLiteral("https://h.example/v.php"), QStringLiteral("RD&X=4#"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("prg"), QUrl::FullyDecoded),
              QStringLiteral("RD&X=4#"));
    EXPECT_EQ(url.path(), QStringLiteral("/v.php"));
    EXPECT_TRUE(url.fragment().isEmpty());
    // With an empty id the news URL still carries the id key, empty, ahead of surum.
    const QUrl news = updateNewsUrl(kMakerWebHost, QString(), QStringLiteral("02.01.01"));
    EXPECT_EQ(news.toString(),
              QStringLiteral("https://www.zembrako.com/programlar/guncelhaber.php?id=&surum=02.01.01"));
}

// The request as the service sees it, and the four kinds of answer: a version, an error status, a
// reply without a version and none at all.
TEST(VersionCheck, TheQueryTellsAnswersFromFailures) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    VersionQuery query;
    // 600 ms lets the neverAnswer case time out inside the 5000 ms that spy.wait allows.
    query.setTimeoutMs(600);
    QSignalSpy spy(&query, &VersionQuery::finished);
    // Reuses one VersionQuery for every request; when no signal comes, a default Result is
    // returned so later expectations fail instead of reading an empty spy.
    auto run = [&] {
        spy.clear();
        query.start(
            versionRequestUrl(server.url(QStringLiteral("/v.php")).toString(), QStringLiteral("RDX4")));
        EXPECT_TRUE(spy.wait(5000));
        return spy.isEmpty() ? VersionQuery::Result{} : spy.first().first().value<VersionQuery::Result>();
    };

    server.respond(200, "SURUM=4.02.01.03<br>DOWNLOADLINK=https://example.org/kur.exe");
    VersionQuery::Result r = run();
    EXPECT_EQ(r.outcome, VersionQuery::Answered);
    EXPECT_EQ(r.reply.surum, QStringLiteral("4.02.01.03"));
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpServer::Request &seen = server.requests().first();
    EXPECT_EQ(seen.method, QByteArray("GET"));
    // The program code reaches the server as the prg query on the given path.
    EXPECT_EQ(seen.target, QByteArray("/v.php?prg=RDX4"));
    // The recorded header names are looked up in lower case.
    EXPECT_EQ(seen.headers.value("accept"), QByteArray("text/html, */*"));
    EXPECT_EQ(seen.headers.value("user-agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));

    // An error status wins over a body that would parse: HTTP 500 with SURUM=9.9 is HttpFailed,
    // and the error text names the status code.
    server.respond(500, "SURUM=9.9");
    r = run();
    EXPECT_EQ(r.outcome, VersionQuery::HttpFailed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("500")));

    // NoVersion covers both a body without SURUM and, below, a SURUM value that versionNumbers
    // rejects.
    server.respond(200, "<html>bakımdayız</html>");
    EXPECT_EQ(run().outcome, VersionQuery::NoVersion);

    server.respond(200, "SURUM=yeni");
    EXPECT_EQ(run().outcome, VersionQuery::NoVersion);

    // A reply larger than a version reply can be is refused, not read whole; one just within the
    // limit is read.
    const QByteArray answer = "SURUM=4.02.01.03<br>DOWNLOADLINK=https://example.org/kur.exe<br>";
    // The answer plus 4 MiB of padding is over the limit; even the valid answer at the front is
    // not parsed, and the error names the 256 KB limit.
    server.respond(200, answer + QByteArray(4 * 1024 * 1024, 'x'));
    r = run();
    EXPECT_EQ(r.outcome, VersionQuery::TooLarge);
    EXPECT_TRUE(r.reply.surum.isEmpty());
    EXPECT_TRUE(r.error.contains(QStringLiteral("256 KB"))) << r.error.toStdString();
    // answer.size() plus kMaxReplyBytes - answer.size() of padding is exactly kMaxReplyBytes, so a
    // reply of that size is still read and Answered.
    server.respond(200, answer + QByteArray(VersionQuery::kMaxReplyBytes - answer.size(), 'x'));
    r = run();
    EXPECT_EQ(r.outcome, VersionQuery::Answered);
    EXPECT_EQ(r.reply.surum, QStringLiteral("4.02.01.03"));

    // With no answer, the 600 ms timeout set above gives TimedOut.
    server.neverAnswer();
    EXPECT_EQ(run().outcome, VersionQuery::TimedOut);

    // A closed port: the connection fails at once.
    QTcpServer closed;
    // Port 0 gets a free port from the system; closing the server at once leaves a port nothing
    // listens on, so the connection is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    spy.clear();
    // The URL is passed as is here, without versionRequestUrl.
    query.start(QUrl(QStringLiteral("http://127.0.0.1:%1/v.php").arg(port)));
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.first().first().value<VersionQuery::Result>().outcome, VersionQuery::NetworkFailed);
}

TEST(VersionCheck, TheSameVersionIsCurrentAndANewerOneOffersTheDownload) {
    Check c;
    c.server.respond(200, "SURUM=4.02.01.01<br>DOWNLOADLINK=https://www.zembrako.com/indir/kur.exe");
    bool ok = false;
    auto dialog = c.ask(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(dialog->PanelBekle->isVisible());
    // LCompany is never set by the fixture, so this label shows the component's default.
    EXPECT_EQ(dialog->LabelFirma->text(), QStringLiteral("ZEMBRAKO Yazılım"));
    EXPECT_EQ(dialog->LabelProgramAdi->text(), QStringLiteral("Yedekleme Servisi"));
    EXPECT_EQ(dialog->LabelProgramKodu->text(), QStringLiteral("RDX4"));
    // Both version labels show the version without its leading letter.
    EXPECT_EQ(dialog->LabelProgramSurumu->text(), QStringLiteral("4.02.01.01"));
    EXPECT_EQ(dialog->LabelKullanilanSurum->text(), QStringLiteral("4.02.01.01"));
    EXPECT_EQ(dialog->LabelDurum->text(), QStringLiteral("Şu anda programın son sürümünü kullanmaktasınız."));
    EXPECT_TRUE(dialog->PanelTamam->isVisible());
    EXPECT_FALSE(dialog->PanelGuncelle->isVisible());
    EXPECT_FALSE(dialog->updateOffered());

    // Four single-digit parts are a newer version, not a smaller number.
    c.server.respond(200, "SURUM=4.2.1.2\r\nDOWNLOADLINK=https://www.zembrako.com/indir/kur.exe\r\n");
    dialog = c.ask(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(dialog->updateOffered());
    EXPECT_EQ(dialog->LabelDurum->text(), QStringLiteral("Güncelleme Yapılmalı."));
    EXPECT_TRUE(dialog->PanelGuncelle->isVisible());
    EXPECT_FALSE(dialog->PanelTamam->isVisible());
    EXPECT_EQ(dialog->BtnGuncelle->toolTip(), QStringLiteral("Güncelleme için siteye bağlan"));
    // The link passes isWebAddress, so clicking opens it through the desktop recorder and shows no
    // prompt.
    dialog->BtnGuncelle->click();
    ASSERT_EQ(c.desktop.opened.size(), 1);
    EXPECT_EQ(c.desktop.opened.first(), QUrl(QStringLiteral("https://www.zembrako.com/indir/kur.exe")));
    EXPECT_TRUE(c.genel.prompt->shown().isEmpty());
}

// Each link fails isWebAddress, so clicking shows a prompt naming the link and opens nothing,
// while the update is still offered because 9.0 is newer.
TEST(VersionCheck, ADownloadLinkThatIsNoWebAddressIsRefused) {
    Check c;
    for (const char *link : {"file:///etc/passwd", "/usr/bin/xterm", "kur.exe"}) {
        c.server.respond(200, "SURUM=9.0<br>DOWNLOADLINK=" + QByteArray(link));
        auto dialog = c.ask();
        ASSERT_TRUE(dialog->updateOffered());
        c.genel.prompt->expect(QStringLiteral("İndirme adresi bir web adresi değil, açılmadı: ") +
                               QString::fromLatin1(link));
        dialog->BtnGuncelle->click();
        EXPECT_TRUE(c.genel.prompt->allAnswered());
    }
    EXPECT_TRUE(c.desktop.opened.isEmpty());

    // Without a link the news page opens; a desktop that cannot open it says so.
    c.server.respond(200, "SURUM=9.0");
    auto dialog = c.ask();
    // openSucceeds is cleared only after ask, so just the button's open attempt fails; the
    // attempted URL is still recorded in opened.
    c.desktop.openSucceeds = false;
    c.genel.prompt->expect(
        QStringLiteral("Adres açılamadı: https://www.zembrako.com/programlar/guncelhaber.php"));
    dialog->BtnGuncelle->click();
    EXPECT_TRUE(c.genel.prompt->allAnswered());
    ASSERT_EQ(c.desktop.opened.size(), 1);
    // The news page query carries the program version after its first part: 02.01.01 from
    // s4.02.01.01.
    EXPECT_EQ(QUrlQuery(c.desktop.opened.first()).queryItemValue(QStringLiteral("surum")),
              QStringLiteral("02.01.01"));
}

// Each case expects exactly one prompt with its message, kontrolBitti(false) and a hidden dialog,
// and the status label must not claim the program is up to date.
TEST(VersionCheck, FailuresAreShownAsFailuresAndCloseTheDialog) {
    Check c;
    struct Case {
        std::function<void()> arrange;
        QString message;
    };
    // Failures of the request join a general line and a detail with CRLF; a reply without a
    // version has a single line.
    const Case cases[] = {
        {[&] { c.server.respond(500, "Internal error"); },
         "Sürüm bilgisi alınamadı.\r\nSunucu bir hata bildirdi: HTTP 500"},
        {[&] { c.server.respond(200, "DOWNLOADLINK=https://example.org/x"); },
         "Sunucunun cevabında geçerli bir sürüm yok."},
        {[&] { c.server.respond(200, "SURUM=9.9<br>" + QByteArray(VersionQuery::kMaxReplyBytes, 'x')); },
         "Sürüm bilgisi alınamadı.\r\nSunucunun cevabı bir sürüm bilgisi için çok büyük."},
        {[&] { c.server.neverAnswer(); },
         "İstek zaman aşımına uğradı.\r\nLütfen internet bağlantınızı kontrol ediniz."},
    };
    for (const Case &k : cases) {
        k.arrange();
        c.genel.prompt->expect(k.message);
        // ok starts true, so a false proves kontrolBitti arrived with false.
        bool ok = true;
        auto dialog = c.ask(false, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(c.genel.prompt->allAnswered()) << k.message.toStdString();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_NE(dialog->LabelDurum->text(),
                  QStringLiteral("Şu anda programın son sürümünü kullanmaktasınız."));
    }
}

// The status bar names what failed in the program's language first; the system's (English) text
// follows in brackets.
TEST(VersionCheck, TheStatusBarSaysWhatFailedBeforeTheSystemsText) {
    Check c;
    c.server.respond(500, "Internal error");
    c.genel.prompt->expect(QStringLiteral("Sunucu bir hata bildirdi: HTTP 500"));
    // The status bar puts the statement first and the HTTP code in brackets, where the prompt uses
    // a colon.
    EXPECT_EQ(c.ask()->StatusBar1->currentMessage(), QStringLiteral("Sunucu bir hata bildirdi (HTTP 500)"));

    // A closed port on this computer refuses the connection at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // values() reads this page anew, so the next ask connects to the closed port.
    c.component.setWebServicePage(QStringLiteral("http://127.0.0.1:%1/v.php").arg(port));
    c.genel.prompt->expect(QStringLiteral("Lütfen internet bağlantınızı kontrol ediniz."));
    auto dialog = c.ask();
    EXPECT_TRUE(c.genel.prompt->allAnswered());
    EXPECT_EQ(dialog->StatusBar1->currentMessage(),
              QStringLiteral("Sunucu bağlantıyı reddetti (Connection refused)"));

    // The statement is translated; the system's text is not.
    TBaseSearch english;
    // A language table with one key=value entry translates the statement alone, leaving the
    // system's bracketed text as it is.
    english.SetData(QStringLiteral("\nSunucu bağlantıyı reddetti=The server refused the connection\n"));
    c.genel.cmp.setFileSearch(&english);
    c.genel.prompt->expect(QString());
    dialog = c.ask();
    // The search is detached right after the check, so later dialogs use the untranslated
    // statements.
    c.genel.cmp.setFileSearch(nullptr);
    EXPECT_EQ(dialog->StatusBar1->currentMessage(),
              QStringLiteral("The server refused the connection (Connection refused)"));

    // The failures a user meets, each with its statement.
    struct Case {
        VersionQuery::Outcome outcome;
        QNetworkReply::NetworkError network;
        const char *error;
        const char *shown;
    };
    // failureText is driven with hand-made Results to cover network errors the loopback server
    // cannot produce; a NoVersion with no error text shows the statement without brackets.
    const Case cases[] = {
        {VersionQuery::NetworkFailed, QNetworkReply::HostNotFoundError, "Host www.zembrako.com not found",
         "Sunucu bulunamadı (Host www.zembrako.com not found)"},
        {VersionQuery::TimedOut, QNetworkReply::OperationCanceledError, "Operation canceled",
         "İstek zaman aşımına uğradı (Operation canceled)"},
        {VersionQuery::NetworkFailed, QNetworkReply::UnknownNetworkError, "Network unreachable",
         "Sunucuya bağlanılamadı (Network unreachable)"},
        {VersionQuery::NoVersion, QNetworkReply::NoError, "", "Sunucunun cevabında geçerli bir sürüm yok"},
        {VersionQuery::TooLarge, QNetworkReply::OperationCanceledError, "The reply is larger than 256 KB",
         "Sunucunun cevabı bir sürüm bilgisi için çok büyük"},
    };
    for (const Case &k : cases) {
        VersionQuery::Result r;
        r.outcome = k.outcome;
        r.networkError = k.network;
        r.error = QString::fromUtf8(k.error);
        EXPECT_EQ(VersionQuery::failureText(r), QString::fromUtf8(k.shown));
    }
}

// Execute shows the dialog modally with the component's caption; the settings tab only with
// OtoKontrol.
TEST(VersionCheck, ExecuteShowsTheDialogModallyOnce) {
    Check c;
    ModalWatchdog watchdog;
    c.server.respond(200, "SURUM=4.02.01.01");
    c.component.setCaption(QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
    bool seen = false;
    // When the dialog goes modal, the handler checks it and clicks BtnTamam once
    // kontrolBitti(true) arrives, which lets Execute return.
    onModal([&](QDialog *d) {
        auto *dialog = qobject_cast<TSurumKontrolF *>(d);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog, c.component.dialog());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
        // Tab 1 is the settings tab, hidden here because OtoKontrol was never set.
        EXPECT_FALSE(dialog->PageControl1->isTabVisible(1));
        QObject::connect(dialog, &TSurumKontrolF::kontrolBitti, dialog, [dialog](bool ok) {
            EXPECT_TRUE(ok);
            dialog->BtnTamam->click();
        });
    });
    c.component.Execute();
    EXPECT_TRUE(seen);
    // The component no longer holds a dialog once Execute has returned.
    EXPECT_EQ(c.component.dialog(), nullptr);
    EXPECT_EQ(c.server.requests().size(), 1);
    // With the tab hidden the settings file is written too: a first check writes the defaults.
    EXPECT_EQ(c.dir.readBytes(c.component.UpdateSettingsFileName().mid(c.dir.path().size())),
              QByteArray("OTOKONTROL=False\r\nARALIK=7\r\n"));
    // Abuout is fixed: setting it leaves the value unchanged.
    EXPECT_EQ(c.component.Abuout(), QStringLiteral("s1.04"));
    c.component.setAbuout(QStringLiteral("x"));
    EXPECT_EQ(c.component.Abuout(), QStringLiteral("s1.04"));
}

// Closing the dialog writes its two settings also while their tab is hidden: what was read, with
// the interval kept within the track bar's 7 to 30.
TEST(VersionCheck, ClosingWritesTheSettingsAlsoWithTheTabHidden) {
    struct Case {
        const char *before; // nullptr: no file
        const char *after;
    };
    // ARALIK 99 is clamped to 30; a lowercase true is not read as true and a non-numeric interval
    // falls back to 7, so the last row writes the defaults.
    const Case cases[] = {
        {nullptr, "OTOKONTROL=False\r\nARALIK=7\r\n"},
        {"OTOKONTROL=True\r\nARALIK=12\r\n", "OTOKONTROL=True\r\nARALIK=12\r\n"},
        {"OTOKONTROL=True\r\nARALIK=99\r\n", "OTOKONTROL=True\r\nARALIK=30\r\n"},
        {"OTOKONTROL=true\r\nARALIK=x\r\n", "OTOKONTROL=False\r\nARALIK=7\r\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.before ? k.before : "no file");
        Check c;
        // The settings file name is absolute under the temporary directory; cutting off the
        // directory path gives the relative name that readBytes and writeBytes take.
        const QString relative = c.component.UpdateSettingsFileName().mid(c.dir.path().size());
        if (k.before)
            c.dir.writeBytes(relative, k.before);
        c.server.respond(200, "SURUM=4.02.01.01");
        auto dialog = c.ask(false);
        EXPECT_FALSE(dialog->PageControl1->isTabVisible(1));
        dialog->BtnTamam->click();
        EXPECT_EQ(c.dir.readBytes(relative), QByteArray(k.after));
    }
}

TEST(VersionCheck, TheSettingsTabUpdatesItsTwoKeysInPlace) {
    Check c;
    const QString file = c.component.UpdateSettingsFileName();
    // The file starts with genel's IniDizini plus guncellemeayar_ and ends with the machine name
    // plus .ini.
    EXPECT_TRUE(file.startsWith(c.genel.cmp.IniDizini() + QStringLiteral("guncellemeayar_")));
    EXPECT_TRUE(file.endsWith(TZbGenelCmp::GetMachine() + QStringLiteral(".ini")));
    // Other keys and their order must survive the rewrite: only ARALIK changes, from 12 to 20.
    ASSERT_TRUE(writeFileAtomic(file, "OTOKONTROL=True\r\nSONKONTROLGUN=3\r\nARALIK=12\r\nSONKONTROLAY=4\r\n"
                                      "SONKONTROLYIL=2024\r\n"));
    c.server.respond(200, "SURUM=4.02.01.01");
    auto dialog = c.ask(true);
    EXPECT_TRUE(dialog->CheckOtoKontrol->isChecked());
    EXPECT_EQ(dialog->TrackBar1->value(), 12);
    EXPECT_EQ(dialog->LabelAralik->text(), QStringLiteral("12"));
    // Moving the track bar updates LabelAralik at once.
    dialog->TrackBar1->setValue(20);
    EXPECT_EQ(dialog->LabelAralik->text(), QStringLiteral("20"));
    dialog->BtnTamam->click();
    EXPECT_EQ(
        c.dir.readBytes(file.mid(c.dir.path().size())),
        QByteArray(
            "OTOKONTROL=True\r\nSONKONTROLGUN=3\r\nARALIK=20\r\nSONKONTROLAY=4\r\nSONKONTROLYIL=2024\r\n"));

    // Turning automatic checks off, also after a failed check; an interval out of range is kept
    // within the track bar's 7 to 30.
    ASSERT_TRUE(writeFileAtomic(file, "OTOKONTROL=True\r\nARALIK=99\r\n"));
    // An empty 500 reply makes this check fail.
    c.server.respond(500, "");
    c.genel.prompt->expect(QStringLiteral("Sürüm bilgisi alınamadı."));
    // Built by hand rather than with ask, so the checkbox can be changed before the failing answer
    // arrives.
    auto failing = std::make_unique<TSurumKontrolF>(c.values(), &c.genel.cmp);
    failing->setSettingsTabVisible(true);
    QObject::connect(failing.get(), &TSurumKontrolF::kontrolBitti, failing.get(), [&] {});
    failing->show();
    // The stored 99 is read back clamped to the track bar's maximum of 30.
    EXPECT_EQ(failing->TrackBar1->value(), 30);
    EXPECT_FALSE(failing->GroupAralik->isHidden());
    // Unchecking automatic checks hides the interval group.
    failing->CheckOtoKontrol->setChecked(false);
    EXPECT_TRUE(failing->GroupAralik->isHidden());
    QSignalSpy done(failing.get(), &TSurumKontrolF::kontrolBitti);
    // The failure closes the dialog, and closing writes the unchecked state together with the
    // clamped 30.
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(c.dir.readBytes(file.mid(c.dir.path().size())),
              QByteArray("OTOKONTROL=False\r\nARALIK=30\r\n"));
}

TEST(VersionCheck, AutomaticChecksRunWhenTheirIntervalHasPassed) {
    Check c;
    ModalWatchdog watchdog;
    c.server.respond(200, "SURUM=4.02.01.01");
    const QString file = c.component.UpdateSettingsFileName();
    const QString relative = file.mid(c.dir.path().size());
    const QDate today = QDate::currentDate();
    // Builds the three last-check keys in the order the component appends them, with day, month
    // and year written without leading zeros.
    auto stamp = [](const QDate &d) {
        return QStringLiteral("SONKONTROLGUN=%1\r\nSONKONTROLAY=%2\r\nSONKONTROLYIL=%3\r\n")
            .arg(d.day())
            .arg(d.month())
            .arg(d.year())
            .toLatin1();
    };
    int shown = 0;
    // Registers a modal handler that counts each dialog shown and clicks BtnTamam once its check
    // finishes.
    auto answerOnce = [&] {
        onModal([&](QDialog *d) {
            ++shown;
            auto *dialog = qobject_cast<TSurumKontrolF *>(d);
            QObject::connect(dialog, &TSurumKontrolF::kontrolBitti, dialog,
                             [dialog] { dialog->BtnTamam->click(); });
        });
    };

    // No file: it is made with today as the last check, so nothing runs yet.
    EXPECT_FALSE(c.component.OtoKontrolYap());
    EXPECT_EQ(c.dir.readBytes(relative), "OTOKONTROL=True\r\nARALIK=7\r\n" + stamp(today));

    // Six days ago with an interval of 7: not yet; seven days ago: the check runs and today is stored.
    c.dir.writeBytes(relative, "OTOKONTROL=True\r\nARALIK=7\r\n" + stamp(today.addDays(-6)));
    // Six days is below the interval of 7, so no check runs.
    EXPECT_FALSE(c.component.OtoKontrolYap());
    c.dir.writeBytes(relative, "OTOKONTROL=True\r\nARALIK=7\r\nBASKA=kalir\r\n" + stamp(today.addDays(-7)));
    answerOnce();
    // Seven days equals the interval, so the check runs; the unknown key BASKA stays and the stamp
    // is replaced by today's date.
    EXPECT_TRUE(c.component.OtoKontrolYap());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(c.dir.readBytes(relative), "OTOKONTROL=True\r\nARALIK=7\r\nBASKA=kalir\r\n" + stamp(today));

    // Automatic checks off: nothing runs, whatever the date.
    c.dir.writeBytes(relative, "OTOKONTROL=False\r\nARALIK=7\r\n" + stamp(QDate(2000, 1, 1)));
    EXPECT_FALSE(c.component.OtoKontrolYap());

    // A stored date that is no date, or no date at all: the check is due.
    for (const QByteArray &body :
         {QByteArray("OTOKONTROL=True\r\nARALIK=7\r\nSONKONTROLGUN=31\r\nSONKONTROLAY=2\r\n"
                     "SONKONTROLYIL=2024\r\n"),
          QByteArray("OTOKONTROL=True\r\nARALIK=7\r\n")}) {
        c.dir.writeBytes(relative, body);
        answerOnce();
        EXPECT_TRUE(c.component.OtoKontrolYap());
    }
    // The check at seven days and these two make three dialogs.
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(c.dir.readBytes(relative).endsWith(stamp(today)));

    // What the user changes in the dialog of an automatic check is kept.
    c.component.setOtoKontrol(true);
    c.dir.writeBytes(relative, "OTOKONTROL=True\r\nARALIK=7\r\n" + stamp(today.addDays(-30)));
    onModal([&](QDialog *d) {
        auto *dialog = qobject_cast<TSurumKontrolF *>(d);
        QObject::connect(dialog, &TSurumKontrolF::kontrolBitti, dialog, [dialog] {
            dialog->TrackBar1->setValue(14);
            dialog->BtnTamam->click();
        });
    });
    EXPECT_TRUE(c.component.OtoKontrolYap());
    // The interval chosen in the dialog, 14, is written together with today's stamp.
    EXPECT_EQ(c.dir.readBytes(relative), "OTOKONTROL=True\r\nARALIK=14\r\n" + stamp(today));
}
