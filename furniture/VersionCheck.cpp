/*
 * Asks the maker's version service for the latest version, reads its answer and keeps the settings
 * file of the automatic check. VersionQuery::start sends one GET whose address versionRequestUrl
 * builds. onFinished sorts the reply into an Outcome, parsing the body with parseVersionReply and
 * testing it with versionNumbers, and failureText turns a failed Result into the status-bar text.
 * The free helpers compare dotted versions and build the addresses the dialog opens.
 * UpdateSettingsFile holds name=value lines in memory between load and save.
 */
#include "VersionCheck.h"

#include "CaseFold.h"
#include "IniFile.h"
#include "SystemErrorText.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

namespace zb {

VersionReply parseVersionReply(const QByteArray &body) {
    QString text = decodeText(body, TextFallback::Ansi);
    // The replacement comes before splitting, so "SURUM=4.1<br>DOWNLOADLINK=x" on one line becomes
    // two lines; only the lower-case tag is matched.
    text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    const QStringList lines = splitLines(text);
    VersionReply reply;
    reply.surum = listValue(lines, QStringLiteral("SURUM")).trimmed();
    reply.downloadLink = listValue(lines, QStringLiteral("DOWNLOADLINK")).trimmed();
    return reply;
}

std::optional<QList<int>> versionNumbers(const QString &version) {
    // One to nine digits a part keeps toInt within int, so the loop below needs no overflow check;
    // "4..2", "4." and an empty text do not match.
    static const QRegularExpression form(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
    const QString text = version.trimmed();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QList<int> numbers;
    for (const QString &part : text.split(u'.'))
        numbers << part.toInt();
    return numbers;
}

int compareVersions(const QList<int> &a, const QList<int> &b) {
    // Missing parts read as 0 through value(i, 0): [4, 2] and [4, 2, 0] compare equal, and [4, 2]
    // against [4, 2, 1] gives -1 at the third part.
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = a.value(i, 0);
        const int y = b.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString versionWithoutLetter(const QString &progVers) {
    // Only one letter is removed: "s4.02" gives "4.02", and "4.02" stays as it is.
    if (!progVers.isEmpty() && progVers.at(0).isLetter())
        return progVers.mid(1);
    return progVers;
}

bool isWebAddress(const QUrl &url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

QUrl versionRequestUrl(const QString &webServicePage, const QString &progKod) {
    QUrl url(webServicePage.trimmed());
    // The query already on the page is kept and prg is appended after it, so "page?a=1" becomes
    // "page?a=1&prg=<code>"; a prg item already there is not replaced.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("prg"), progKod);
    url.setQuery(query);
    return url;
}

QUrl updateNewsUrl(const QString &newsHost, const QString &newsId, const QString &version) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(newsHost);
    // The values are percent-encoded before being joined, so an '&' or '=' inside them cannot
    // start another key.
    url.setPath(QStringLiteral("/programlar/guncelhaber.php"));
    // Both keys are always written, "id=" also when the identifier is empty.
    url.setQuery(QStringLiteral("id=%1&surum=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(newsId)),
                          QString::fromLatin1(QUrl::toPercentEncoding(version))));
    return url;
}

// ---------------------------------------------------------------------------------------------

bool UpdateSettingsFile::exists() const {
    return QFileInfo(m_fileName).isFile();
}

bool UpdateSettingsFile::load(QString *error) {
    // Cleared first, so a missing file or a failed read leaves no lines from an earlier load.
    m_lines.clear();
    if (!QFileInfo::exists(m_fileName))
        return true;
    QString text;
    if (!readTextFile(m_fileName, TextFallback::Ansi, &text, error))
        return false;
    m_lines = splitLines(text);
    return true;
}

bool UpdateSettingsFile::save(QString *error) const {
    return writeFileAtomic(m_fileName, encodeAnsiOrUtf8Bom(joinLinesCrLf(m_lines)), error);
}

QString UpdateSettingsFile::value(const QString &name) const {
    return listValue(m_lines, name);
}

bool UpdateSettingsFile::hasValue(const QString &name) const {
    for (const QString &line : m_lines)
        if (line.contains(u'=') && equalsAZ(listName(line), name))
            return true;
    return false;
}

void UpdateSettingsFile::setValue(const QString &name, const QString &value) {
    for (QString &line : m_lines) {
        if (line.contains(u'=') && equalsAZ(listName(line), name)) {
            // Only the first line with that name changes, and it keeps its own spelling of the
            // name; later lines of the same name stay.
            line = listName(line) + u'=' + value;
            return;
        }
    }
    m_lines << name + u'=' + value;
}

int UpdateSettingsFile::interval() const {
    bool ok = false;
    // A missing ARALIK reads as an empty text, which toInt refuses, giving 7; " 14" gives 14, and
    // 0 or a negative number is returned as it is.
    const int days = value(QStringLiteral("ARALIK")).trimmed().toInt(&ok);
    return ok ? days : 7;
}

std::optional<QDate> UpdateSettingsFile::lastCheck() const {
    auto number = [this](const char *name, int fallback) {
        bool ok = false;
        const int n = value(QString::fromLatin1(name)).trimmed().toInt(&ok);
        return ok ? n : fallback;
    };
    // Each missing or non-numeric part falls back on its own; month 2 with day 30 makes an invalid
    // QDate and so no date.
    const QDate date(number("SONKONTROLYIL", 1980), number("SONKONTROLAY", 1), number("SONKONTROLGUN", 1));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// ---------------------------------------------------------------------------------------------

VersionQuery::VersionQuery(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

VersionQuery::~VersionQuery() {
    if (m_reply) {
        // Disconnected before the abort so its finished() does not reach onFinished while the
        // object is being destroyed; no finished signal is emitted for it.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void VersionQuery::start(const QUrl &url) {
    // A running reply is dropped without a signal, so only the new request reports.
    abort();
    QNetworkRequest request(url);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(m_timeoutMs);
    // Reset for each request, since this flag decides the outcome in onFinished.
    m_tooLarge = false;
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &VersionQuery::onFinished);
    // The size the server announces, or what came so far, past the limit: the reply is dropped.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // total is -1 when the server names no size, and then only the bytes received so far
        // count; m_tooLarge makes the abort happen once.
        if (m_reply && !m_tooLarge && (received > kMaxReplyBytes || total > kMaxReplyBytes)) {
            m_tooLarge = true;
            m_reply->abort(); // finished() follows
        }
    });
}

void VersionQuery::abort() {
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // m_reply is cleared and the reply disconnected before the abort, so onFinished never runs for
    // it and isRunning is false at once; deleteLater leaves the deletion to the event loop.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void VersionQuery::onFinished() {
    QNetworkReply *reply = m_reply;
    // Null after abort(): nothing is reported.
    if (!reply)
        return;
    // Cleared before finished is emitted, so a receiver may call start again.
    m_reply = nullptr;
    reply->deleteLater();
    Result result;
    result.networkError = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // One byte past the limit is read to tell an over-long body: 262145 bytes read is more than
    // 262144 and gives TooLarge.
    const QByteArray body = m_tooLarge ? QByteArray() : reply->read(kMaxReplyBytes + 1);
    // Tested before the cancel case, because the abort from the size check also ends in
    // OperationCanceledError.
    if (m_tooLarge || body.size() > kMaxReplyBytes) {
        result.outcome = TooLarge;
        result.error = QStringLiteral("The reply is larger than %1 KB").arg(kMaxReplyBytes / 1024);
    } else if (reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        // Only the transfer time-out cancels a running request here; abort() never reaches this.
        result.outcome = TimedOut;
        result.error = reply->errorString();
    } else if (status >= 400 || (reply->error() >= QNetworkReply::ContentAccessDenied &&
                                 reply->error() <= QNetworkReply::UnknownServerError)) {
        // A 404 gives "HTTP 404", and a server error without a status code uses Qt's text; tested
        // before NetworkFailed, which takes the remaining errors.
        result.outcome = HttpFailed;
        result.error = status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
    } else if (reply->error() != QNetworkReply::NoError) {
        result.outcome = NetworkFailed;
        result.error = reply->errorString();
    } else {
        result.reply = parseVersionReply(body);
        // A body without a SURUM line, or with one that is not dotted numbers, gives NoVersion,
        // and the text found, empty or not, becomes the error.
        if (!versionNumbers(result.reply.surum)) {
            result.outcome = NoVersion;
            result.error = result.reply.surum;
        } else {
            result.outcome = Answered;
        }
    }
    emit finished(result);
}

namespace {

// What went wrong on the way to the service, for the network errors a user meets.
QString networkStatement(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Sunucu bulunamadı");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Sunucu bağlantıyı reddetti");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Sunucu bağlantıyı kapattı");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("İstek zaman aşımına uğradı");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Güvenli bağlantı kurulamadı");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("İnternet bağlantısı yok");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Vekil sunucuya bağlanılamadı");
    default:
        return QStringLiteral("Sunucuya bağlanılamadı");
    }
}

} // namespace

QString VersionQuery::failureText(const Result &result, const std::function<QString(const QString &)> &tr) {
    switch (result.outcome) {
    case Answered:
        return {};
    case TimedOut:
        return statementWithSystemText(QStringLiteral("İstek zaman aşımına uğradı"), result.error, tr);
    case NetworkFailed:
        return statementWithSystemText(networkStatement(result.networkError), result.error, tr);
    case HttpFailed:
        return statementWithSystemText(QStringLiteral("Sunucu bir hata bildirdi"), result.error, tr);
    case NoVersion:
        // The text the service gave instead of a version, when it gave one.
        return statementWithSystemText(QStringLiteral("Sunucunun cevabında geçerli bir sürüm yok"),
                                       result.error, tr);
    // No system text follows, since the reason is the size alone.
    case TooLarge:
        return statementWithSystemText(QStringLiteral("Sunucunun cevabı bir sürüm bilgisi için çok büyük"),
                                       {}, tr);
    }
    // Reached only for a value outside the enum.
    return result.error;
}

} // namespace zb
