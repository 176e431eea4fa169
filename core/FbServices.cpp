#include "FbServices.h"

#include <ibase.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace zb {

namespace {

// How long one read of service output may wait before the loop looks at the cancel flag again.
constexpr int kQuerySeconds = 1;
// How long an attach may wait for the server to answer the connection.
constexpr int kConnectSeconds = 30;
// The response buffer of one query; a verbose line is far shorter.
constexpr int kResponseSize = 16 * 1024;
// The response buffer of one query of a backup stream (its length travels in 16 bits).
constexpr int kStreamResponseSize = 60 * 1024;
// The largest part of a restore stream sent in one query (a send buffer's length is 16 bits).
constexpr qint64 kStreamChunk = 32 * 1024;

// A parameter buffer that is wiped when it goes away, since the attach buffer holds a password.
class ParamBuffer {
public:
    ParamBuffer() = default;
    ~ParamBuffer() { wipe(); }
    ParamBuffer(const ParamBuffer &) = delete;
    ParamBuffer &operator=(const ParamBuffer &) = delete;

    void byte(int value) { m_bytes.append(char(value & 0xff)); }
    void int32(qint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            byte(value >> shift);
    }
    // A text with a one-byte length (attach parameters); false when it does not fit.
    bool shortText(int tag, const QByteArray &text) {
        if (text.size() > 255)
            return false;
        byte(tag);
        byte(int(text.size()));
        m_bytes.append(text);
        return true;
    }
    // A text with a two-byte length (service start parameters); false when it does not fit.
    bool longText(int tag, const QByteArray &text) {
        if (text.size() > 0xffff)
            return false;
        byte(tag);
        byte(int(text.size()));
        byte(int(text.size()) >> 8);
        m_bytes.append(text);
        return true;
    }
    void append(const char *data, qint64 size) { m_bytes.append(data, size); }
    const QByteArray &bytes() const { return m_bytes; }
    void wipe() {
        if (!m_bytes.isEmpty()) {
            volatile char *p = m_bytes.data();
            for (qsizetype i = 0; i < m_bytes.size(); ++i)
                p[i] = 0;
            m_bytes.clear();
        }
    }

private:
    QByteArray m_bytes;
};

// Wipes a byte copy of a secret when it goes away.
struct SecretBytes {
    QByteArray bytes;
    explicit SecretBytes(const QString &text) : bytes(text.toUtf8()) {}
    ~SecretBytes() {
        volatile char *p = bytes.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            p[i] = 0;
    }
};

// File and database names go to the server as UTF-8 (what Linux file names are).
QByteArray nameBytes(const QString &name) {
    return name.toUtf8();
}

// The parameters of an attachment to (or the making of) a database: the login and how long the
// server may take to answer. Empty, with why in *error, when the login does not fit.
bool databaseParams(ParamBuffer &dpb, const QString &userName, const QString &password, QString *error) {
    const SecretBytes user(userName);
    const SecretBytes secret(password);
    dpb.byte(isc_dpb_version1);
    if (!dpb.shortText(isc_dpb_user_name, user.bytes)) {
        *error = QStringLiteral("The user name is longer than 255 bytes.");
        return false;
    }
    if (!dpb.shortText(isc_dpb_password, secret.bytes)) {
        *error = QStringLiteral("The password is longer than 255 bytes.");
        return false;
    }
    dpb.byte(isc_dpb_connect_timeout);
    dpb.byte(4);
    dpb.int32(kConnectSeconds);
    return true;
}

QString noAnswerText() {
    return QStringLiteral("The services manager gave no answer to the query.");
}

int readLength(const char *p) {
    return int(quint8(p[0])) | (int(quint8(p[1])) << 8);
}

QString interpret(const ISC_STATUS *status) {
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS *cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        const QString part = QString::fromUtf8(buffer).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u'\n');
}

// Every output query waits at most this long for the service, so a cancel is seen in time.
void addQueryTimeout(ParamBuffer &send) {
    send.byte(isc_info_svc_timeout);
    send.byte(4); // the value's length, two bytes
    send.byte(0);
    send.int32(kQuerySeconds);
}

} // namespace

struct FbServices::Handle {
    isc_svc_handle value = 0;
};

FbServices::FbServices() : m_svc(std::make_unique<Handle>()) {}

FbServices::~FbServices() {
    detach();
}

bool FbServices::isAttached() const {
    return m_svc->value != 0;
}

bool FbServices::isCancelled() const {
    return m_cancel.load() || (m_externalCancel && m_externalCancel->load());
}

