/*
 * Builds the MS SQL job editor's rows, each bound to a field of the job table, and fills its two
 * drop-down lists on demand. A background SqlServerDiscovery fills the instance list once, adding
 * each answer that is not listed yet. While the list is open and empty, a note in it says whether
 * the search still runs. Each drop-down of the database list reads the names from the instance's
 * "master" database, until a read succeeds; a change of INSTANCE or a new record clears
 * m_databaseTag so the next drop-down reads again. The editor registers one named Qt SQL
 * connection, which the destructor closes and removes.
 */
#include "MSSQLJobEditor.h"

#include "MSSQLBackup.h"
#include "SilentAbort.h"
#include "SqlServerDiscovery.h"
#include "SystemErrorText.h"
#include "WindowServices.h"
#include "ZbDBEdits.h"
#include "ZbGenel.h"

#include <QAbstractItemView>
#include <QSqlError>

namespace zb::backup {

TK_MSSQLYedeklemeF::TK_MSSQLYedeklemeF(WindowServices &services, QWidget *parent)
    : TJobEditor(JobKind::MSSQL, services, parent),
      m_connectionName(QStringLiteral("TK_MSSQLYedeklemeF_%1").arg(quintptr(this), 0, 16)) {
    setObjectName(QStringLiteral("K_MSSQLYedeklemeF"));
    EditUSER = makeEdit(QStringLiteral("EditUSER"), QStringLiteral("USERNAME"));
    EditPAS = makeEdit(QStringLiteral("EditPAS"), QStringLiteral("USERPWD"), true);
    sComboBox1 = new TJobDBComboBox(true, this);
    sComboBox1->setObjectName(QStringLiteral("sComboBox1"));
    sComboBox1->bind(Yedek_T, QStringLiteral("INSTANCE"));
    sDBCheckBox1 = makeCheck(QStringLiteral("sDBCheckBox1"), QStringLiteral("AUTHENTICATION"),
                             QStringLiteral("Kimlik Doğrulaması Yap"));
    ComboVT = new TJobDBComboBox(true, this);
    ComboVT->setObjectName(QStringLiteral("ComboVT"));
    ComboVT->bind(Yedek_T, QStringLiteral("KAYNAK_DOSYA"));
    addFolderRow(QStringLiteral("Kullanıcı Adı"), EditUSER);
    addFolderRow(QStringLiteral("Kullanıcı Parolası"), EditPAS);
    addFolderRow(QStringLiteral("Instance"), sComboBox1);
    addFolderRow(QString(), sDBCheckBox1);
    addFolderRow(QStringLiteral("Kaynak Veritabanı"), ComboVT);
    addTargetEdits(QStringLiteral("ZbDBBtnEdit1"), QStringLiteral("ZbDBBtnEdit2"));
    ZbDBBtnEdit1 = HedefEdit;
    ZbDBBtnEdit2 = Hedef2Edit;

    m_discovery = new SqlServerDiscovery(this);
    m_discovery->setObjectName(QStringLiteral("SqlServerDiscovery"));
    connect(m_discovery, &SqlServerDiscovery::serverFound, this, [this](const QString &entry) {
        // The match is exact and case-sensitive, so an answer already added by serverFound is not
        // added again by finished, while a name differing only in case is kept.
        if (sComboBox1->findText(entry, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            sComboBox1->addItemKeepingText(entry);
        updateInstanceNote(true);
    });
    connect(m_discovery, &SqlServerDiscovery::finished, this, [this](const QStringList &servers) {
        for (const QString &entry : servers)
            if (sComboBox1->findText(entry, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                sComboBox1->addItemKeepingText(entry);
        // The note is refreshed only if the list is still open when the search ends; with the list
        // closed it is cleared.
        updateInstanceNote(sComboBox1->view()->isVisible());
    });
    connect(sComboBox1, &TJobDBComboBox::dropDown, this, [this] {
        InstanceListDropDown();
        updateInstanceNote(true);
    });
    connect(sComboBox1, &TJobDBComboBox::closedUp, this, [this] { updateInstanceNote(false); });
    connect(ComboVT, &TJobDBComboBox::dropDown, this, [this] { DatabaseListDropDown(); });

    // A changed instance makes the database list stale.
    const int instanceIndex = Yedek_T->fieldByName(QStringLiteral("INSTANCE"))->index();
    connect(Yedek_T, &TDataSet::fieldChanged, this, [this, instanceIndex](int index) {
        if (index == instanceIndex)
            m_databaseTag = 0;
    });

    // Kept in a std::function so a different opener can replace the default; the editor owns it,
    // so the captured this outlives every call.
    openDatabaseListConnection = [this](const MsSqlConnectionParams &params) {
        return openDefaultConnection(params);
    };
    finishCreation(QStringLiteral("MSSQL Yedekleme"));
}

TK_MSSQLYedeklemeF::~TK_MSSQLYedeklemeF() {
    // The connection must be closed before removeDatabase; the check skips editors whose database
    // list was never read.
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QWidget *TK_MSSQLYedeklemeF::focusOnShow() const {
    return EditUSER;
}

void TK_MSSQLYedeklemeF::newRecordStarted() {
    m_databaseTag = 0;
}

void TK_MSSQLYedeklemeF::InstanceListDropDown() {
    // Nothing shown resets m_instanceTag, so later drop-downs keep the entries found and never
    // restart the search.
    if (m_instanceTag != 0)
        return;
    // Asked once for the life of the editor; the answers arrive while the user goes on working.
    m_instanceTag = 1;
    m_discovery->start();
}

void TK_MSSQLYedeklemeF::updateInstanceNote(bool listOpen) {
    // An empty list says why it is empty: the search still runs, or no server answered it (a name
    // can still be typed). The note lives only while the list is open.
    QString note;
    // The list counts as empty when it has no items, or one item while a note is shown, since the
    // note takes an item. For example, with a note and count 1 the note stays; once a server
    // arrives, count 2 clears it.
    if (listOpen && m_instanceTag != 0 && sComboBox1->count() == (sComboBox1->listNote().isEmpty() ? 0 : 1))
        note = m_discovery->isRunning() ? tr_(QStringLiteral("Sunucular aranıyor..."))
                                        : tr_(QStringLiteral("Yanıt veren sunucu bulunamadı."));
    // Setting the note only when it differs avoids touching the list on every signal.
    if (note != sComboBox1->listNote())
        sComboBox1->setListNote(note);
}

MsSqlConnectionParams TK_MSSQLYedeklemeF::databaseListParams() const {
    MsSqlConnectionParams params;
    params.server = Yedek_T->fieldByName(QStringLiteral("INSTANCE"))->asString();
    params.database = QStringLiteral("master");
    params.userName = Yedek_T->fieldByName(QStringLiteral("USERNAME"))->asString();
    params.password = Yedek_T->fieldByName(QStringLiteral("USERPWD"))->asString();
    params.osAuthent = Yedek_T->fieldByName(QStringLiteral("AUTHENTICATION"))->asBoolean();
    params.driver = freeTdsDriver();
    return params;
}

QSqlDatabase TK_MSSQLYedeklemeF::openDefaultConnection(const MsSqlConnectionParams &params) {
    QSqlDatabase db = msSqlDatabase(params, m_connectionName);
    // The list is read while the user waits: a server that does not answer must not hold the
    // editor for the driver's own (long) login time-out.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
    if (!db.open())
        throw SqlQueryError(db.lastError().text());
    return db;
}

void TK_MSSQLYedeklemeF::DatabaseListDropDown() {
    // m_databaseTag becomes 1 only at the end of a full read, so a failed connection or query is
    // retried at the next drop-down.
    if (m_databaseTag != 0)
        return;
    guarded([this] {
        QSqlDatabase db;
        try {
            db = openDatabaseListConnection(databaseListParams());
        } catch (const SilentAbort &) {
            throw;
        } catch (const std::exception &e) {
            throw SqlQueryError(
                databaseListError(QStringLiteral("Sunucuya bağlanılamadı, veritabanı listesi alınamadı"), e));
        }
        TZbGenelCmp *g = services().genelCmp();
        g->setDatabaseType(dbtSQLServer);
        try {
            g->ComboVeriAktar(db, TZbConnectionKind::SQLServer, kDatabaseListSql, {ComboVT}, false);
        } catch (const SilentAbort &) {
            // ComboVT->dataChange() runs on every path after the fill was attempted, successful or
            // not, before the error is passed on.
            ComboVT->dataChange();
            throw;
        } catch (const std::exception &e) {
            ComboVT->dataChange();
            throw SqlQueryError(databaseListError(QStringLiteral("Veritabanı listesi okunamadı"), e));
        }
        ComboVT->dataChange();
        m_databaseTag = 1;
    });
}

// The statement is translated through tr_, then statementWithSystemText joins it with the driver's
// untranslated text from error.what().
QString TK_MSSQLYedeklemeF::databaseListError(const QString &statement, const std::exception &error) const {
    // The driver words its failure in English: the user reads first what failed, in the program's
    // language; the driver's own words follow for support.
    return statementWithSystemText(statement, QString::fromUtf8(error.what()),
                                   [this](const QString &text) { return tr_(text); });
}

} // namespace zb::backup
