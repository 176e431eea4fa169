#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include <QNetworkReply>

class QNetworkAccessManager;

namespace zb {

// ---------------------------------------------------------------------------------------------
// The reply of the version service and the versions it compares

// What the version service answered: "SURUM" (the latest version as dotted numbers) and
// "DOWNLOADLINK" (where to get it; may be empty).
struct VersionReply {
    QString surum;
    QString downloadLink;
};

// Reads a reply: text in the Turkish code page (a byte-order mark decides otherwise), every "<br>"
// a line end as real line breaks are, lines of name=value pairs whose names compare case-blind.
VersionReply parseVersionReply(const QByteArray &body);

// The numbers of a dotted version ("4.02.01.01" gives 4, 2, 1, 1); nothing when the text is not
// made of dotted decimal numbers.
std::optional<QList<int>> versionNumbers(const QString &version);

// Compares two versions part by part as numbers, missing parts counting as 0: negative when a is
// older than b, 0 when they are the same, positive when a is newer.
int compareVersions(const QList<int> &a, const QList<int> &b);

// The program's version without its leading letter ("s4.02.01.01" gives "4.02.01.01").
QString versionWithoutLetter(const QString &progVers);

// Only absolute web addresses may be opened as a download: http or https with a host.
bool isWebAddress(const QUrl &url);

// The request of the version service: page with the query item prg=<program code> added.
QUrl versionRequestUrl(const QString &webServicePage, const QString &progKod);

// The news page the update button opens when the service gave no download address.
QUrl updateNewsUrl(const QString &newsHost, const QString &newsId, const QString &version);

// ---------------------------------------------------------------------------------------------
// The settings file of the automatic check: plain name=value lines without sections

class UpdateSettingsFile {
public:
    explicit UpdateSettingsFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString &fileName() const { return m_fileName; }
    bool exists() const;
    // Reads the lines; a missing file gives none (true). False and the reason when it exists but
    // cannot be read.
    bool load(QString *error = nullptr);
    // Writes the lines atomically (Turkish code page, or UTF-8 with a byte-order mark when a
    // character does not fit), CR LF line ends.
    bool save(QString *error = nullptr) const;

    const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &lines) { m_lines = lines; }
    QString value(const QString &name) const;
    bool hasValue(const QString &name) const;
    // Sets the value of the first line of that name, or appends one; the other lines stay.
    void setValue(const QString &name, const QString &value);

    // OTOKONTROL is exactly "True".
    bool autoCheck() const { return value(QStringLiteral("OTOKONTROL")) == QStringLiteral("True"); }
    // ARALIK as a decimal number, 7 when missing or not a number.
    int interval() const;
    // The date of the last automatic check; 1.1.1980 when its parts are missing or not numbers,
    // nothing when they make no valid date.
    std::optional<QDate> lastCheck() const;

private:
    QString m_fileName;
    QStringList m_lines;
};

// ---------------------------------------------------------------------------------------------
// The request

// One question to the version service over HTTP, asked asynchronously with a transfer time-out.
class VersionQuery : public QObject {
    Q_OBJECT
public:
    enum Outcome { Answered, TimedOut, NetworkFailed, HttpFailed, NoVersion, TooLarge };
    Q_ENUM(Outcome)

    struct Result {
        Outcome outcome = NetworkFailed;
        VersionReply reply;
        QString error; // the reason of a failure, for the message
        // The network's error behind a failure (NoError for an answer the service gave).
        QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    };

    // How a failure is told in the status bar: what failed, as a Turkish statement translated by
    // tr, then the system's own text in brackets (Qt words network errors in English).
    static QString failureText(const Result &result, const std::function<QString(const QString &)> &tr = {});

    static constexpr int kDefaultTimeoutMs = 15000;
    // A version reply is a few lines; a larger one is refused (TooLarge) without being read whole.
    static constexpr qint64 kMaxReplyBytes = 256 * 1024;

    explicit VersionQuery(QObject *parent = nullptr);
    ~VersionQuery() override;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Sends the GET; finished() follows exactly once for each start.
    void start(const QUrl &url);
    bool isRunning() const { return m_reply != nullptr; }
    void abort();

signals:
    void finished(const zb::VersionQuery::Result &result);

private:
    void onFinished();

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_tooLarge = false;
    int m_timeoutMs = kDefaultTimeoutMs;
};

} // namespace zb