bool FbServices::shutdownClient(unsigned timeoutMs) {
    return fb_shutdown(timeoutMs, fb_shutrsn_app_stopped) == 0;
}

QString FbServices::messageForCode(long code) {
    const ISC_STATUS status[] = {isc_arg_gds, ISC_STATUS(code), isc_arg_end};
    return interpret(status);
}

QString FbServices::cancelledText() {
    return messageForCode(isc_cancelled);
}

bool FbServices::openedByAnotherEngine() const {
    return std::find(m_errorCodes.begin(), m_errorCodes.end(), long(isc_already_opened)) !=
           m_errorCodes.end();
}

long FbServices::anotherEngineCode() {
    return long(isc_already_opened);
}

bool FbServices::databaseBusy() const {
    return std::any_of(m_errorCodes.begin(), m_errorCodes.end(), [](long code) {
        for (const ISC_STATUS busy :
             {isc_shutdown, isc_obj_in_use, isc_lock_conflict, isc_lock_timeout, isc_already_opened})
            if (code == busy)
                return true;
        return false;
    });
}

bool FbServices::refusedExistingDatabase() const {
    return std::find(m_errorCodes.begin(), m_errorCodes.end(), long(isc_gbak_db_exists)) !=
           m_errorCodes.end();
}

bool FbServices::noSuchFile() const {
    if (!m_systemErrors.empty())
        return std::find(m_systemErrors.begin(), m_systemErrors.end(), long(ENOENT)) != m_systemErrors.end();
    // Without the system error's code, what is known is that the server could not open the file,
    // and not that it opened one it could not read as a database.
    const auto has = [this](long code) {
        return std::find(m_errorCodes.begin(), m_errorCodes.end(), code) != m_errorCodes.end();
    };
    return has(isc_io_open_err) && !has(isc_bad_db_format) && !has(isc_io_read_err);
}

FbServices::FailureKind FbServices::failureKind() const {
    const auto has = [this](std::initializer_list<ISC_STATUS> codes) {
        return std::any_of(m_errorCodes.begin(), m_errorCodes.end(), [codes](long code) {
            return std::find(codes.begin(), codes.end(), ISC_STATUS(code)) != codes.end();
        });
    };
    if (m_errorCodes.empty())
        return FailureKind::None;
    if (has({isc_cancelled}))
        return FailureKind::Cancelled;
    if (has({isc_login}))
        return FailureKind::Login;
    if (has({isc_network_error, isc_net_connect_err, isc_unavailable}))
        return FailureKind::Unreachable;
    // A write that found no room leads the server's status with the file operation ("I/O error
    // during write"), which alone would read as a database that cannot be opened.
    if (std::any_of(m_systemErrors.begin(), m_systemErrors.end(),
                    [](long error) { return error == ENOSPC || error == EDQUOT; }))
        return FailureKind::DiskFull;
    // A server over the network sends its system error as text only: what is known is that a
    // write failed.
    if (has({isc_io_write_err}))
        return FailureKind::WriteFailed;
    // The database file: missing, unreadable, or not a database.
    if (has({isc_io_error, isc_io_open_err, isc_bad_db_format}))
        return FailureKind::DatabaseUnavailable;
    return FailureKind::Other;
}

void FbServices::clearFailure() {
    m_errorText.clear();
    m_errorCode = 0;
    m_errorCodes.clear();
    m_systemErrors.clear();
}

bool FbServices::failFromStatus(const void *statusVector) {
    const auto *status = static_cast<const ISC_STATUS *>(statusVector);
    m_errorCode = (status[0] == isc_arg_gds) ? long(status[1]) : 0;
    m_errorCodes.clear();
    m_systemErrors.clear();
    for (const ISC_STATUS *s = status; *s != isc_arg_end;) {
        const ISC_STATUS type = *s++;
        if (type == isc_arg_cstring) { // a length and a pointer
            s += 2;
            continue;
        }
        if (type == isc_arg_gds)
            m_errorCodes.push_back(long(*s));
        else if (type == isc_arg_unix)
            m_systemErrors.push_back(long(*s));
        ++s;
    }
    m_errorText = interpret(status);
    if (m_errorText.isEmpty())
        m_errorText = messageForCode(m_errorCode);
    return false;
}

bool FbServices::fail(const QString &text) {
    m_errorCode = 0;
    m_errorCodes.clear();
    m_systemErrors.clear();
    m_errorText = text;
    return false;
}

