/*
 * Builds the statement that finds the first, last, previous or next key of a table, reopens a
 * parameterised query on new values, and locates a record with the after-scroll handler held off.
 * DsLocate detaches the handler through ScrollHandlerPause, optionally reopens, locates, and then
 * calls the handler once after the pause has put it back. DataSetYenile reopens through DsLocate
 * on the value of the first field.
 */
#include "RecordNavigation.h"

#include "SqlExecution.h"

namespace zb {

namespace {

// Detaches a data set's after-scroll handler for its lifetime and puts it back on every path.
class ScrollHandlerPause {
public:
    // The handler is copied before it is cleared, so the destructor puts back exactly what was
    // set.
    explicit ScrollHandlerPause(TDataSet &ds) : m_ds(ds), m_saved(ds.afterScroll) {
        ds.afterScroll = nullptr;
    }
    ~ScrollHandlerPause() { m_ds.afterScroll = m_saved; }
    const TDataSet::Hook &saved() const { return m_saved; }

private:
    TDataSet &m_ds;
    TDataSet::Hook m_saved;
};

} // namespace

QString DsPriorNextStatement(QObject *Sender, QObject *DsFirst, QObject *DsLast, QObject *DsPrior,
                             const QString &Table, const QString &BlKodu, const QString &EkSart,
                             qint64 current) {
    // EkSart is appended as it stands after the condition, so it must be empty or begin with its
    // own connective such as AND.
    QString sql = QStringLiteral("SELECT FIRST 1 %1 FROM %2").arg(BlKodu, Table);
    if (Sender == DsFirst)
        // The first record is the one with the lowest key, not whichever the server sends first.
        sql += QStringLiteral(" WHERE 1=1 %1 ORDER BY %2").arg(EkSart, BlKodu);
    else if (Sender == DsLast)
        sql += QStringLiteral(" WHERE 1=1 %1 ORDER BY %2 DESC").arg(EkSart, BlKodu);
    else if (Sender == DsPrior)
        sql += QStringLiteral(" WHERE %1<%2 %3").arg(BlKodu).arg(current).arg(EkSart) +
               QStringLiteral(" ORDER BY ") + BlKodu + QStringLiteral(" DESC");
    else
        sql += QStringLiteral(" WHERE %1>%2 %3").arg(BlKodu).arg(current).arg(EkSart) +
               QStringLiteral(" ORDER BY ") + BlKodu;
    return sql;
}

bool DataSetAcInt(TZbAdQuery &DataSet, const QVariantList &Values) {
    DataSet.Close();
    // Fewer values than parameters is accepted, and the parameters past the last value are left
    // untouched.
    if (Values.size() > DataSet.Params().size())
        throw DataSetError(QStringLiteral("The query has %1 parameters, %2 values were given")
                               .arg(DataSet.Params().size())
                               .arg(Values.size()));
    for (int i = 0; i < Values.size(); ++i) {
        TZbParam &p = DataSet.Params()[i];
        // Clearing the type lets setValue take the value's own type rather than one left from an
        // earlier opening.
        p.dataType = TZbParamType::Unknown;
        p.setValue(Values[i]);
    }
    DataSet.Open();
    return DataSet.recordCount() > 0;
}

bool DsLocate(TDataSet &DataSet, const QString &KeyFields, bool Reopen, const QVariantList &Values) {
    bool found = false;
    TDataSet::Hook handler;
    {
        ScrollHandlerPause pause(DataSet);
        // The handler is copied out here because the pause's destructor runs at the closing brace,
        // before the handler is called.
        handler = pause.saved();
        if (Reopen) {
            if (auto *query = qobject_cast<TZbAdQuery *>(&DataSet)) {
                query->Close();
                query->Open();
            } else if (!DataSet.active()) {
                DataSet.open();
            }
        }
        found = DataSet.locate(KeyFields, Values, LocateOptions());
    }
    // The handler runs outside the block, so it is already in place again when it runs, and it
    // runs whether or not a record was found.
    if (handler)
        handler(DataSet);
    return found;
}

void DataSetYenile(TDataSet &UniDataSet) {
    if (UniDataSet.fieldCount() == 0)
        return;
    const TField *key = UniDataSet.field(0);
    const QString name = key->fieldName();
    // A closed data set has no value to return to, so the text "Bos" is looked for after
    // reopening.
    const QVariant value = UniDataSet.active() ? key->value() : QVariant(QStringLiteral("Bos"));
    DsLocate(UniDataSet, name, true, {value});
}

} // namespace zb