bool FbServices::attach(const QString &server, const QString &userName, const QString &password) {
    detach();
    m_cancel.store(false);
    clearFailure();

    const QByteArray serviceName = (server.isEmpty() ? QString() : server + u':').toUtf8() + "service_mgr";
    const SecretBytes user(userName);
    const SecretBytes secret(password);
    ParamBuffer spb;
    spb.byte(isc_spb_version);
    spb.byte(isc_spb_current_version);
    if (!spb.shortText(isc_spb_user_name, user.bytes))
        return fail(QStringLiteral("The user name is longer than 255 bytes."));
    if (!spb.shortText(isc_spb_password, secret.bytes))
        return fail(QStringLiteral("The password is longer than 255 bytes."));
    // Without it an address that never answers holds the attach (and whoever waits for the
    // backup's thread) for the client's default of three minutes.
    spb.byte(isc_spb_connect_timeout);
    spb.byte(4);
    spb.int32(kConnectSeconds);

    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = 0;
    isc_service_attach(status, static_cast<unsigned short>(serviceName.size()), serviceName.constData(),
                       &handle, static_cast<unsigned short>(spb.bytes().size()), spb.bytes().constData());
    spb.wipe();
    if (status[0] == 1 && status[1] != 0)
        return failFromStatus(status);
    m_svc->value = handle;
    return true;
}

bool FbServices::attachDatabase(const QString &server, const QString &database, const QString &userName,
                                const QString &password, void *handleOut) {
    clearFailure();
    const QByteArray name = (server.isEmpty() ? QString() : server + u':').toUtf8() + nameBytes(database);
    ParamBuffer dpb;
    if (QString why; !databaseParams(dpb, userName, password, &why))
        return fail(why);
    if (name.size() > 0x7fff)
        return fail(QStringLiteral("A file name is too long for the server."));

    ISC_STATUS_ARRAY status{};
    auto *handle = static_cast<isc_db_handle *>(handleOut);
    isc_attach_database(status, short(name.size()), name.constData(), handle, short(dpb.bytes().size()),
                        dpb.bytes().constData());
    dpb.wipe();
    if (status[0] == 1 && status[1] != 0)
        return failFromStatus(status);
    return true;
}

bool FbServices::dropDatabase(const QString &server, const QString &database, const QString &userName,
                              const QString &password) {
    isc_db_handle handle = 0;
    if (!attachDatabase(server, database, userName, password, &handle))
        return false;
    ISC_STATUS_ARRAY status{};
    isc_drop_database(status, &handle);
    if (status[0] == 1 && status[1] != 0) {
        failFromStatus(status);
        ISC_STATUS_ARRAY ignored{};
        if (handle != 0)
            isc_detach_database(ignored, &handle);
        return false;
    }
    return true;
}

namespace {
// A timestamp of the server in tenths of milliseconds since its calendar's day zero: the server's
// own clock and time zone, comparable only with another timestamp of the same server.
qint64 serverTicks(const ISC_TIMESTAMP &stamp) {
    return qint64(stamp.timestamp_date) * 864000000LL + qint64(stamp.timestamp_time);
}
} // namespace

bool FbServices::queryTimes(void *handleIn, const char *query, DatabaseTimes *times) {
    auto *handle = static_cast<isc_db_handle *>(handleIn);
    ISC_STATUS_ARRAY status{};
    isc_tr_handle transaction = 0;
    std::array<ISC_TIMESTAMP, 2> stamps{};
    std::array<short, 2> nulls{};
    std::vector<char> area(XSQLDA_LENGTH(2), 0);
    auto *out = reinterpret_cast<XSQLDA *>(area.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 2;
    out->sqld = 2;
    for (int i = 0; i < 2; ++i) {
        out->sqlvar[i].sqltype = SQL_TIMESTAMP + 1;
        out->sqlvar[i].sqllen = sizeof(ISC_TIMESTAMP);
        out->sqlvar[i].sqldata = reinterpret_cast<ISC_SCHAR *>(&stamps[size_t(i)]);
        out->sqlvar[i].sqlind = &nulls[size_t(i)];
    }
    const bool ok = isc_start_transaction(status, &transaction, 1, handle, 0, nullptr) == 0 &&
                    isc_dsql_exec_immed2(status, handle, &transaction, 0, query, 3, nullptr, out) == 0;
    if (!ok)
        failFromStatus(status);
    ISC_STATUS_ARRAY ignored{};
    if (transaction != 0)
        isc_rollback_transaction(ignored, &transaction);
    if (!ok)
        return false;
    if (nulls[0] != 0 || nulls[1] != 0)
        return fail(QStringLiteral("The server did not tell the database's creation time."));
    times->created = serverTicks(stamps[0]);
    times->serverNow = serverTicks(stamps[1]);
    return true;
}

namespace {
constexpr char kTimesQuery[] = "SELECT MON$CREATION_DATE, CURRENT_TIMESTAMP FROM MON$DATABASE";
} // namespace

bool FbServices::databaseTimes(const QString &server, const QString &database, const QString &userName,
                               const QString &password, DatabaseTimes *times) {
    return databaseTimesThenDrop(server, database, userName, password, times, {}, nullptr);
}

bool FbServices::databaseTimesThenDrop(const QString &server, const QString &database,
                                       const QString &userName, const QString &password, DatabaseTimes *times,
                                       const std::function<bool(const DatabaseTimes &)> &dropIt,
                                       bool *dropped) {
    if (dropped)
        *dropped = false;
    isc_db_handle handle = 0;
    if (!attachDatabase(server, database, userName, password, &handle))
        return false;
    ISC_STATUS_ARRAY ignored{};
    if (!queryTimes(&handle, kTimesQuery, times)) {
        isc_detach_database(ignored, &handle);
        return false;
    }
    if (!dropIt || !dropIt(*times)) {
        isc_detach_database(ignored, &handle);
        return true;
    }
    ISC_STATUS_ARRAY status{};
    isc_drop_database(status, &handle);
    if (status[0] == 1 && status[1] != 0) {
        failFromStatus(status);
        if (handle != 0)
            isc_detach_database(ignored, &handle);
        return false;
    }
    if (dropped)
        *dropped = true;
    return true;
}

bool FbServices::serverClock(const QString &server, const QString &scratchDatabase, const QString &userName,
                             const QString &password, qint64 *now, bool *made) {
    *made = false;
    clearFailure();
    const QByteArray name =
        (server.isEmpty() ? QString() : server + u':').toUtf8() + nameBytes(scratchDatabase);
    ParamBuffer dpb;
    if (QString why; !databaseParams(dpb, userName, password, &why))
        return fail(why);
    if (name.size() > 0x7fff)
        return fail(QStringLiteral("A file name is too long for the server."));
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    isc_create_database(status, short(name.size()), name.constData(), &handle, short(dpb.bytes().size()),
                        dpb.bytes().constData(), 0);
    dpb.wipe();
    if (status[0] == 1 && status[1] != 0)
        return failFromStatus(status);
    *made = true;
    DatabaseTimes times;
    const bool ok = queryTimes(&handle, kTimesQuery, &times);
    ISC_STATUS_ARRAY ignored{};
    isc_detach_database(ignored, &handle);
    if (ok)
        *now = times.serverNow;
    return ok;
}

bool FbServices::takeFailure(long code) {
    detach();
    const ISC_STATUS status[] = {isc_arg_gds, ISC_STATUS(code), isc_arg_end};
    return failFromStatus(status);
}

void FbServices::detach() {
    if (m_svc->value == 0)
        return;
    ISC_STATUS_ARRAY status{};
    isc_service_detach(status, &m_svc->value);
    m_svc->value = 0; // a failed detach still leaves nothing usable behind
}

bool FbServices::backup(const QString &database, const QString &backupFile, const LineHandler &onLine,
                        bool verbose) {
    ParamBuffer spb;
    spb.byte(isc_action_svc_backup);
    if (!spb.longText(isc_spb_dbname, nameBytes(database)) ||
        !spb.longText(isc_spb_bkp_file, nameBytes(backupFile)))
        return fail(QStringLiteral("A file name is too long for the services manager."));
    if (verbose)
        spb.byte(isc_spb_verbose);
    return runService(spb.bytes(), onLine);
}

QByteArray FbServices::restoreStart(const QString &backupFile, const QString &database, RestoreMode mode,
                                    bool verbose, bool *fits) {
    ParamBuffer spb;
    spb.byte(isc_action_svc_restore);
    *fits = spb.longText(isc_spb_bkp_file, nameBytes(backupFile)) &&
            spb.longText(isc_spb_dbname, nameBytes(database));
    spb.byte(isc_spb_options);
    spb.int32(mode == RestoreMode::Replace ? (isc_spb_res_replace | isc_spb_res_create) : isc_spb_res_create);
    if (verbose)
        spb.byte(isc_spb_verbose);
    return spb.bytes();
}

bool FbServices::restore(const QString &backupFile, const QString &database, RestoreMode mode,
                         const LineHandler &onLine, bool verbose) {
    bool fits = false;
    const QByteArray start = restoreStart(backupFile, database, mode, verbose, &fits);
    if (!fits)
        return fail(QStringLiteral("A file name is too long for the services manager."));
    return runService(start, onLine);
}

bool FbServices::cancelledFail() {
    detach();
    return failFromStatus(std::array<ISC_STATUS, 3>{isc_arg_gds, isc_cancelled, isc_arg_end}.data());
}

bool FbServices::startService(const QByteArray &startBuffer) {
    m_started = false;
    clearFailure();
    if (!isAttached())
        return fail(messageForCode(isc_bad_svc_handle));
    if (isCancelled())
        return cancelledFail();
    ISC_STATUS_ARRAY status{};
    isc_service_start(status, &m_svc->value, nullptr, static_cast<unsigned short>(startBuffer.size()),
                      startBuffer.constData());
    if (status[0] == 1 && status[1] != 0)
        return failFromStatus(status);
    m_started = true;
    return true;
}

bool FbServices::queryOutput(const QByteArray &send, QByteArrayView request, QByteArray &response) {
    ISC_STATUS_ARRAY status{};
    isc_service_query(status, &m_svc->value, nullptr, static_cast<unsigned short>(send.size()),
                      send.constData(), static_cast<unsigned short>(request.size()), request.data(),
                      static_cast<unsigned short>(response.size()), response.data());
    if (status[0] == 1 && status[1] != 0)
        return failFromStatus(status);
    return true;
}

bool FbServices::backupToStream(const QString &database, const DataSink &sink) {
    ParamBuffer spb;
    spb.byte(isc_action_svc_backup);
    if (!spb.longText(isc_spb_dbname, nameBytes(database)) ||
        !spb.longText(isc_spb_bkp_file, QByteArrayLiteral("stdout")))
        return fail(QStringLiteral("A file name is too long for the services manager."));
    if (!startService(spb.bytes()))
        return false;

    ParamBuffer send;
    addQueryTimeout(send);
    const char request[] = {isc_info_svc_to_eof};
    QByteArray response(kStreamResponseSize, '\0');

    // Each answer carries the next part of the backup file. The stream has ended when an answer
    // brings no data and neither says that more is coming nor that the wait only timed out.
    for (;;) {
        if (isCancelled())
            return cancelledFail();
        if (!queryOutput(send.bytes(), QByteArrayView(request, sizeof request), response))
            return false;

        bool more = false;
        bool gotData = false;
        bool answered = false;
        const char *p = response.constData();
        const char *end = p + response.size();
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_to_eof) {
                if (end - p < 2)
                    return fail(noAnswerText());
                const int length = readLength(p);
                p += 2;
                if (length > end - p)
                    return fail(noAnswerText());
                answered = true;
                if (length > 0) {
                    gotData = true;
                    QString error;
                    if (!sink(p, length, &error)) {
                        detach(); // the server ends the service when nobody reads it any more
                        return fail(error);
                    }
                }
                p += length;
            } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready ||
                       item == isc_info_truncated) {
                more = true;
            } else {
                return fail(noAnswerText());
            }
        }
        if (!answered && !more)
            return fail(noAnswerText());
        if (!gotData && !more)
            return true;
    }
}

bool FbServices::restoreFromStream(const DataSource &source, const QString &database, RestoreMode mode,
                                   const LineHandler &onLine, bool verbose) {
    bool fits = false;
    const QByteArray start = restoreStart(QStringLiteral("stdin"), database, mode, verbose, &fits);
    if (!fits)
        return fail(QStringLiteral("A file name is too long for the services manager."));
    if (!startService(start))
        return false;

    const char request[] = {isc_info_svc_stdin, isc_info_svc_line};
    QByteArray response(kResponseSize, '\0');
    QByteArray chunk;
    qint64 wanted = 0;        // bytes the server asked for and has not been sent yet
    bool sourceEnded = false; // the end of the stream was sent (a part of length 0)

    // Each query sends what the server asked for in the answer before (never more: the server
    // refuses that), and brings its next request and any output line. The service has ended when
    // an answer asks for nothing, brings no line and did not merely time out.
    for (;;) {
        if (isCancelled())
            return cancelledFail();
        ParamBuffer send;
        if (wanted > 0) {
            const qint64 size = std::min<qint64>(wanted, kStreamChunk);
            chunk.resize(size);
            qint64 got = 0;
            if (!sourceEnded) {
                QString error;
                got = source(chunk.data(), size, &error);
                if (got < 0) {
                    detach();
                    return fail(error);
                }
            }
            if (got == 0)
                sourceEnded = true;
            send.byte(isc_info_svc_line);
            send.byte(int(got));
            send.byte(int(got) >> 8);
            send.append(chunk.constData(), got);
        }
        addQueryTimeout(send);

        if (!queryOutput(send.bytes(), QByteArrayView(request, sizeof request), response))
            return false;

        wanted = 0;
        bool more = false;
        bool answered = false;
        QByteArray line;
        const char *p = response.constData();
        const char *end = p + response.size();
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_stdin) {
                if (end - p < 4)
                    return fail(noAnswerText());
                wanted = qint64(quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) |
                                (quint32(quint8(p[2])) << 16) | (quint32(quint8(p[3])) << 24));
                p += 4;
                answered = true;
            } else if (item == isc_info_svc_line) {
                if (end - p < 2)
                    return fail(noAnswerText());
                const int length = readLength(p);
                p += 2;
                if (length > end - p)
                    return fail(noAnswerText());
                line = QByteArray(p, length);
                p += length;
                answered = true;
            } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready ||
                       item == isc_info_truncated) {
                more = true;
            } else {
                return fail(noAnswerText());
            }
        }
        if (!answered && !more)
            return fail(noAnswerText());
        if (!line.isEmpty()) {
            while (!line.isEmpty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.chop(1);
            if (onLine && !line.isEmpty())
                onLine(QString::fromUtf8(line));
            continue;
        }
        if (wanted > 0 || more)
            continue;
        return true;
    }
}

bool FbServices::runService(const QByteArray &startBuffer, const LineHandler &onLine) {
    if (!startService(startBuffer))
        return false;

    ParamBuffer send;
    addQueryTimeout(send);
    const char request[] = {isc_info_svc_line};
    QByteArray response(kResponseSize, '\0');

    // One line per query. An empty line ends the output unless the query only timed out; the
    // service's own failure comes back in the status vector of the query that sees it.
    for (;;) {
        if (isCancelled())
            return cancelledFail();
        if (!queryOutput(send.bytes(), QByteArrayView(request, sizeof request), response))
            return false;

        bool timedOut = false;
        bool gotLine = false;
        QByteArray line;
        const char *p = response.constData();
        const char *end = p + response.size();
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_line) {
                if (end - p < 2)
                    break;
                const int length = readLength(p);
                p += 2;
                if (length > end - p)
                    break;
                line = QByteArray(p, length);
                gotLine = true;
                p += length;
            } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready) {
                timedOut = true;
            } else if (item == isc_info_truncated) {
                // The line did not fit; what arrived is kept and the rest follows.
            } else {
                break; // nothing else was asked for
            }
        }
        if (!line.isEmpty()) {
            while (!line.isEmpty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.chop(1);
            if (onLine && !line.isEmpty())
                onLine(QString::fromUtf8(line));
            continue;
        }
        if (timedOut)
            continue;
        if (!gotLine)
            return fail(noAnswerText());
        return true;
    }
}

bool FbServices::queryText(char item, QString *text) {
    if (text)
        text->clear();
    clearFailure();
    if (!isAttached())
        return fail(messageForCode(isc_bad_svc_handle));
    ISC_STATUS_ARRAY status{};
    const char request[] = {item};
    QByteArray response(kResponseSize, '\0');
    isc_service_query(status, &m_svc->value, nullptr, 0, nullptr, sizeof request, request,
                      static_cast<unsigned short>(response.size()), response.data());
    if (status[0] == 1 && status[1] != 0)
        return failFromStatus(status);
    const char *p = response.constData();
    const int length = readLength(p + 1);
    if (p[0] != item || length > response.size() - 3)
        return fail(noAnswerText());
    if (text)
        *text = QString::fromUtf8(p + 3, length);
    return true;
}

bool FbServices::serverRootFolder(QString *folder) {
    return queryText(isc_info_svc_get_env, folder);
}

bool FbServices::serverVersion(QString *version) {
    return queryText(isc_info_svc_server_version, version);
}

bool FbServices::securityDatabase(QString *path) {
    return queryText(isc_info_svc_user_dbpath, path);
}

bool FbServices::lockFolder(QString *folder) {
    return queryText(isc_info_svc_get_env_lock, folder);
}

} // namespace zb
